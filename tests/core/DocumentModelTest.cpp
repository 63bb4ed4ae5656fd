// The measurement document: its flags and the program-wide counters, Save / Save As / Open and
// the bookkeeping around them, and the password flows of enciphered files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "document/AppState.h"
#include "document/Document.h"
#include "document/DocumentFile.h"
#include "document/StrongSeal.h"
#include "platform/Prompt.h"
#include "platform/SystemInfo.h"
#include "util/MsvcRandom.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

// Answers dialogs from queues and records what the document showed. A dialog nobody scripted
// is a test failure: it means the document asked where it should not.
class ScriptedPrompt final : public Prompt {
public:
    struct Message {
        std::string text;
        std::string title;
    };

    void ShowMessage(const std::string& text, const std::string& title, MessageIcon) override {
        messages.push_back({text, title});
    }
    // Records the warning flag before looking at the queue, so passwordWarnings gets one entry per
    // dialog shown, even an unscripted one. A queued nullopt acts as Abort, and an empty string
    // acts as OK with an empty field.
    std::optional<std::string> AskPassword(bool showWarning) override {
        passwordWarnings.push_back(showWarning);
        if (passwords.empty()) {
            ADD_FAILURE() << "unexpected password dialog";
            return std::nullopt;
        }
        // Answers come out in the order they were queued: a script of {"wrong", "right"} answers
        // "wrong" to the first dialog and "right" to the second.
        std::optional<std::string> answer = passwords.front();
        passwords.pop_front();
        return answer;
    }
    // The retry after a strong file did not open counts, then answers as the warned dialog.
    std::optional<std::string> AskPasswordAfterFailedSeal() override {
        ++sealRetries;
        return AskPassword(true);
    }
    // The dialog with the second field counts, then answers from the same script.
    std::optional<std::string> AskNewPassword() override {
        ++newPasswordAsks;
        return AskPassword(false);
    }
    // The proposed name is recorded before the queue is checked, so tests can check the offered
    // number even when the dialog was not scripted.
    std::optional<std::string> AskSavePath(const std::string& proposedName) override {
        proposedNames.push_back(proposedName);
        if (paths.empty()) {
            ADD_FAILURE() << "unexpected save dialog";
            return std::nullopt;
        }
        std::optional<std::string> answer = paths.front();
        paths.pop_front();
        return answer;
    }

    // True if any recorded message matches both the text and the title exactly; the order and
    // number of messages are ignored.
    bool Showed(const std::string& text, const std::string& title) const {
        for (const Message& m : messages)
            if (m.text == text && m.title == title) return true;
        return false;
    }

    // Public so tests can script the queues directly; TearDown requires both to be empty at the
    // end, so every scripted answer must be consumed.
    std::deque<std::optional<std::string>> passwords;
    std::deque<std::optional<std::string>> paths;
    // One entry per password dialog, in call order, true where the warning was visible; the retry
    // and new-password dialogs also add an entry through AskPassword.
    std::vector<bool> passwordWarnings;
    int newPasswordAsks = 0;
    int sealRetries = 0;
    std::vector<std::string> proposedNames;
    std::vector<Message> messages;
};

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string, since
// the stream state is not checked.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode, so the bytes land unchanged with no newline translation; used both to plant foreign
// files and to create a regular file where a folder is expected.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Reads four bytes at offset in host byte order through memcpy, so the offset need not be aligned.
// The caller must make sure offset + 4 does not exceed the size, which the tests do by asserting
// the header length first.
int32_t I32At(const std::string& bytes, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// The fields the document copies between parameter sets; the reserved bytes, which every save
// refills at random, are left out.
CParam Assigned(const CParam& p) {
    // Starts from a default-constructed set and uses CParam's assignment, so only the fields that
    // the assignment copies come from p; everything else keeps its default and cannot make two
    // results differ.
    CParam c;
    c = p;
    return c;
}

// Two sets that differ only in fields the assignment skips still compare equal, which is what lets
// a set read from disk match the set it was saved from.
bool SameSettings(const CParam& a, const CParam& b) { return Assigned(a) == Assigned(b); }

// Decodes file bytes offering `password` once (nothing: a plain file is expected).
ReadOutcome Decode(const std::string& bytes, std::optional<std::string> password = std::nullopt) {
    // The callback receives the attempt index: attempt 0 gets the given password and every later
    // attempt gets nullopt, so a wrong password is offered once and never again.
    return DecodeDocumentFile(bytes, CParam{}, [password](int attempt) -> std::optional<std::string> {
        return attempt == 0 ? password : std::nullopt;
    });
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place and creates the folder, so the pattern must
        // be a writable array, not a pointer to a literal.
        char pattern[] = "/tmp/bv-doctest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The settings file lives inside the temporary folder, so every test starts without
        // settings and FilesInDir sees it once a save writes it.
        MakeApp(Path("Blinkvale.ini"));
    }
    void TearDown() override {
        // A leftover answer means the document showed fewer dialogs than the test expected; this
        // is reported after the test body has finished.
        EXPECT_TRUE(prompt.passwords.empty()) << "scripted passwords left unused";
        EXPECT_TRUE(prompt.paths.empty()) << "scripted save paths left unused";
        // The program state is destroyed before the folder goes, so it no longer exists when its
        // settings file is deleted.
        app.reset();
        fs::remove_all(dir);
    }

    void MakeApp(const std::string& settingsPath) {
        // Replaces any earlier program state. The random source has a fixed seed, so the bytes
        // drawn for each save are the same in every test run.
        app = std::make_unique<AppState>(prompt, system, settingsPath, std::make_unique<FileRandom>(20240601u));
    }

    // Joins with '/', so a name may include a subfolder, as in "missing-folder/Blinkvale5.vft".
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // File New.
    std::unique_ptr<CBlinkvaleDoc> NewDocument(double frequency = 1e9) {
        // The frequency goes to OnNewDocument; a zero makes the document fall back to 3500000, as
        // the first test checks.
        auto doc = std::make_unique<CBlinkvaleDoc>(*app);
        // EXPECT rather than ASSERT, because a fatal assertion cannot return a value; a refused
        // File New is reported, and the document is still handed back.
        EXPECT_TRUE(doc->OnNewDocument(frequency));
        return doc;
    }

    // Stands in for a test run: a small raw record, then the evaluation's hand-over.
    static void GiveMeasurement(CBlinkvaleDoc& doc) {
        CRawdata& r = doc.m_raw;
        r.qpcfreq = 1000000000;
        // Three flash slots and two response slots, matching the three flash records and two
        // response records below; the grid vectors hold one entry per slot.
        r.nslots = 3;
        r.nrespslots = 2;
        r.nflashes = 3;
        r.nresps = 2;
        r.nscans = 1;
        r.ncols = 3;
        r.nrows = 1;
        r.gridslot = {0, 1, 2};
        r.gridrep = {1, 1, 1};
        r.promptslot = {-1, -1, -1};
        r.promptrep = {0, 0, 0};
        r.flashes = {FlashRecord{0.5, 1, 0, 110, 200, 0, 0, 1.0f, 0.02f, 1, 0.41, 40.0f},
                     FlashRecord{1.7, 2, 0, 220, 200, 0, 0, 0.8f, 0.03f, 0, 0.0, 40.0f},
                     FlashRecord{2.9, 3, 0, 330, 200, 0, 0, 1.0f, 0.02f, 1, 0.52, 40.0f}};
        // Each response's second value equals the value in the flash record at the index in its
        // last field: 0.41 for flash 0 and 0.52 for flash 2, the two flashes whose flag is 1.
        r.responses = {ResponseRecord{0.91, 0.41, 0}, ResponseRecord{3.42, 0.52, 2}};
        r.rcscreen = {0, 0, 1920, 1080};
        r.ffixhor = 1.5f;
        r.ffixver = 2.0f;
        r.tmeasured = 1700000000;
        doc.m_run.nflashy = 3;
        doc.m_run.nscan = 2;
        // A static run: its stored results stand when the file is opened again (a dynamic-mode
        // record would be evaluated anew on opening).
        doc.m_param.idynmode = 0;
        doc.m_run.idynmode = 0;
        // After these two calls the document counts as evaluated and holds a measurement, which
        // takes it out of emptyDocCount, as the first test checks.
        doc.MarkEvaluatedRun();
        doc.StoreRunResults(0.02f, 0.04f);
    }

    std::unique_ptr<CBlinkvaleDoc> MeasuredDocument() {
        auto doc = NewDocument();
        GiveMeasurement(*doc);
        return doc;
    }

    // Queues exactly one path; if the document never opens the save dialog, TearDown reports the
    // path as unused.
    SaveResult SaveAs(CBlinkvaleDoc& doc, const std::string& name) {
        prompt.paths.push_back(Path(name));
        return doc.OnFileSaveAs();
    }

    // Counts direct entries only, so the settings file and its lock file count while their
    // contents do not.
    size_t FilesInDir() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
    }

    // app is declared last, so it is destroyed before the prompt and system info it is constructed
    // with.
    std::string dir;
    ScriptedPrompt prompt;
    FixedSystemInfo system{std::string("tester"), std::string("192.0.2.7")};
    std::unique_ptr<AppState> app;
};

using DocumentModel = DocumentTest;
using DocumentPassword = DocumentTest;

// ---------------------------------------------------------------------------------------------
// States and counters

TEST_F(DocumentModel, FileNewIsRefusedWhileAnEmptyNewDocumentExists) {
    // A fresh File New document accepts a measurement, has none, is not evaluated, cannot be
    // saved, and is the one empty document.
    auto first = NewDocument();
    EXPECT_EQ(first->m_acceptsMeasurement, 1);
    EXPECT_EQ(first->m_noMeasurement, 1);
    EXPECT_EQ(first->m_evaluated, 0);
    EXPECT_FALSE(first->CanSave());
    EXPECT_EQ(app->emptyDocCount, 1);

    {
        // Constructing alone raises docCount; the refused OnNewDocument then leaves both flags at
        // 0, and the document is not counted as empty.
        CBlinkvaleDoc second(*app);
        EXPECT_EQ(app->docCount, 2);
        EXPECT_FALSE(second.OnNewDocument(1e9));
        EXPECT_EQ(second.m_acceptsMeasurement, 0);
        EXPECT_EQ(second.m_noMeasurement, 0);
        EXPECT_EQ(app->emptyDocCount, 1);
    }  // the refused document is discarded
    // Destroying the refused document lowers docCount only, because it was never counted in
    // emptyDocCount.
    EXPECT_EQ(app->emptyDocCount, 1);
    EXPECT_EQ(app->docCount, 1);

    // Giving the first document a measurement clears its empty state, and that is what allows the
    // third File New below.
    GiveMeasurement(*first);
    EXPECT_EQ(first->m_acceptsMeasurement, 1);
    EXPECT_EQ(first->m_noMeasurement, 0);
    EXPECT_EQ(first->m_evaluated, 1);
    EXPECT_TRUE(first->CanSave());
    EXPECT_EQ(app->emptyDocCount, 0);

    // After the measurement File New works again; no counter frequency falls back to 3500000.
    auto third = NewDocument(0);
    EXPECT_EQ(app->emptyDocCount, 1);
    EXPECT_EQ(app->docCount, 2);
    // The fallback goes into the new document's set and into the program-wide theParam alike.
    EXPECT_EQ(third->m_param.proc_freq, 3500000.0);
    EXPECT_EQ(app->theParam.proc_freq, 3500000.0);
}

TEST_F(DocumentModel, DestroyingAnEmptyDocumentReleasesFileNew) {
    // The temporary document is destroyed right away, which takes both counters back to zero.
    NewDocument().reset();
    EXPECT_EQ(app->emptyDocCount, 0);
    EXPECT_EQ(app->docCount, 0);

    auto doc = MeasuredDocument();
    // Deleting the measurement before a new run makes it an empty new document again.
    doc->ConfirmDeleteMeasurement();
    EXPECT_EQ(doc->m_noMeasurement, 1);
    EXPECT_EQ(doc->m_acceptsMeasurement, 1);
    EXPECT_EQ(app->emptyDocCount, 1);
    // Refused because the document with the deleted measurement counts as empty again.
    CBlinkvaleDoc refused(*app);
    EXPECT_FALSE(refused.OnNewDocument(1e9));

    // Once that document is destroyed no empty document is left, so File New succeeds again.
    doc.reset();
    EXPECT_EQ(app->emptyDocCount, 0);
    CBlinkvaleDoc accepted(*app);
    EXPECT_TRUE(accepted.OnNewDocument(1e9));
}

TEST_F(DocumentModel, SaveMakesTheDocumentStored) {
    auto doc = MeasuredDocument();
    ASSERT_EQ(SaveAs(*doc, "Blinkvale1.vft"), SaveResult::Saved);

    // After a save the document no longer accepts a measurement, but it keeps its measurement and
    // evaluation.
    EXPECT_EQ(doc->m_acceptsMeasurement, 0);
    EXPECT_EQ(doc->m_noMeasurement, 0);
    EXPECT_EQ(doc->m_evaluated, 1);
    EXPECT_EQ(doc->m_fileName, Path("Blinkvale1.vft"));
    EXPECT_EQ(doc->PathName(), Path("Blinkvale1.vft"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(app->emptyDocCount, 0);
    // The saved set matches the working set, so reading the file back gives the settings in use.
    EXPECT_TRUE(SameSettings(doc->m_param, doc->m_paramSaved));
    EXPECT_TRUE(prompt.messages.empty());

    const std::string bytes = ReadBytes(Path("Blinkvale1.vft"));
    ASSERT_GE(bytes.size(), kHeaderBytes);
    // A plain save puts 103 at offset 8 and 0 at offset 12; the strong-encipherment test expects
    // 200 and 2 in the same places.
    EXPECT_EQ(I32At(bytes, 8), 103);
    EXPECT_EQ(I32At(bytes, 12), 0);
    // Only the document file, the settings file and its lock file: no temporary file left.
    EXPECT_EQ(FilesInDir(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Save As numbering

struct NumberingCase {
    std::string chosen;   // what the user types in the save dialog
    std::string written;  // the file that appears
    int32_t number;       // imeassav afterwards, in theParam, the document and the file
};

// Lets googletest print a case as the typed name in test names and failure output.
void PrintTo(const NumberingCase& tc, std::ostream* os) { *os << '"' << tc.chosen << '"'; }

class DocumentSaveAsNumbering : public DocumentTest, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(DocumentSaveAsNumbering, TheDocumentGetsTheExpectedNumber) {
    const NumberingCase& tc = GetParam();
    // With the counter at 4 the dialog proposes Blinkvale5.vft, whatever name is then typed.
    app->theParam.imeassav = 4;
    auto doc = MeasuredDocument();
    ASSERT_EQ(SaveAs(*doc, tc.chosen), SaveResult::Saved);

    ASSERT_EQ(prompt.proposedNames.size(), 1u);
    EXPECT_EQ(prompt.proposedNames[0], "Blinkvale5.vft");
    ASSERT_TRUE(fs::exists(Path(tc.written)));
    EXPECT_EQ(doc->PathName(), Path(tc.written));
    // The counter follows the typed name in all three places, as the case table spells out.
    EXPECT_EQ(app->theParam.imeassav, tc.number);
    EXPECT_EQ(doc->m_param.imeassav, tc.number);
    EXPECT_EQ(doc->m_paramSaved.imeassav, tc.number);

    const ReadOutcome read = Decode(ReadBytes(Path(tc.written)));
    ASSERT_TRUE(read.status.ok) << read.status.message;
    EXPECT_EQ(read.content.param.imeassav, tc.number);

    // The settings file carries the counter into the next program run.
    ScriptedPrompt otherPrompt;
    // A second program state on the same settings path stands for the next start; LoadSettings
    // must read the counter that the save wrote there.
    AppState nextRun(otherPrompt, system, Path("Blinkvale.ini"));
    ASSERT_TRUE(nextRun.LoadSettings());
    EXPECT_EQ(nextRun.theParam.imeassav, tc.number);
}

// Worked cases with the proposal at 5: typing Blinkvale12 raises the counter to 12, Blinkvale2
// leaves it at 5, a missing extension gets .vft appended and still counts (7), and names without
// the Blinkvale number pattern keep 5.
INSTANTIATE_TEST_SUITE_P(DocumentNumbering, DocumentSaveAsNumbering,
                         ::testing::Values(NumberingCase{"Blinkvale5.vft", "Blinkvale5.vft", 5},
                                           NumberingCase{"Blinkvale12.vft", "Blinkvale12.vft", 12},
                                           NumberingCase{"Blinkvale2.vft", "Blinkvale2.vft", 5},
                                           NumberingCase{"Blinkvale7", "Blinkvale7.vft", 7},
                                           NumberingCase{"patient.v2.vft", "patient.v2.vft", 5},
                                           NumberingCase{"visit", "visit.vft", 5}));

// ---------------------------------------------------------------------------------------------
// Save As refusals and failures

TEST_F(DocumentModel, SaveAsNeverReplacesAnExistingFile) {
    app->theParam.imeassav = 4;
    // Encryption on: had the refusal come late, a password dialog would show up unscripted.
    app->theParam.iencrypt = 1;
    const std::string reference = "reference data of an earlier measurement";
    // Arbitrary bytes under the proposed name; they must still be there unchanged after each
    // attempt.
    WriteBytes(Path("Blinkvale5.vft"), reference);
    auto doc = MeasuredDocument();
    const CParam saved = doc->m_paramSaved;

    // With or without the extension, the choice resolves to the same existing file and must be
    // refused both times.
    for (const std::string chosen : {"Blinkvale5.vft", "Blinkvale5"}) {
        SCOPED_TRACE(chosen);
        // Cleared so that each pass checks only its own message.
        prompt.messages.clear();
        // Only "not saved" is required; the exact result for a refusal is left open here.
        EXPECT_NE(SaveAs(*doc, chosen), SaveResult::Saved);
        EXPECT_EQ(ReadBytes(Path("Blinkvale5.vft")), reference);
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text,
                  "File already exists!\nOverwriting is not allowed!\n(It may delete important reference data\n"
                  "for future comparison.)\n\n" +
                      Path("Blinkvale5.vft"));
        EXPECT_EQ(app->theParam.imeassav, 4);
        EXPECT_TRUE(SameSettings(doc->m_paramSaved, saved));
        EXPECT_EQ(doc->m_noMeasurement, 0);
        EXPECT_EQ(doc->m_acceptsMeasurement, 1);
        // The document stays unnamed and modified, so the user can try again under another name.
        EXPECT_TRUE(doc->PathName().empty());
        EXPECT_TRUE(doc->m_fileName.empty());
        EXPECT_TRUE(doc->IsModified());
    }
    // No password dialog at all, so the refusal comes before any question about encryption.
    EXPECT_TRUE(prompt.passwordWarnings.empty());
    // No settings file was written, so the counter at 4 was never stored.
    EXPECT_FALSE(fs::exists(Path("Blinkvale.ini")));
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(DocumentModel, FailedWriteLeavesCountersAndSetsAsTheyWere) {
    app->theParam.imeassav = 4;
    auto doc = MeasuredDocument();
    const CParam param = doc->m_param;
    const CParam saved = doc->m_paramSaved;

    // The subfolder does not exist, so writing the document file fails.
    EXPECT_EQ(SaveAs(*doc, "missing-folder/Blinkvale5.vft"), SaveResult::Failed);
    ASSERT_EQ(prompt.messages.size(), 1u);
    // rfind with position 0 checks that the text starts with the phrase; what follows it is left
    // open.
    EXPECT_EQ(prompt.messages[0].text.rfind("Failed to save document.", 0), 0u) << prompt.messages[0].text;
    EXPECT_EQ(app->theParam.imeassav, 4);
    EXPECT_TRUE(SameSettings(doc->m_param, param));
    EXPECT_TRUE(SameSettings(doc->m_paramSaved, saved));
    EXPECT_EQ(doc->m_acceptsMeasurement, 1);
    EXPECT_EQ(doc->m_noMeasurement, 0);
    EXPECT_TRUE(doc->PathName().empty());
    EXPECT_FALSE(fs::exists(Path("Blinkvale.ini")));
    // Nothing at all is written: no document, no settings file, no lock file.
    EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(DocumentModel, PasswordAbortDuringSaveAsWritesNothing) {
    app->theParam.imeassav = 4;
    app->theParam.iencrypt = 1;
    auto doc = MeasuredDocument();

    // "Abort", and "OK" with an empty field, are the same.
    for (const std::optional<std::string>& answer : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        SCOPED_TRACE(answer ? "empty entry" : "abort");
        prompt.passwords.push_back(answer);
        // The typed number would have raised the counter to 11 before the password dialog.
        EXPECT_EQ(SaveAs(*doc, "Blinkvale12.vft"), SaveResult::Cancelled);
        EXPECT_FALSE(fs::exists(Path("Blinkvale12.vft")));
        EXPECT_EQ(app->theParam.imeassav, 4);
        EXPECT_EQ(doc->m_acceptsMeasurement, 1);
        EXPECT_TRUE(doc->PathName().empty());
        // The second attempt still proposes 5, which shows the aborted first attempt did not keep
        // the counter raised.
        EXPECT_EQ(prompt.proposedNames.back(), "Blinkvale5.vft");
    }
    // Exactly two dialogs, both without the warning: each attempt asks once and stops on the
    // abort.
    EXPECT_EQ(prompt.passwordWarnings, (std::vector<bool>{false, false}));
    EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(DocumentModel, SettingsWriteFailureTakesTheCounterBack) {
    // A folder path through a regular file cannot be created, not even by root.
    WriteBytes(Path("afile"), "x");
    const std::string settings = Path("afile/Blinkvale.ini");
    // The settings path now runs through a regular file, so writing settings fails while the
    // document file can still be written in the folder.
    MakeApp(settings);
    app->theParam.imeassav = 4;
    auto doc = MeasuredDocument();

    // The save still counts as done; the settings failure shows up only as a message.
    EXPECT_EQ(SaveAs(*doc, "Blinkvale5.vft"), SaveResult::Saved);
    ASSERT_FALSE(prompt.messages.empty());
    EXPECT_EQ(prompt.messages.back().text, "Could not save: " + settings);
    EXPECT_EQ(prompt.messages.back().title, "Attention");
    // The counter is rolled back to 4 in all three sets, while the file on disk keeps 5, as
    // checked below.
    EXPECT_EQ(app->theParam.imeassav, 4);
    EXPECT_EQ(doc->m_param.imeassav, 4);
    EXPECT_EQ(doc->m_paramSaved.imeassav, 4);

    // The document file itself was written and the document is stored.
    const ReadOutcome read = Decode(ReadBytes(Path("Blinkvale5.vft")));
    ASSERT_TRUE(read.status.ok) << read.status.message;
    EXPECT_EQ(read.content.param.imeassav, 5);
    EXPECT_EQ(doc->m_fileName, Path("Blinkvale5.vft"));
    EXPECT_EQ(doc->m_noMeasurement, 0);
    EXPECT_EQ(doc->m_acceptsMeasurement, 0);
}

// ---------------------------------------------------------------------------------------------
// Plain Save

TEST_F(DocumentModel, SaveWritesOnlyAModifiedDocument) {
    app->theParam.imeassav = 4;
    auto doc = MeasuredDocument();
    ASSERT_EQ(SaveAs(*doc, "Blinkvale5.vft"), SaveResult::Saved);
    const std::string first = ReadBytes(Path("Blinkvale5.vft"));
    const std::string settings = ReadBytes(Path("Blinkvale.ini"));

    // An unmodified document is not written: neither the document file nor the settings file
    // changes, and the counter stays at 5.
    EXPECT_EQ(doc->OnFileSave(), SaveResult::NotNeeded);
    EXPECT_EQ(ReadBytes(Path("Blinkvale5.vft")), first);
    EXPECT_EQ(ReadBytes(Path("Blinkvale.ini")), settings);
    EXPECT_EQ(app->theParam.imeassav, 5);

    // A modified document is written to its own path and keeps its number.
    doc->SetModified(true);
    EXPECT_EQ(doc->OnFileSave(), SaveResult::Saved);
    const std::string second = ReadBytes(Path("Blinkvale5.vft"));
    // The bytes differ because every save refills the reserved bytes at random, even with the same
    // content.
    EXPECT_NE(second, first);
    EXPECT_EQ(app->theParam.imeassav, 5);
    const ReadOutcome read = Decode(second);
    ASSERT_TRUE(read.status.ok) << read.status.message;
    EXPECT_EQ(read.content.param.imeassav, 5);
    // Plain Save reuses the document's path, so the save dialog was shown once in total.
    EXPECT_EQ(prompt.proposedNames.size(), 1u);
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(DocumentModel, TwoSavesDifferInBytesButNotInContent) {
    // Both passes share one program state, so the encryption setting is set explicitly for each
    // pass.
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "enciphered" : "plain");
        app->theParam.iencrypt = encrypted ? 1 : 0;
        auto doc = MeasuredDocument();
        const std::string name = encrypted ? "enc.vft" : "plain.vft";
        // Only the enciphered pass queues an answer; the plain pass would fail on any password
        // dialog.
        if (encrypted) prompt.passwords.push_back("pw");
        ASSERT_EQ(SaveAs(*doc, name), SaveResult::Saved);
        const std::string first = ReadBytes(Path(name));
        doc->SetModified(true);
        // The password entered for Save As is known: no dialog this time.
        ASSERT_EQ(doc->OnFileSave(), SaveResult::Saved);
        const std::string second = ReadBytes(Path(name));

        ASSERT_EQ(first.size(), second.size());
        EXPECT_NE(first, second);
        EXPECT_NE(I32At(first, 20), I32At(second, 20)) << "the tweak is drawn anew";
        // Offset 12 holds 1 for an enciphered save and 0 for a plain one, and it is the same for
        // both saves.
        EXPECT_EQ(I32At(first, 12), encrypted ? 1 : 0);
        EXPECT_EQ(I32At(second, 12), encrypted ? 1 : 0);
        const std::optional<std::string> pw = encrypted ? std::optional<std::string>("pw") : std::nullopt;
        const ReadOutcome a = Decode(first, pw);
        const ReadOutcome b = Decode(second, pw);
        ASSERT_TRUE(a.status.ok) << a.status.message;
        ASSERT_TRUE(b.status.ok) << b.status.message;
        EXPECT_TRUE(SameSettings(a.content.param, b.content.param));
        // Stored raw fields and settings match, even though the bytes on disk do not.
        EXPECT_TRUE(a.content.raw.SameStoredFields(b.content.raw));
        EXPECT_TRUE(SameSettings(a.content.param, doc->m_paramSaved));
    }
}

TEST_F(DocumentModel, CommentIsStoredAsWideArchiveString) {
    // Payload: 256 password bytes, then the 1740-byte fixed parameter part, then the comment.
    constexpr size_t kCommentOffset = kHeaderBytes + 256 + 1740;
    struct Case {
        std::string comment;
        std::string expected;
    };
    // The expected bytes are built with an explicit length, because they contain zero bytes that a
    // plain literal would cut off.
    for (const Case& tc : {Case{"", std::string("\xFF\xFE\xFF\x00", 4)},
                           Case{"Hi", std::string("\xFF\xFE\xFF\x02H\0i\0", 8)}}) {
        SCOPED_TRACE(tc.comment);
        auto doc = MeasuredDocument();
        // Set on the saved set, since that is the set written to the file.
        doc->m_paramSaved.comment = tc.comment;
        // The name comes from the comment length ("c0.vft", "c2.vft"), so the two passes never
        // collide.
        const std::string name = "c" + std::to_string(tc.comment.size()) + ".vft";
        ASSERT_EQ(SaveAs(*doc, name), SaveResult::Saved);
        const std::string bytes = ReadBytes(Path(name));
        // Strictly greater, so bytes must follow the comment and the substr below stays in range.
        ASSERT_GT(bytes.size(), kCommentOffset + tc.expected.size());
        EXPECT_EQ(bytes.substr(kCommentOffset, tc.expected.size()), tc.expected);
        const ReadOutcome read = Decode(bytes);
        ASSERT_TRUE(read.status.ok) << read.status.message;
        EXPECT_EQ(read.content.param.comment, tc.comment);
    }
}

// ---------------------------------------------------------------------------------------------
// Open

TEST_F(DocumentModel, OpenTakesOverTheSavedMeasurement) {
    auto source = MeasuredDocument();
    // Non-ASCII text must come back byte for byte after a save and an open.
    source->m_paramSaved.comment = "Grüße – linkes Auge ☺";
    ASSERT_EQ(SaveAs(*source, "m.vft"), SaveResult::Saved);
    ASSERT_EQ(source->m_param.nflashy, 3);

    // File Open makes a document without File New.
    CBlinkvaleDoc opened(*app);
    // Guards that the 3 checked below comes from the file and not from the default.
    ASSERT_NE(opened.m_param.nflashy, 3);
    ASSERT_TRUE(opened.OnOpenDocument(Path("m.vft")));
    EXPECT_EQ(opened.m_acceptsMeasurement, 0);
    EXPECT_EQ(opened.m_noMeasurement, 0);
    EXPECT_EQ(opened.m_evaluated, 1);
    EXPECT_TRUE(opened.CanSave());
    EXPECT_FALSE(opened.IsModified());
    EXPECT_EQ(opened.m_fileName, Path("m.vft"));
    EXPECT_EQ(opened.PathName(), Path("m.vft"));
    EXPECT_EQ(opened.m_encrypted, 0);
    EXPECT_TRUE(SameSettings(opened.m_paramSaved, opened.m_param));
    // The opened working set equals the set the source saved, and its own saved set equals its
    // working set.
    EXPECT_TRUE(SameSettings(opened.m_param, source->m_paramSaved));
    EXPECT_EQ(opened.m_param.comment, "Grüße – linkes Auge ☺");
    EXPECT_EQ(opened.m_run.nflashy, 3);
    EXPECT_EQ(opened.m_run.nscan, 2);
    EXPECT_TRUE(opened.m_raw.SameStoredFields(source->m_raw));
    // The flash and response records are compared in full as well as through SameStoredFields.
    EXPECT_EQ(opened.m_raw.flashes, source->m_raw.flashes);
    EXPECT_EQ(opened.m_raw.responses, source->m_raw.responses);
    EXPECT_TRUE(prompt.messages.empty());

    // Read into an empty new document, the document stops counting as empty.
    auto empty = NewDocument();
    EXPECT_EQ(app->emptyDocCount, 1);
    ASSERT_TRUE(empty->OnOpenDocument(Path("m.vft")));
    EXPECT_EQ(app->emptyDocCount, 0);
    EXPECT_EQ(empty->m_acceptsMeasurement, 0);
    EXPECT_EQ(empty->m_noMeasurement, 0);
}

TEST_F(DocumentModel, ARefusedFileIsNamedAfterTheProgramsMessage) {
    // A text file with the right extension but no valid content.
    WriteBytes(Path("notes.vft"), "These are my notes, not a measurement.");
    auto doc = NewDocument();
    EXPECT_FALSE(doc->OnOpenDocument(Path("notes.vft")));
    ASSERT_EQ(prompt.messages.size(), 1u);
    const std::string& text = prompt.messages[0].text;
    // Only the ending is pinned: two newlines and then the path; the reason in front of it comes
    // from the decoder.
    const std::string tail = "\n\n" + Path("notes.vft");
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    EXPECT_EQ(prompt.messages[0].title, "Attention");
}

TEST_F(DocumentModel, EncryptedFileSwitchesEncryptionOnForGood) {
    auto plainDoc = MeasuredDocument();
    ASSERT_EQ(SaveAs(*plainDoc, "plain.vft"), SaveResult::Saved);

    app->theParam.iencrypt = 1;
    auto encDoc = MeasuredDocument();
    prompt.passwords.push_back("secret");
    ASSERT_EQ(SaveAs(*encDoc, "enc.vft"), SaveResult::Saved);
    // Enciphering under a password not used before asks for it twice; opening asks once.
    EXPECT_EQ(prompt.newPasswordAsks, 1);
    EXPECT_EQ(encDoc->m_encrypted, 1);
    EXPECT_EQ(encDoc->m_paramSaved.iencrypt, 1);
    // A save under the new setting marks the documents whose next save would change form.
    EXPECT_TRUE(plainDoc->IsModified());
    EXPECT_FALSE(encDoc->IsModified());

    // Switched off before opening, so the check below shows that the open turned it back on.
    app->theParam.iencrypt = 0;
    CBlinkvaleDoc opened(*app);
    prompt.passwords.push_back("secret");
    ASSERT_TRUE(opened.OnOpenDocument(Path("enc.vft")));
    EXPECT_EQ(prompt.newPasswordAsks, 1);
    EXPECT_EQ(opened.m_encrypted, 1);
    // Opening an enciphered file turns the program-wide setting back on.
    EXPECT_EQ(app->theParam.iencrypt, 1);

    // It stays on when a plain file is opened afterwards.
    CBlinkvaleDoc plainOpened(*app);
    ASSERT_TRUE(plainOpened.OnOpenDocument(Path("plain.vft")));
    EXPECT_EQ(app->theParam.iencrypt, 1);

    // A plain file whose stored set has encryption on switches it on as well.
    PasswordBlock block{};
    CParam param;
    param.iencrypt = 1;
    // Written straight through the encoder with a zeroed password block and an empty record, so no
    // document or dialog is involved.
    WriteBytes(Path("flagged.vft"), EncodeDocumentFile(block, param, CRawdata{}, false, 77, nullptr));
    app->theParam.iencrypt = 0;
    CBlinkvaleDoc flagged(*app);
    ASSERT_TRUE(flagged.OnOpenDocument(Path("flagged.vft")));
    EXPECT_EQ(app->theParam.iencrypt, 1);
}

// ---------------------------------------------------------------------------------------------
// Passwords

TEST_F(DocumentPassword, SessionPasswordIsAskedOnceThenUsedForSavesAndReads) {
    app->theParam.iencrypt = 1;
    // The session password is shared across documents: one dialog, then reused for every save and
    // read.
    app->theParam.isesspwd = 1;
    auto a = MeasuredDocument();
    prompt.passwords.push_back("alpha");
    ASSERT_EQ(SaveAs(*a, "a.vft"), SaveResult::Saved);
    // One dialog for the first save, shown without the warning; the session password now holds the
    // answer.
    EXPECT_EQ(prompt.passwordWarnings, std::vector<bool>{false});
    EXPECT_EQ(app->sessionPassword, "alpha");

    auto b = MeasuredDocument();
    // Nothing is queued for this save, so any dialog would fail the test: the session password is
    // used.
    ASSERT_EQ(SaveAs(*b, "b.vft"), SaveResult::Saved);
    a->SetModified(true);
    ASSERT_EQ(a->OnFileSave(), SaveResult::Saved);

    for (const char* name : {"a.vft", "b.vft"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(Path(name));
        EXPECT_EQ(I32At(bytes, 12), 1);
        EXPECT_TRUE(Decode(bytes, "alpha").status.ok);
        CBlinkvaleDoc opened(*app);
        ASSERT_TRUE(opened.OnOpenDocument(Path(name)));
        // Opening with the session password stores it in the document's password block.
        EXPECT_EQ(PasswordText(opened.m_password), "alpha");
    }
    // Two saves and two opens later there is still only the first dialog.
    EXPECT_EQ(prompt.passwordWarnings.size(), 1u);
    EXPECT_TRUE(prompt.messages.empty());

    // A read while the session password is still empty sets it as well.
    app->sessionPassword.clear();
    CBlinkvaleDoc reopened(*app);
    prompt.passwords.push_back("alpha");
    ASSERT_TRUE(reopened.OnOpenDocument(Path("b.vft")));
    EXPECT_EQ(app->sessionPassword, "alpha");
}

TEST_F(DocumentPassword, FileUnderAnotherPasswordThanTheSessionOne) {
    app->theParam.iencrypt = 1;
    auto doc = MeasuredDocument();
    prompt.passwords.push_back("other");
    ASSERT_EQ(SaveAs(*doc, "other.vft"), SaveResult::Saved);

    // The session password differs from the one the file was saved under.
    app->theParam.isesspwd = 1;
    app->sessionPassword = "alpha";
    // Cleared so that only the dialogs shown while opening are counted.
    prompt.passwordWarnings.clear();
    CBlinkvaleDoc opened(*app);
    prompt.passwords.push_back("other");
    ASSERT_TRUE(opened.OnOpenDocument(Path("other.vft")));
    // The session password was tried silently; the dialog came with the warning visible.
    EXPECT_EQ(prompt.passwordWarnings, std::vector<bool>{true});
    EXPECT_TRUE(prompt.messages.empty());
    // A successful open under another password does not replace the session password.
    EXPECT_EQ(app->sessionPassword, "alpha");

    // With the session password in use, the next save enciphers under it.
    opened.SetModified(true);
    ASSERT_EQ(opened.OnFileSave(), SaveResult::Saved);
    EXPECT_TRUE(Decode(ReadBytes(Path("other.vft")), "alpha").status.ok);
}

TEST_F(DocumentPassword, WrongPasswordsAreAskedAgainWithTheWarning) {
    app->theParam.iencrypt = 1;
    auto doc = MeasuredDocument();
    prompt.passwords.push_back("right");
    ASSERT_EQ(SaveAs(*doc, "r.vft"), SaveResult::Saved);
    prompt.passwordWarnings.clear();

    CBlinkvaleDoc opened(*app);
    // Replaces the whole queue: two wrong answers, then the right one.
    prompt.passwords = {"wrong", "righ", "right"};
    ASSERT_TRUE(opened.OnOpenDocument(Path("r.vft")));
    // The first dialog has no warning; each retry after a wrong answer shows it.
    EXPECT_EQ(prompt.passwordWarnings, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(PasswordText(opened.m_password), "right");
    EXPECT_EQ(opened.m_encrypted, 1);
    // The third answer opens the file with all settings and records intact.
    EXPECT_TRUE(SameSettings(opened.m_param, doc->m_paramSaved));
    EXPECT_TRUE(opened.m_raw.SameStoredFields(doc->m_raw));
    EXPECT_TRUE(prompt.messages.empty());
}

// The strong encipherment: saved as version 200 without the password in it, opened only with it
// (the retry names both causes), saved again in the same form, and its recovery copy too.
TEST_F(DocumentPassword, StrongFilesStayStrongAndNeverHoldThePassword) {
    app->theParam.iencrypt = 1;
    app->theParam.icipher = 1;
    auto doc = MeasuredDocument();
    prompt.passwords.push_back("right horse");
    ASSERT_EQ(SaveAs(*doc, "s.vft"), SaveResult::Saved);
    const std::string bytes = ReadBytes(Path("s.vft"));
    // Version 200 and mode 2 in the header, and the password text appears nowhere in the file.
    EXPECT_EQ(I32At(bytes, 8), 200);
    EXPECT_EQ(I32At(bytes, 12), 2);
    EXPECT_EQ(bytes.find("right horse"), std::string::npos);

    // Switched off, so the check below shows that opening switches it back on.
    app->theParam.icipher = 0;
    prompt.passwordWarnings.clear();
    CBlinkvaleDoc opened(*app);
    prompt.passwords = {"wrong", "right horse"};
    ASSERT_TRUE(opened.OnOpenDocument(Path("s.vft")));
    // The first dialog has no warning; the retry comes through the failed-seal dialog once and
    // shows the warning.
    EXPECT_EQ(prompt.passwordWarnings, (std::vector<bool>{false, true}));
    EXPECT_EQ(prompt.sealRetries, 1);
    EXPECT_EQ(opened.m_encrypted, 1);
    EXPECT_EQ(PasswordText(opened.m_password), "right horse");
    EXPECT_TRUE(opened.m_raw.SameStoredFields(doc->m_raw));
    // Opening it switched the strong encipherment back on: the next save keeps the form.
    EXPECT_EQ(app->theParam.icipher, 1);
    opened.SetModified(true);
    ASSERT_EQ(opened.OnFileSave(), SaveResult::Saved);
    const std::string again = ReadBytes(Path("s.vft"));
    EXPECT_EQ(I32At(again, 8), 200);
    EXPECT_NE(again, bytes);  // new salt and nonce
    EXPECT_TRUE(Decode(again, "right horse").status.ok);

    // The recovery copy is written in the same strong form and opens with the same password.
    ASSERT_TRUE(opened.WriteRecoveryCopy(Path("copy.vft")).ok);
    const std::string copy = ReadBytes(Path("copy.vft"));
    EXPECT_EQ(I32At(copy, 8), 200);
    EXPECT_TRUE(Decode(copy, "right horse").status.ok);

    // Given up after a failed attempt: the message names both causes, and nothing is taken.
    auto fresh = NewDocument();
    // One wrong answer, then Abort; the document must refuse the open.
    prompt.passwords = {"wrong", std::nullopt};
    EXPECT_FALSE(fresh->OnOpenDocument(Path("s.vft")));
    ASSERT_EQ(prompt.messages.size(), 1u);
    // Only the start of the text is pinned to the failed-seal message.
    EXPECT_EQ(prompt.messages[0].text.substr(0, std::string(kMsgSealBroken).size()), kMsgSealBroken);
    // The fresh document still has no measurement.
    EXPECT_EQ(fresh->m_noMeasurement, 1);
}

TEST_F(DocumentPassword, AbortedPasswordLeavesTheDocumentAlone) {
    app->theParam.iencrypt = 1;
    {
        auto doc = MeasuredDocument();
        prompt.passwords.push_back("right");
        ASSERT_EQ(SaveAs(*doc, "r.vft"), SaveResult::Saved);
    }
    // Switched off, so the check below shows that an aborted open leaves the setting off.
    app->theParam.iencrypt = 0;

    using Answers = std::deque<std::optional<std::string>>;
    // Abort at the first dialog, a wrong answer then Abort, and a wrong answer then an empty
    // entry; the last two have the same trace size.
    for (const Answers& answers : {Answers{std::nullopt}, Answers{"wrong", std::nullopt}, Answers{"wrong", ""}}) {
        SCOPED_TRACE(answers.size());
        auto doc = NewDocument();
        const CParam before = doc->m_param;
        prompt.messages.clear();
        prompt.passwords = answers;
        EXPECT_FALSE(doc->OnOpenDocument(Path("r.vft")));
        // Giving up at the password dialog shows no message at all.
        EXPECT_TRUE(prompt.messages.empty());
        EXPECT_EQ(doc->m_acceptsMeasurement, 1);
        EXPECT_EQ(doc->m_noMeasurement, 1);
        EXPECT_EQ(doc->m_evaluated, 0);
        EXPECT_TRUE(doc->m_fileName.empty());
        EXPECT_TRUE(doc->PathName().empty());
        EXPECT_TRUE(SameSettings(doc->m_param, before));
        // The document still counts as the one empty document, so File New stays blocked.
        EXPECT_EQ(app->emptyDocCount, 1);
        EXPECT_EQ(app->theParam.iencrypt, 0);
    }
}

TEST_F(DocumentPassword, PlainFileKeepsItsPasswordBlockAndNeverShowsThePassword) {
    // Enciphered first, so the document holds a real password; then saved plain.
    app->theParam.iencrypt = 1;
    auto doc = MeasuredDocument();
    prompt.passwords.push_back("secret");
    ASSERT_EQ(SaveAs(*doc, "p.vft"), SaveResult::Saved);
    // Then saved again with encryption off, while the document still holds the entered password.
    app->theParam.iencrypt = 0;
    doc->SetModified(true);
    ASSERT_EQ(doc->OnFileSave(), SaveResult::Saved);

    const std::string bytes = ReadBytes(Path("p.vft"));
    // Stored plain, and the password text does not appear anywhere in the bytes.
    ASSERT_EQ(I32At(bytes, 12), 0);
    EXPECT_EQ(bytes.find("secret"), std::string::npos);

    CBlinkvaleDoc opened(*app);
    ASSERT_TRUE(opened.OnOpenDocument(Path("p.vft")));
    // The opened document's password block is exactly the 256 bytes that follow the header in the
    // file.
    EXPECT_EQ(std::string(opened.m_password.begin(), opened.m_password.end()), bytes.substr(kHeaderBytes, 256));
}

TEST_F(DocumentPassword, PlainSaveAsksWhenNobodyEnteredThePassword) {
    {
        auto doc = MeasuredDocument();
        // Saved plain, so no password is ever entered for this file.
        ASSERT_EQ(SaveAs(*doc, "p.vft"), SaveResult::Saved);
    }
    const std::string plain = ReadBytes(Path("p.vft"));
    CBlinkvaleDoc opened(*app);
    // A plain file opens without any dialog.
    ASSERT_TRUE(opened.OnOpenDocument(Path("p.vft")));

    // Encryption is now on, but the document has no entered password, so the save must ask.
    app->theParam.iencrypt = 1;
    opened.SetModified(true);
    // Abort: the save is cancelled and the file keeps its plain bytes.
    prompt.passwords.push_back(std::nullopt);
    EXPECT_EQ(opened.OnFileSave(), SaveResult::Cancelled);
    EXPECT_EQ(ReadBytes(Path("p.vft")), plain);

    prompt.passwords.push_back("fresh");
    ASSERT_EQ(opened.OnFileSave(), SaveResult::Saved);
    // Both dialogs came without the warning, one per save attempt.
    EXPECT_EQ(prompt.passwordWarnings, (std::vector<bool>{false, false}));
    const std::string bytes = ReadBytes(Path("p.vft"));
    EXPECT_EQ(I32At(bytes, 12), 1);
    EXPECT_TRUE(Decode(bytes, "fresh").status.ok);
}

TEST_F(DocumentPassword, PasswordOutsideWindows1252IsRefusedAndAskedAgain) {
    app->theParam.iencrypt = 1;
    auto doc = MeasuredDocument();
    // The first answer is refused with a message, and the second is accepted.
    prompt.passwords = {"пароль", "café"};
    ASSERT_EQ(SaveAs(*doc, "c.vft"), SaveResult::Saved);
    EXPECT_TRUE(prompt.Showed(kMsgPasswordCharset, "Attention"));
    // Stored in the Windows code page, as files written on Windows are.
    const std::string bytes = ReadBytes(Path("c.vft"));
    // The file decodes when offered the code-page bytes of the accepted password, not its UTF-8
    // form.
    EXPECT_TRUE(Decode(bytes, "caf\xE9").status.ok);

    prompt.messages.clear();
    prompt.passwordWarnings.clear();
    CBlinkvaleDoc opened(*app);
    // The same two answers while opening: the refused one shows the message again, so two dialogs
    // in total.
    prompt.passwords = {"пароль", "café"};
    ASSERT_TRUE(opened.OnOpenDocument(Path("c.vft")));
    EXPECT_TRUE(prompt.Showed(kMsgPasswordCharset, "Attention"));
    EXPECT_EQ(prompt.passwordWarnings.size(), 2u);
}

}  // namespace
}  // namespace bv
