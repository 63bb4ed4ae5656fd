#include <iostream>
#include <memory>

#include "CliPrompt.h"
#include "Commands.h"
#include "document/DocumentFile.h"
#include "document/PasswordEntry.h"
#include "util/AtomicFile.h"
#include "util/MsvcRandom.h"
#include "util/TextCodec.h"

namespace bv::cli {
namespace {

struct ConvertOptions {
    std::string in;
    std::string out;
    std::string password;
    bool plain = false;
    bool encrypt = false;
    std::string newPassword;
};

void Fill(RandomByteSource& random, uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] = random.NextByte();
}

int Convert(const ConvertOptions& o) {
    if (o.plain && o.encrypt) {
        std::cerr << "--plain and --encrypt exclude each other.\n";
        return 1;
    }
    CliPrompt prompt(PasswordFromArgsOrEnv(o.password));
    PasswordSource passwords = [&](int attempt) { return AskPasswordBytes(prompt, attempt > 0); };
    ReadOutcome outcome = ReadDocumentFile(o.in, CParam{}, passwords);
    for (const Status& w : outcome.warnings) std::cerr << w.message << '\n';
    if (!outcome.status) {
        if (!outcome.status.message.empty()) std::cerr << outcome.status.message << '\n';
        std::cerr << kMsgOpenFailed << '\n';
        return prompt.WrongPassword() ? 3 : 2;
    }
    DocumentContent& c = outcome.content;

    bool encrypted = c.header.encryption == 1;
    std::optional<std::string> password = outcome.acceptedPassword;
    if (o.plain) encrypted = false;
    if (o.encrypt) {
        encrypted = true;
        if (!o.newPassword.empty()) {
            password = PasswordBytes(o.newPassword);
            if (!password) {
                std::cerr << kMsgPasswordCharset << '\n';
                return 1;
            }
        } else if (!password) {
            std::cerr << "--encrypt needs --new-password for a file that is not encrypted.\n";
            return 1;
        }
    }

    FileRandom random;
    // Fresh fills: nothing of the old file's random bytes, and no password in a plain file.
    PasswordBlock block{};
    Fill(random, block.data(), block.size());
    if (encrypted) {
        std::copy(password->begin(), password->end(), block.begin());
        block[password->size()] = 0;
    }
    CParam& p = c.param;
    p.iencrypt = encrypted ? 1 : 0;
    Fill(random, p.reservedDoubles.data(), p.reservedDoubles.size());
    Fill(random, p.reservedFloats.data(), p.reservedFloats.size());
    Fill(random, p.reservedInts.data(), p.reservedInts.size());
    Fill(random, p.reservedQuads.data(), p.reservedQuads.size());
    Fill(random, p.reservedBytes.data(), p.reservedBytes.size());
    Fill(random, c.raw.reserved.data(), c.raw.reserved.size());
    std::array<uint8_t, 255> tail{};
    Fill(random, tail.data(), tail.size());
    uint32_t tweak = 0;
    for (int i = 0; i < 4; ++i) tweak = tweak * 256 + random.NextByte();

    const std::string bytes = EncodeDocumentFile(block, p, c.raw, encrypted, tweak, &tail);
    const WriteResult written = WriteFileAtomically(o.out, bytes, Replace::Never);
    if (!written.ok) {
        std::cerr << (written.existed ? std::string(kMsgFileExists) : std::string(kMsgSaveFailed) + "\n" + o.out +
                                                                           ": " + written.error)
                  << '\n';
        return written.existed ? 4 : 2;
    }
    return 0;
}

}  // namespace

void AddConvertCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* cmd = app.add_subcommand(
        "convert", "Read any readable measurement file and write it as the current version (103); OUT is never replaced");
    cmd->add_option("IN", options->in, "The file to read")->required();
    cmd->add_option("OUT", options->out, "The file to create")->required();
    cmd->add_option("--password", options->password, "Password of an encrypted IN (or BLINKVALE_PASSWORD)");
    cmd->add_flag("--plain", options->plain, "Write OUT without encryption");
    cmd->add_flag("--encrypt", options->encrypt, "Write OUT encrypted");
    cmd->add_option("--new-password", options->newPassword, "Password for OUT with --encrypt");
    cmd->callback([options, &status] { status = Convert(*options); });
}

}  // namespace bv::cli
