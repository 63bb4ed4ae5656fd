#pragma once
// Opening a measurement file in the command-line tool exactly as the program opens it: a
// document of its own, the password from --password or BLINKVALE_PASSWORD, messages on standard
// error naming the file. The user's settings file is read as the program reads it at start (the
// privacy options, the saved-measurement count, the session options), never written.

#include <memory>
#include <optional>
#include <string>

#include "CliPrompt.h"
#include "document/AppState.h"
#include "document/DocumentFile.h"
#include "document/Document.h"
#include "platform/SystemInfo.h"

namespace bv::cli {

class CliSession {
public:
    explicit CliSession(std::optional<std::string> password);
    // The opened document, or nothing with the messages already printed; `status` then holds
    // the exit status (2 refused, 3 wrong password).
    CBlinkvaleDoc* Open(const std::string& path, int& status);
    // The user's settings as read from the settings file (factory values where it has none).
    const CParam& Settings() const { return app_.theParam; }

private:
    CliPrompt prompt_;
    PosixSystemInfo system_;
    AppState app_;
    std::unique_ptr<CBlinkvaleDoc> doc_;
};

// The end of a refused file's messages: a line saying that it is no measurement file at all
// when it has no plausible header, then "Failed to open document.", each naming the file.
void ReportOpenFailure(const std::string& path);

// Loads the user's settings file into `app` as the program does at start. One that is there but
// cannot be read is not the command's fault: it goes on with factory settings and says so.
void LoadSettingsOrSay(AppState& app);

// Reads `path` with the file reader for commands that need the content only (info, convert):
// warnings and refusals printed, naming the file. Nothing, with `status` set, when refused. The
// outcome is never copied: a CParam copy leaves out ipaddrlen, as the program's assignment does.
std::unique_ptr<ReadOutcome> ReadContent(const std::string& path, CliPrompt& prompt, int& status);

}  // namespace bv::cli
