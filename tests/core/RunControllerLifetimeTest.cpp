// The controller outlives the documents it ran: a document closed after its run must never be
// touched again (at the latest when the stimulus window and its controller go away at exit).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "document/AppState.h"
#include "document/Document.h"
#include "platform/Prompt.h"
#include "platform/SystemInfo.h"
#include "testrun/VirtualRun.h"

namespace bv {
namespace {

TEST(RunControllerLifetime, ForgetsADocumentThatWasClosed) {
    SilentPrompt prompt;
    FixedSystemInfo system(std::string("user"), std::string("127.0.0.1"));
    AppState app(prompt, system, (std::filesystem::temp_directory_path() / "bv-lifetime-unused.ini").string());
    VirtualRig rig;
    {
        CBlinkvaleDoc doc(app);
        ASSERT_TRUE(doc.OnNewDocument(1e9));
        ASSERT_TRUE(rig.controller().StartRequest(doc));
        rig.Esc();
        EXPECT_EQ(rig.controller().document(), &doc);
    }
    EXPECT_EQ(rig.controller().document(), nullptr);
    // The rig (and its controller) is destroyed here, after the document: under the address
    // sanitizer any touch of the closed document fails this test.
}

// Closing a document window or ending the program during a run: the program tells the
// controller first, the run ends as with ESC, and nothing of the document is touched afterwards.
// Without the notice (a window torn down some other way) the next tick brings the window down
// without touching the document either. Under the address sanitizer any touch fails the test.
TEST(RunControllerLifetime, ADocumentClosedDuringItsRunEndsTheRun) {
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told before the document goes" : "document gone without notice");
        SilentPrompt prompt;
        FixedSystemInfo system(std::string("user"), std::string("127.0.0.1"));
        AppState app(prompt, system, (std::filesystem::temp_directory_path() / "bv-lifetime-unused.ini").string());
        VirtualRig rig;
        RunController& run = rig.controller();
        auto doc = std::make_unique<CBlinkvaleDoc>(app);
        ASSERT_TRUE(doc->OnNewDocument(1e9));
        ASSERT_TRUE(run.StartRequest(*doc));
        // A few flashes into the run.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.FireTimer().has_value());
        ASSERT_TRUE(rig.window().shown);
        ASSERT_TRUE(rig.window().painting);

        if (told) run.DocumentClosing(*doc);
        doc.reset();
        if (!told) {
            EXPECT_TRUE(rig.window().shown) << "nobody has noticed yet";
            rig.FireTimer();
        }
        EXPECT_EQ(run.state(), RunState::Idle);
        EXPECT_EQ(run.document(), nullptr);
        EXPECT_FALSE(rig.window().shown);
        EXPECT_FALSE(rig.window().painting);
        EXPECT_FALSE(rig.window().cursorHidden);
        EXPECT_FALSE(rig.NextTimer().has_value()) << "no timer left to tick";
        // Keys on the window that is gone do nothing.
        rig.Press();
        rig.Enter();
        rig.Esc();

        // The program goes on: another document runs.
        CBlinkvaleDoc next(app);
        ASSERT_TRUE(next.OnNewDocument(1e9));
        EXPECT_TRUE(run.StartRequest(next));
        EXPECT_TRUE(rig.window().shown);
        run.AbortRun();
        EXPECT_FALSE(rig.window().shown);
        run.DocumentClosing(next);
    }
}

}  // namespace
}  // namespace bv
