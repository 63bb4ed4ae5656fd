/*
 * Implements the measurement document: creating it, reading it, saving it and writing recovery
 * copies. It keeps three sets of values in step: the working parameters (m_param), the snapshot
 * written to file (m_paramSaved) and the run copy (m_run). Each document registers with the shared
 * AppState, whose empty-document count lets File New keep at most one empty document. Saving
 * records everything a write changes and puts it back on any failure. The save paths take the
 * session password, the document's own block or a fresh prompt, asking rather than enciphering
 * under a password nobody entered in this run.
 */
#include "document/Document.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "analysis/Evaluation.h"
#include "document/AppState.h"
#include "document/HeaderSniff.h"
#include "document/StrongSeal.h"
#include "document/PasswordEntry.h"
#include "platform/Prompt.h"
#include "util/TextCodec.h"

namespace bv {
namespace {

// The run of decimal digits that ends directly before the last "." of the path; 0 when none.
int64_t NumberBeforeExtension(const std::string& path) {
    // For example, "scan12.vft" gives 12, and "a.b" gives 0 because no digit comes before the dot.
    // The last dot may lie in a directory name when the file name has none.
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return 0;
    size_t start = dot;
    while (start > 0 && path[start - 1] >= '0' && path[start - 1] <= '9') --start;
    int64_t n = 0;
    for (size_t i = start; i < dot; ++i) {
        n = n * 10 + (path[i] - '0');
        // Clamped so that the caller's typed - 1 always fits an int32_t, however many digits are
        // typed.
        if (n > INT32_MAX) return INT32_MAX;
    }
    return n;
}

}  // namespace

std::string WithDefaultExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the part after the last slash is checked, so a dot in a directory name does not count:
    // "/a.b/scan" becomes "/a.b/scan.vft".
    return base.find('.') == std::string::npos ? path + ".vft" : path;
}

// Starts from the application's current parameters as its working set and joins the shared count
// and list; the destructor undoes both.
CBlinkvaleDoc::CBlinkvaleDoc(AppState& application) : app(application) {
    m_param = app.theParam;
    m_dense.Init(m_param);
    ++app.docCount;
    app.documents.push_back(this);
}

CBlinkvaleDoc::~CBlinkvaleDoc() {
    // A document still counted as empty gives its count back, so OnNewDocument's limit stays
    // right.
    if (m_noMeasurement == 1) app.LowerEmptyDocCount();
    --app.docCount;
    std::erase(app.documents, this);
}

bool CBlinkvaleDoc::OnNewDocument(double counterFrequency) {
    // Refused while any empty document exists.
    if (app.emptyDocCount > 0) return false;
    // A zero or negative frequency falls back to 3500000 counts per second. The value goes into
    // both the document's and the application's parameters.
    const double frequency = counterFrequency > 0 ? counterFrequency : 3500000.0;
    m_param.proc_freq = frequency;
    app.theParam.proc_freq = frequency;
    RefreshRunCopies(true);
    ++app.emptyDocCount;
    m_acceptsMeasurement = 1;
    m_noMeasurement = 1;
    m_evaluated = 0;
    return true;
}

bool CBlinkvaleDoc::RefreshRunCopies(bool convertTexts) {
    // Only with true are the address and user texts taken over; callers that keep them pass false.
    if (convertTexts) {
        m_ipaddrText = m_param.ipaddr;
        m_userText = m_param.usernow;
    }
    m_run.nflashy = m_param.nflashy;
    m_run.nflashx = m_param.nflashx;
    m_run.nscan = m_param.nscan;
    m_run.njump = m_param.njump;
    m_run.dyntidf = m_param.dyntidf;
    m_run.iseptime = m_param.iseptime;
    m_run.ftimemax = m_param.ftimemax;
    m_run.integr = m_param.integr;
    m_run.isense = m_param.isense;
    m_run.pi = 3.14159274f;
    m_run.fring = m_param.fring;
    m_run.iautomode = m_param.iautomode;
    m_run.iautogrid = m_param.iautogrid;
    m_run.irepeatm = m_param.irepeatm;
    m_run.idynmode = m_param.idynmode;
    m_run.lfldytime = m_param.lfldytime;
    m_run.fldynnorm = m_param.fldynnorm;
    m_run.fdynjump = m_param.fdynjump;
    m_dense.Init(m_param);
    return true;
}

// Uses the run copy's grid, integration, scan and dynamic-mode values, but the response mode from
// m_param.
bool CBlinkvaleDoc::RebuildMaps() {
    return m_dense.BuildMaps(m_raw, m_run.nflashx, m_run.nflashy, m_run.integr, m_run.nscan, m_run.idynmode,
                             m_param.irespjmode);
}

void CBlinkvaleDoc::ReevaluateMeasurement() {
    // The maps are rebuilt only after re-evaluation, so they show the re-evaluated record.
    Reevaluate(m_raw, m_paramSaved, m_param, m_paramSaved.iseptime);
    RebuildMaps();
}

void CBlinkvaleDoc::ApplyAnalysisSettings(const CParam& v) {
    m_param.integr = v.integr;
    m_param.interopt = v.interopt;
    // The response mode is taken over only in dynamic mode (any non-zero idynmode).
    if (m_param.idynmode != 0) m_param.irespjmode = v.irespjmode;
    m_param.fscreen = v.fscreen;
    m_param.fdisthead = v.fdisthead;
    m_param.fpixpcm = v.fpixpcm;
    m_param.fldynnorm = v.fldynnorm;
    m_param.dtgate = v.dtgate;
    m_param.windisc = v.windisc;
    m_param.proc_freq = v.proc_freq;
    m_param.imaxdly = v.imaxdly;

    m_paramSaved.integr = m_param.integr;
    m_paramSaved.interopt = m_param.interopt;
    m_paramSaved.irespjmode = m_param.irespjmode;
    m_paramSaved.fldynnorm = m_param.fldynnorm;
    m_paramSaved.dtgate = m_param.dtgate;
    m_paramSaved.windisc = m_param.windisc;
    m_paramSaved.proc_freq = m_param.proc_freq;
    m_paramSaved.imaxdly = m_param.imaxdly;
    // With isphere 2 the snapshot keeps its own screen size, head distance and pixel scale, while
    // the working set still takes the new ones.
    if (m_paramSaved.isphere != 2) {
        m_paramSaved.fscreen = m_param.fscreen;
        m_paramSaved.fdisthead = m_param.fdisthead;
        m_paramSaved.fpixpcm = m_param.fpixpcm;
    }
    // The refresh comes before re-evaluation because RebuildMaps reads the run copy. Passing false
    // keeps the address and user texts.
    RefreshRunCopies(false);
    ReevaluateMeasurement();
    m_modified = true;
}

void CBlinkvaleDoc::StoreRunResults(float finalFlashSize, float fullBrightnessSize) {
    // The run copy, which the run may have changed, flows back into the working set. idynmode,
    // lfldytime, fldynnorm and fdynjump are not copied back.
    m_param.nflashy = m_run.nflashy;
    m_param.nflashx = m_run.nflashx;
    m_param.nscan = m_run.nscan;
    m_param.njump = m_run.njump;
    m_param.dyntidf = m_run.dyntidf;
    m_param.iseptime = m_run.iseptime;
    m_param.ftimemax = m_run.ftimemax;
    m_param.integr = m_run.integr;
    m_param.isense = m_run.isense;
    m_param.fring = m_run.fring;
    m_param.iautomode = m_run.iautomode;
    m_param.iautogrid = m_run.iautogrid;
    m_param.irepeatm = m_run.irepeatm;

    m_param.crssdf = finalFlashSize;
    m_param.crsused = finalFlashSize;
    // A zero reference size cannot give a quotient; full brightness is the sound reading then.
    float brightness = fullBrightnessSize > 0 ? finalFlashSize / fullBrightnessSize : 1.0f;
    // Clamped to [0.1, 1]: 3 / 12 = 0.25 stays, and 0.5 / 12 ≈ 0.04 becomes 0.1. The negated test
    // also turns NaN into 0.1.
    if (!(brightness > 0.1f)) brightness = 0.1f;
    if (brightness > 1.0f) brightness = 1.0f;
    m_param.fbright = brightness;

    // Identity, version, anonymity, comment and encryption flags come from the application, not
    // from the run.
    m_param.idnumbr = app.theParam.idnumbr;
    m_param.blnkvers = app.theParam.blnkvers;
    m_param.banonym = app.theParam.banonym;
    m_param.bcommnt = app.theParam.bcommnt;
    m_param.iencrypt = app.theParam.iencrypt;

    // The snapshot becomes a full copy, and CanSave turns true.
    m_paramSaved = m_param;
    m_evaluated = 1;
}

void CBlinkvaleDoc::ConfirmDeleteMeasurement() {
    // Counted only on the change from holding a measurement, so repeated confirmations count once.
    if (m_noMeasurement == 0) ++app.emptyDocCount;
    m_noMeasurement = 1;
}

void CBlinkvaleDoc::MarkEvaluatedRun() {
    if (m_noMeasurement == 1) app.LowerEmptyDocCount();
    m_noMeasurement = 0;
    m_modified = true;
}

std::string CBlinkvaleDoc::ProposedFileName() const {
    // imeassav is the last saved measurement number: 7 proposes "Blinkvale8.vft".
    return "Blinkvale" + std::to_string(app.theParam.imeassav + 1) + ".vft";
}

void CBlinkvaleDoc::FillRandom(uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] = app.random().NextByte();
}

bool CBlinkvaleDoc::SessionPasswordInUse() const {
    return app.theParam.isesspwd == 1 && !app.sessionPassword.empty();
}

void CBlinkvaleDoc::ShowError(const std::string& text, const std::string& title) {
    if (!text.empty()) app.prompt.ShowMessage(text, title, MessageIcon::Exclamation);
}

bool CBlinkvaleDoc::AskDocumentPassword() {
    // The file is about to be enciphered under this password: asked twice.
    const std::optional<std::string> bytes = AskNewPasswordBytes(app.prompt);
    if (!bytes) return false;
    // The returned text must be shorter than the block so that its terminating 0 fits. Bytes after
    // the 0 keep what the caller left there.
    std::memcpy(m_password.data(), bytes->data(), bytes->size());
    m_password[bytes->size()] = 0;
    m_passwordKnown = true;
    return true;
}

SaveResult CBlinkvaleDoc::OnFileSave() {
    // A document without a path always goes to Save As.
    if (m_pathName.empty()) return OnFileSaveAs();
    if (!m_modified) return SaveResult::NotNeeded;
    // Encryption switched on for a document whose password nobody entered in this run: the
    // file must not be enciphered under a password the user does not know.
    if (app.theParam.iencrypt == 1 && !SessionPasswordInUse() && !m_passwordKnown) {
        // The old block is kept so that a cancelled prompt leaves the document as it was. The
        // random fill makes the bytes after the new password random.
        PasswordBlock kept = m_password;
        FillRandom(m_password.data(), m_password.size());
        if (!AskDocumentPassword()) {
            m_password = kept;
            return SaveResult::Cancelled;
        }
    }
    // Saving to the existing path takes no new measurement number in SaveTo.
    m_newFile = 0;
    return SaveTo(m_pathName, Replace::Allowed);
}

SaveResult CBlinkvaleDoc::OnFileSaveAs() {
    const std::optional<std::string> chosen = app.prompt.AskSavePath(ProposedFileName());
    // An empty choice counts as cancel.
    if (!chosen || chosen->empty()) return SaveResult::Cancelled;
    const std::string path = WithDefaultExtension(*chosen);
    // Save As never replaces a file: it refuses one here and passes Replace::Never, so a file that
    // appears before the write is refused too.
    if (FileExists(path)) {
        app.prompt.ShowFileMessage(kMsgFileExists, path, "Blinkvale", MessageIcon::Exclamation);
        return SaveResult::Cancelled;
    }
    const int32_t rememberedImeassav = app.theParam.imeassav;
    // A larger number typed in the name moves the counter so that the save takes it. "scan20.vft"
    // with imeassav 7 sets 19, and SaveTo then increments it to 20. Smaller numbers leave the
    // counter alone.
    const int64_t typed = NumberBeforeExtension(path);
    if (typed > static_cast<int64_t>(app.theParam.imeassav) + 1) {
        app.theParam.imeassav = static_cast<int32_t>(typed - 1);
    }
    const int32_t rememberedNewFile = m_newFile;
    const PasswordBlock rememberedPassword = m_password;
    const bool rememberedKnown = m_passwordKnown;
    // Save As always numbers the file as a new measurement and starts from an unknown random
    // block, so encryption needs a fresh password.
    m_newFile = 1;
    FillRandom(m_password.data(), m_password.size());
    m_passwordKnown = false;
    auto restore = [&] {
        app.theParam.imeassav = rememberedImeassav;
        m_newFile = rememberedNewFile;
        m_password = rememberedPassword;
        m_passwordKnown = rememberedKnown;
    };
    // With a session password in use, SaveTo puts it into the block instead.
    if (app.theParam.iencrypt == 1 && !SessionPasswordInUse()) {
        if (!AskDocumentPassword()) {
            restore();
            return SaveResult::Cancelled;
        }
    }
    const SaveResult result = SaveTo(path, Replace::Never);
    // Any result but Saved, including Cancelled for a file that appeared meanwhile, undoes these
    // changes; SaveTo has already undone its own.
    if (result != SaveResult::Saved) restore();
    return result;
}

SaveResult CBlinkvaleDoc::SaveTo(const std::string& path, Replace mode) {
    CParam& theParam = app.theParam;
    // What the write changes, to be taken back when the file cannot be written.
    const int32_t keptImeassav = theParam.imeassav;
    const CParam keptParam = m_param;
    const CParam keptSaved = m_paramSaved;
    const int32_t keptEncrypted = m_encrypted;
    const std::string keptSession = app.sessionPassword;
    const PasswordBlock keptPassword = m_password;

    // The application's encryption setting decides this write and is recorded in both parameter
    // sets.
    m_encrypted = theParam.iencrypt;
    m_param.iencrypt = theParam.iencrypt;
    m_paramSaved.iencrypt = theParam.iencrypt;
    // A new file takes the next number: 7 becomes 8 in the application, the working set and the
    // snapshot.
    if (m_newFile == 1) {
        ++theParam.imeassav;
        m_param.imeassav = theParam.imeassav;
        m_paramSaved.imeassav = theParam.imeassav;
    }
    // Every save fills the reserved fields and the default-directory tail with fresh random bytes,
    // and the directory itself is not stored.
    FillRandom(m_paramSaved.reservedDoubles.data(), m_paramSaved.reservedDoubles.size());
    FillRandom(m_paramSaved.reservedFloats.data(), m_paramSaved.reservedFloats.size());
    FillRandom(m_paramSaved.reservedInts.data(), m_paramSaved.reservedInts.size());
    FillRandom(m_paramSaved.reservedQuads.data(), m_paramSaved.reservedQuads.size());
    FillRandom(m_paramSaved.reservedBytes.data(), m_paramSaved.reservedBytes.size());
    FillRandom(m_raw.reserved.data(), m_raw.reserved.size());
    std::array<uint8_t, 255> defdirectoryTail{};
    FillRandom(defdirectoryTail.data(), defdirectoryTail.size());
    m_paramSaved.defdirectory.clear();

    uint32_t tweak = 0;
    // Four random bytes form the tweak, most significant first; it is stored in the file's header.
    for (int i = 0; i < 4; ++i) tweak = tweak * 256 + app.random().NextByte();

    // In session mode, the first enciphered save makes this document's password the session
    // password. Later saves write the session password over random bytes, cut to one byte less
    // than the block so that the 0 fits.
    if (m_encrypted == 1 && theParam.isesspwd == 1) {
        if (app.sessionPassword.empty()) {
            app.sessionPassword = PasswordText(m_password);
        } else {
            FillRandom(m_password.data(), m_password.size());
            const size_t n = std::min(app.sessionPassword.size(), kPasswordBlockBytes - 1);
            std::memcpy(m_password.data(), app.sessionPassword.data(), n);
            m_password[n] = 0;
        }
        m_passwordKnown = true;
    }

    auto restore = [&] {
        theParam.imeassav = keptImeassav;
        m_param = keptParam;
        m_paramSaved = keptSaved;
        m_encrypted = keptEncrypted;
        app.sessionPassword = keptSession;
        m_password = keptPassword;
    };
    // A plain file carries random bytes in its password block: the password of an earlier
    // enciphered save must not appear in clear text. A strong file does not store it at all.
    const bool strong = m_encrypted == 1 && theParam.icipher == 1;
    PasswordBlock blockToWrite = m_password;
    if (m_encrypted != 1 || strong) FillRandom(blockToWrite.data(), blockToWrite.size());
    std::string bytes;
    try {
        // A strong file is sealed with the password text over a random block. Otherwise the block
        // is written as is and, when encrypted, enciphered under the tweak.
        bytes = strong ? EncodeStrongDocumentFile(blockToWrite, m_paramSaved, m_raw, &defdirectoryTail,
                                                  PasswordText(m_password))
                       : EncodeDocumentFile(blockToWrite, m_paramSaved, m_raw, m_encrypted == 1, tweak,
                                            &defdirectoryTail);
    } catch (const std::runtime_error& e) {
        restore();
        ShowError(std::string(kMsgSaveFailed) + "\n" + path + ": " + e.what(), "Blinkvale");
        return SaveResult::Failed;
    }
    // The encoded bytes hold the measurement and are wiped whatever the write's outcome.
    const WriteResult written = WriteFileAtomically(path, bytes, mode);
    Wipe(bytes);
    if (!written.ok) {
        restore();
        // The file appeared although Replace::Never was asked: reported like the Save As check, as
        // a cancel.
        if (written.existed) {
            app.prompt.ShowFileMessage(kMsgFileExists, path, "Blinkvale", MessageIcon::Exclamation);
            return SaveResult::Cancelled;
        }
        ShowError(std::string(kMsgSaveFailed) + "\n" + path + ": " + written.error, "Blinkvale");
        return SaveResult::Failed;
    }

    // The file is written from here on: the document no longer counts as empty and takes the path.
    if (m_noMeasurement == 1) app.LowerEmptyDocCount();
    m_acceptsMeasurement = 0;
    m_noMeasurement = 0;
    m_fileName = path;
    m_pathName = path;
    m_modified = false;

    // If the settings cannot be saved, the file stays written and the result is Saved. The counter
    // goes back by one in all three places, so the number is offered again, and the working set is
    // not refreshed from the snapshot.
    if (!app.SaveSettings()) {
        if (m_newFile == 1) {
            --theParam.imeassav;
            --m_param.imeassav;
            --m_paramSaved.imeassav;
        }
        ShowError("Could not save: " + app.settingsPath, "Attention");
        return SaveResult::Saved;
    }
    // The working set takes the snapshot with its new random fields and number, and the run copy
    // and the maps follow it.
    m_param = m_paramSaved;
    RefreshRunCopies(false);
    m_evaluated = 1;
    RebuildMaps();
    // Documents whose encryption flag differs from the setting are marked modified, since
    // OnFileSave writes only modified documents.
    for (CBlinkvaleDoc* doc : app.documents) {
        if (doc->m_param.iencrypt != theParam.iencrypt) doc->SetModified(true);
    }
    return SaveResult::Saved;
}

WriteResult CBlinkvaleDoc::WriteRecoveryCopy(const std::string& path) {
    const CParam& theParam = app.theParam;
    // Works on copies, so the document's snapshot, password and counters stay unchanged.
    CParam saved = m_paramSaved;
    PasswordBlock block{};
    bool encrypted = false;
    // The session password comes first, then the document's own password if it is known in this
    // run. Without either, the copy is plain even with encryption on.
    if (theParam.iencrypt == 1) {
        if (theParam.isesspwd == 1 && !app.sessionPassword.empty()) {
            FillRandom(block.data(), block.size());
            const size_t n = std::min(app.sessionPassword.size(), kPasswordBlockBytes - 1);
            std::memcpy(block.data(), app.sessionPassword.data(), n);
            block[n] = 0;
            encrypted = true;
        } else if (m_passwordKnown) {
            block = m_password;
            encrypted = true;
        }
    }
    if (!encrypted) FillRandom(block.data(), block.size());
    saved.iencrypt = encrypted ? 1 : 0;
    std::array<uint8_t, 255> defdirectoryTail{};
    FillRandom(defdirectoryTail.data(), defdirectoryTail.size());
    saved.defdirectory.clear();
    uint32_t tweak = 0;
    for (int i = 0; i < 4; ++i) tweak = tweak * 256 + app.random().NextByte();
    // The copy follows the chosen encipherment, as the save would.
    std::string bytes;
    try {
        // For a strong copy the password goes in as text and the stored block is random filler.
        if (encrypted && theParam.icipher == 1) {
            PasswordBlock filler{};
            FillRandom(filler.data(), filler.size());
            bytes = EncodeStrongDocumentFile(filler, saved, m_raw, &defdirectoryTail, PasswordText(block));
        } else {
            bytes = EncodeDocumentFile(block, saved, m_raw, encrypted, tweak, &defdirectoryTail);
        }
    } catch (const std::runtime_error& e) {
        return WriteResult{false, false, e.what()};
    }
    // Replaces an earlier copy and is readable by the owner only.
    const WriteResult written = WriteFileAtomically(path, bytes, Replace::Allowed, Access::OwnerOnly);
    Wipe(bytes);
    return written;
}

void CBlinkvaleDoc::TakeAsRecovered() {
    // With no path, the next Save goes to Save As, and m_newFile gives it a new number.
    m_pathName.clear();
    m_fileName.clear();
    m_newFile = 1;
    m_acceptsMeasurement = 1;
    m_modified = true;
}

bool CBlinkvaleDoc::OnOpenDocument(const std::string& path) {
    Prompt& prompt = app.prompt;
    const CParam& theParam = app.theParam;
    const bool sessionOn = theParam.isesspwd == 1;
    // A strong file cannot tell a wrong password from a changed file: the retry says both.
    const bool sealed = SniffHeader(path) == HeaderSniff::Strong;
    // Attempt 0 tries the session password without asking when one is set. Later attempts prompt;
    // attempt > 0 marks a retry, and sealed chooses the strong-file wording.
    PasswordSource passwords = [&](int attempt) -> std::optional<std::string> {
        if (attempt == 0 && sessionOn && !app.sessionPassword.empty()) return app.sessionPassword;
        return AskPasswordBytes(prompt, attempt > 0, sealed);
    };
    ReadOutcome outcome = ReadDocumentFile(path, m_param, passwords);
    // Warnings are shown even when the read then fails.
    for (const Status& warning : outcome.warnings) prompt.ShowMessage(warning.message, warning.title, MessageIcon::Warning);
    if (!outcome.status) {
        // The program's own message, then which file it is about (an aborted password says nothing).
        if (!outcome.status.message.empty()) {
            app.prompt.ShowFileMessage(outcome.status.message, path, "Attention", MessageIcon::Exclamation);
        }
        return false;
    }

    m_fileName = path;
    m_pathName = path;
    // A strong file counts as enciphered; otherwise the header's encryption field decides.
    m_encrypted = outcome.strong ? 1 : outcome.content.header.encryption;
    m_password = outcome.content.password;
    if (outcome.strong) {
        // The strong file does not store its password; later saves use the one that opened it.
        const size_t n = std::min(outcome.acceptedPassword->size(), kPasswordBlockBytes - 1);
        std::memcpy(m_password.data(), outcome.acceptedPassword->data(), n);
        m_password[n] = 0;
    }
    m_param = outcome.content.param;
    m_raw = std::move(outcome.content.raw);
    // A password that opened the file is known in this run. In session mode it also becomes the
    // session password when none is set yet.
    if (outcome.acceptedPassword) {
        m_passwordKnown = true;
        if (sessionOn && app.sessionPassword.empty()) app.sessionPassword = *outcome.acceptedPassword;
    }

    // The same empty-document bookkeeping as after a save.
    if (m_noMeasurement == 1) app.LowerEmptyDocCount();
    m_acceptsMeasurement = 0;
    m_noMeasurement = 0;
    // True, so the address and user texts come from the parameters just read.
    RefreshRunCopies(true);
    m_paramSaved = m_param;
    m_evaluated = 1;
    // Opening an enciphered document switches encryption on for later saves. Any value but 0
    // counts as on, so that an odd stored value can never leave the option half on.
    if ((m_param.iencrypt != 0 || m_encrypted == 1) && app.theParam.iencrypt < 1) app.theParam.iencrypt = 1;
    // Nor may a strong file be written back under the weaker encipherment without being asked.
    if (outcome.strong) app.theParam.icipher = 1;
    // The arrays a dynamic-mode evaluation derives are not stored: evaluate again.
    // Any value but 0 is the dynamic mode, as everywhere else.
    if (m_run.idynmode != 0) Reevaluate(m_raw, m_paramSaved, m_param, m_paramSaved.iseptime);
    RebuildMaps();
    m_modified = false;
    return true;
}

}  // namespace bv
