/*
 * Opens measurement files for the command-line tool in two ways. CliSession builds a whole
 * document through the application state, while ReadContent only reads the file's content with the
 * file reader. Both route passwords through a CliPrompt that is told the file's name first, print
 * refusals through ReportOpenFailure, and turn a refusal into an exit status, the wrong-password
 * one when the prompt saw a wrong password. A session reads the user's settings once, when it is
 * built.
 */
#include "CliDocument.h"

#include <iostream>

#include "Output.h"
#include "document/HeaderSniff.h"
#include "document/PasswordEntry.h"
#include "params/SettingsLocation.h"

namespace bv::cli {

// Members start in declaration order, and prompt_ and system_ are declared before app_, so app_
// receives both already constructed.
CliSession::CliSession(std::optional<std::string> password)
    : prompt_(std::move(password)), app_(prompt_, system_, SettingsFilePath(ProgramDirectory())) {
    LoadSettingsOrSay(app_);
}

void LoadSettingsOrSay(AppState& app) {
    app.LoadSettings();
    if (!app.settingsFile.LoadError().empty()) {
        std::cerr << "Settings not read (factory settings used): " << app.settingsFile.LoadError() << '\n';
    }
}

CBlinkvaleDoc* CliSession::Open(const std::string& path, int& status) {
    // A path that StdoutIsInput accepts is refused with kExitFailed before the prompt or any
    // document is touched, and no message is printed here.
    if (StdoutIsInput(path)) {
        status = kExitFailed;
        return nullptr;
    }
    // The prompt learns the file first, so any password message printed during the open names it.
    prompt_.SetFile(path);
    // Assigning replaces and destroys any document a previous Open left in doc_.
    doc_ = std::make_unique<CBlinkvaleDoc>(app_);
    if (!doc_->OnOpenDocument(path)) {
        ReportOpenFailure(path);
        status = prompt_.WrongPassword() ? kExitWrongPassword : kExitFailed;
        // A failed open keeps no half-read document.
        doc_.reset();
        return nullptr;
    }
    return doc_.get();
}

void ReportOpenFailure(const std::string& path) {
    if (SniffHeader(path) == HeaderSniff::NotOurs) FileMessage(path, kMsgNotMeasurementFile);
    FileMessage(path, kMsgOpenFailed);
}

std::unique_ptr<ReadOutcome> ReadContent(const std::string& path, CliPrompt& prompt, int& status) {
    prompt.SetFile(path);
    // A Strong header is sniffed before reading, so the password callback knows the file is
    // sealed; attempt > 0 tells it that this is a repeated request.
    const bool sealed = SniffHeader(path) == HeaderSniff::Strong;
    PasswordSource passwords = [&](int attempt) { return AskPasswordBytes(prompt, attempt > 0, sealed); };
    std::unique_ptr<ReadOutcome> read(new ReadOutcome(ReadDocumentFile(path, CParam{}, passwords)));
    const ReadOutcome& outcome = *read;
    // Warnings are printed whether or not the read succeeds, and before any refusal messages.
    for (const Status& w : outcome.warnings) FileMessage(path, w.message);
    if (!outcome.status) {
        if (!outcome.status.message.empty()) FileMessage(path, outcome.status.message);
        ReportOpenFailure(path);
        status = prompt.WrongPassword() ? kExitWrongPassword : kExitFailed;
        return nullptr;
    }
    return read;
}

}  // namespace bv::cli
