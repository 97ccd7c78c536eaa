// The hiding demo through the real nl-run program: the player hides under the bed while the
// monster walks past, and comes out where he hid.
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace nl::test {
namespace {

TEST(Runner, HidingDemoHidesThePlayerWhileTheMonsterPasses) {
    TempDir dir;
    const std::string content = NIGHTLATCH_CONTENT_DIR;
    // Arguments are ours (fixed paths under content/ and a temporary folder).
    const std::string cmd = std::string(NL_RUN_BINARY) + " run " + content + "/scenes/hiding_demo.json --seconds 16 --input " +
                            content + "/scenarios/hiding-demo.txt >" + dir.path + "/out 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(dir.path + "/out");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string out = ss.str();
    auto at = [&](const std::string& s) { return out.find(s); };
    ASSERT_NE(at("Canvas/HideButton active=true"), std::string::npos) << out;
    ASSERT_NE(at("t=3.000] Player active=false"), std::string::npos) << out;
    EXPECT_NE(at("t=3.000] HidingBed/HideCamera active=true position=(0.00, 3.30, 0.00)"), std::string::npos) << out;
    // The monster stands by the bed at 7.5 s, and no search ever found the player.
    EXPECT_NE(at("t=7.500] Mechanic active=true position=(0.08, 0.00, -0.08)"), std::string::npos) << out;
    EXPECT_EQ(at("prowler: sees the player"), std::string::npos) << out;
    EXPECT_NE(at("t=14.100] Player active=true position=(-1.22, 0.98, 0.00)"), std::string::npos) << out;
    EXPECT_NE(at("Player MouseLook.horizontalAngle=150"), std::string::npos) << out;
    EXPECT_LT(at("t=3.000] Player active=false"), at("t=14.100] Player active=true"));
}

}  // namespace
}  // namespace nl::test
