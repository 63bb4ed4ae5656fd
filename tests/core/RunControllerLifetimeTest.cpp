// The controller outlives the documents it ran: a document closed after its run must never be
// touched again (at the latest when the stimulus window and its controller go away at exit).

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace bv
