// The recovery copy of a finished measurement: written without changing the document, readable
// by its owner alone, enciphered when encryption is on and a password is known, and read back
// into an unsaved measurement with the same flashes and answers.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "RunControllerTestSupport.h"
#include "document/DocumentFile.h"
#include "testrun/VirtualRun.h"

namespace bv {
namespace {

namespace fs = std::filesystem;
using testing_support::RunWorld;
using testing_support::ScriptedObserver;

class RecoveryCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bv-recovery-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        path = (fs::path(dir) / "unsaved.vft").string();
        ScriptedObserver observer;
        observer.answerFlash = [](int n) { return n % 3 != 0; };
        VirtualRun run(observer);
        ASSERT_TRUE(run.Run(*w.doc).completed);
        ASSERT_GT(w.doc->m_raw.nresps, 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The copy read back as the program reads it at the next start.
    std::unique_ptr<CBlinkvaleDoc> ReadBack() {
        auto doc = std::make_unique<CBlinkvaleDoc>(*w.app);
        EXPECT_TRUE(doc->OnOpenDocument(path));
        return doc;
    }

    RunWorld w;
    std::string dir, path;
};

void ExpectSameRecord(const CRawdata& a, const CRawdata& b) {
    ASSERT_EQ(a.nflashes, b.nflashes);
    ASSERT_EQ(a.nresps, b.nresps);
    for (int32_t i = 0; i < a.nflashes; ++i) {
        const FlashRecord& x = a.flashes[static_cast<size_t>(i)];
        const FlashRecord& y = b.flashes[static_cast<size_t>(i)];
        EXPECT_EQ(x.dtflash, y.dtflash) << i;
        EXPECT_EQ(x.ix, y.ix) << i;
        EXPECT_EQ(x.iy, y.iy) << i;
        EXPECT_EQ(x.ihit, y.ihit) << i;
    }
    for (int32_t i = 0; i < a.nresps; ++i) {
        EXPECT_EQ(a.responses[static_cast<size_t>(i)].dtresp, b.responses[static_cast<size_t>(i)].dtresp) << i;
        EXPECT_EQ(a.responses[static_cast<size_t>(i)].islot, b.responses[static_cast<size_t>(i)].islot) << i;
    }
    EXPECT_EQ(a.tmeasured, b.tmeasured);
}

TEST_F(RecoveryCopyTest, PlainCopyHoldsTheRunAndLeavesTheDocumentAlone) {
    CBlinkvaleDoc& doc = *w.doc;
    const bool modified = doc.IsModified();
    const int32_t imeassav = w.app->theParam.imeassav;
    const WriteResult written = doc.WriteRecoveryCopy(path);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(doc.IsModified(), modified);
    EXPECT_TRUE(doc.PathName().empty());
    EXPECT_EQ(doc.m_acceptsMeasurement, 1);
    EXPECT_EQ(w.app->theParam.imeassav, imeassav) << "a copy is no saved measurement";

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by the user alone";

    // Written again after a later run: replaced, not refused.
    ASSERT_TRUE(doc.WriteRecoveryCopy(path).ok);

    std::unique_ptr<CBlinkvaleDoc> back = ReadBack();
    ExpectSameRecord(doc.m_raw, back->m_raw);
    EXPECT_EQ(back->m_encrypted, 0);
    back->TakeAsRecovered();
    EXPECT_TRUE(back->PathName().empty()) << "Save asks for a name";
    EXPECT_TRUE(back->IsModified());
    EXPECT_TRUE(back->CanSave());
    EXPECT_EQ(back->m_noMeasurement, 0);
}

// Encryption on: the copy is enciphered under the session password when there is one, and
// plain (but readable by the user alone) when no password is known yet, as for a new document
// before its first save.
TEST_F(RecoveryCopyTest, EncipheredUnderTheSessionPassword) {
    w.app->theParam.iencrypt = 1;
    w.app->theParam.isesspwd = 1;
    w.app->sessionPassword = "alpha";
    ASSERT_TRUE(w.doc->WriteRecoveryCopy(path).ok);
    const ReadOutcome wrong = ReadDocumentFile(path, w.doc->m_param, [](int attempt) -> std::optional<std::string> {
        if (attempt == 0) return std::string("beta");
        return std::nullopt;
    });
    EXPECT_FALSE(wrong.status) << "opened without its password";
    std::unique_ptr<CBlinkvaleDoc> back = ReadBack();  // the session password opens it
    EXPECT_EQ(back->m_encrypted, 1);
    ExpectSameRecord(w.doc->m_raw, back->m_raw);

    w.app->sessionPassword.clear();
    w.app->theParam.isesspwd = 0;
    ASSERT_TRUE(w.doc->WriteRecoveryCopy(path).ok);
    const ReadOutcome plain = ReadDocumentFile(path, w.doc->m_param, [](int) { return std::optional<std::string>(); });
    ASSERT_TRUE(plain.status) << plain.status.message;
    EXPECT_EQ(plain.content.header.encryption, 0);
}

}  // namespace
}  // namespace bv
