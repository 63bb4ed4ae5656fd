/*
 * Implements the convert subcommand. It reads any readable measurement file, decides whether and
 * how the output is enciphered, refreshes the random fillers, and writes the result as a new file.
 * Option checks and the output check run before anything is read. The content is then read through
 * ReadContent with the user's password, the output's encryption is decided from IN and the flags,
 * and either the strong encoder or the compatible one builds the bytes, which are written with
 * WriteNewFile and then wiped. Password text becomes bytes through PasswordBytes before it enters
 * a block.
 */
#include <unistd.h>

#include <iostream>
#include <memory>
#include <stdexcept>

#include "CliDocument.h"
#include "Commands.h"
#include "Output.h"
#include "document/DocumentFile.h"
#include "document/PasswordEntry.h"
#include "document/StrongSeal.h"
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
    std::string confirmPassword;
    std::string cipher;  // "strong", "compatible", or empty: as IN is
};

// What the cipher can take: 255 Windows-1252 characters (the block keeps a NUL after them).
constexpr size_t kMaxPasswordChars = 255;

// --new-password and --confirm-password as given; a message and false when they cannot be used.
bool CheckNewPasswordOptions(const ConvertOptions& o) {
    // A confirmation without a new password has nothing to confirm.
    if (!o.confirmPassword.empty() && o.newPassword.empty()) {
        std::cerr << "--confirm-password goes with --new-password.\n";
        return false;
    }
    if (o.newPassword.empty()) return true;
    if (!o.encrypt) {
        std::cerr << "--new-password goes with --encrypt.\n";
        return false;
    }
    // Length is counted in UTF-8 characters, not bytes: "é" counts as one character though it
    // takes two bytes.
    if (Utf8Length(o.newPassword) > kMaxPasswordChars) {
        std::cerr << "--new-password takes at most " << kMaxPasswordChars << " characters (got "
                  << Utf8Length(o.newPassword) << ").\n";
        return false;
    }
    // An empty confirmation is allowed, so --new-password alone is taken without one.
    if (!o.confirmPassword.empty() && o.confirmPassword != o.newPassword) {
        std::cerr << "--new-password and --confirm-password differ: nothing was written.\n";
        return false;
    }
    return true;
}

// Draws one byte per position from the source.
void Fill(RandomByteSource& random, uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] = random.NextByte();
}

int Convert(const ConvertOptions& o) {
    if (o.plain && o.encrypt) {
        std::cerr << "--plain and --encrypt exclude each other.\n";
        return kExitUsage;
    }
    if (!CheckNewPasswordOptions(o)) return kExitUsage;
    if (!o.cipher.empty() && o.plain) {
        std::cerr << "--cipher goes with an encrypted OUT, not with --plain.\n";
        return kExitUsage;
    }
    // OUT is checked before IN is read, so an existing OUT refuses the command before any password
    // prompt.
    if (const int taken = CheckNewOutput(o.out); taken != 0) return taken;
    CliPrompt prompt(PasswordFromArgsOrEnv(o.password));
    int status = 0;
    const std::unique_ptr<ReadOutcome> read = ReadContent(o.in, prompt, status);
    if (!read) return status;
    DocumentContent& c = read->content;
    // The password IN was opened with, kept for OUT when no new password is given.
    std::optional<std::string> password = read->acceptedPassword;

    // Starts from IN's state: the compatible encryption flag is 1, or IN was strong.
    bool encrypted = c.header.encryption == 1 || read->strong;
    if (o.plain) encrypted = false;
    // --cipher on a plain IN only makes sense together with --encrypt.
    if (!o.cipher.empty() && !encrypted && !o.encrypt) {
        std::cerr << "--cipher goes with --encrypt for a file that is not encrypted.\n";
        return kExitUsage;
    }
    if (o.encrypt) {
        encrypted = true;
        std::optional<std::string> typed;
        // Order of precedence: --new-password, else the password IN opened with, else one typed
        // twice on a terminal.
        if (!o.newPassword.empty()) {
            typed = o.newPassword;
        } else if (!password) {
            if (!::isatty(STDIN_FILENO)) {
                std::cerr << "--encrypt needs --new-password for a file that is not encrypted.\n";
                return kExitUsage;
            }
            // A typo here would lock the measurement away for good: the password is typed twice.
            typed = ReadNewPassword();
            if (!typed) return kExitFailed;
            // The limit is checked after typing, because ReadNewPassword itself takes any length.
            if (Utf8Length(*typed) > kMaxPasswordChars) {
                std::cerr << "The password takes at most " << kMaxPasswordChars << " characters.\n";
                return kExitUsage;
            }
        }
        if (typed) {
            password = PasswordBytes(*typed);
            // PasswordBytes gives nothing when a character cannot be encoded, and the command
            // stops with a usage status.
            if (!password) {
                std::cerr << kMsgPasswordCharset << '\n';
                return kExitUsage;
            }
        }
    }

    // An encrypted IN keeps its kind unless --cipher says otherwise: nothing is weakened unasked.
    const bool strong = encrypted && (o.cipher.empty() ? read->strong : o.cipher == "strong");
    FileRandom random;
    // Fresh fills: nothing of the old file's random bytes, and no password in a plain file.
    PasswordBlock block{};
    Fill(random, block.data(), block.size());
    if (encrypted) {
        // The password bytes go at the front, followed by a zero byte; the rest of the block keeps
        // its random fill.
        std::copy(password->begin(), password->end(), block.begin());
        block[password->size()] = 0;
    }
    CParam& p = c.param;
    // The parameters' own encryption flag is made to agree with how OUT is written.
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
    // Four random bytes are combined high byte first: bytes 1, 2, 3, 4 give 0x01020304. Only the
    // compatible encoder uses the result.
    for (int i = 0; i < 4; ++i) tweak = tweak * 256 + random.NextByte();

    std::string bytes;
    if (strong) {
        // The password is not stored in a strong file: its block is only filler.
        Fill(random, block.data(), block.size());
        try {
            bytes = EncodeStrongDocumentFile(block, p, c.raw, &tail, *password);
        } catch (const std::runtime_error& e) {
            FileMessage(o.out, std::string(kMsgSaveFailed) + "\n" + e.what());
            return kExitFailed;
        }
    } else {
        bytes = EncodeDocumentFile(block, p, c.raw, encrypted, tweak, &tail);
    }
    const int written = WriteNewFile(o.out, bytes);
    // The encoded bytes are wiped whether or not the write succeeded.
    Wipe(bytes);
    // The confirmation line is printed only when WriteNewFile returns 0.
    if (written == 0) {
        std::cerr << o.out << ": written "
                  << (!encrypted ? "without encryption"
                      : strong   ? "with the strong encryption (Argon2id, XChaCha20-Poly1305), version 200"
                                 : "with the compatible encryption of version 103")
                  << ".\n";
    }
    return written;
}

}  // namespace

void AddConvertCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* cmd = app.add_subcommand(
        "convert", "Read any readable measurement file and write it as the current version (103, or 200 under the strong encryption); OUT must be a new file: nothing is ever replaced");
    cmd->add_option("IN", options->in, "The file to read")->required();
    cmd->add_option("OUT", options->out, "The file to create")->required();
    cmd->add_option("--password", options->password, PasswordOptionHelp("Password of an encrypted IN"));
    cmd->add_flag("--plain", options->plain, "Write OUT without encryption");
    cmd->add_flag("--encrypt", options->encrypt, "Write OUT encrypted");
    cmd->add_option("--new-password", options->newPassword,
                    PasswordOptionHelp("Password for OUT with --encrypt, at most 255 characters (asked twice on a "
                                       "terminal when left out for a plain IN)",
                                       false));
    cmd->add_option("--cipher", options->cipher,
                    "The encryption of an encrypted OUT: compatible (version 103, readable by older programs; keeps "
                    "out casual readers) or strong (Argon2id and XChaCha20-Poly1305; keeps out anyone without the "
                    "password and detects any change). Default: as IN is")
        ->check(CLI::IsMember({"compatible", "strong"}));
    cmd->add_option("--confirm-password", options->confirmPassword,
                    PasswordOptionHelp("The new password again: OUT is written only when both agree", false));
    cmd->callback([options, &status] { status = Convert(*options); });
}

}  // namespace bv::cli
