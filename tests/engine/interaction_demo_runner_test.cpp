// The interaction demo through the real nl-run program, as a level author runs it:
//   ./nightlatch run content/scenes/interaction_demo.json --input content/scenarios/interaction-demo.txt
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace nl::test {
namespace {

// Arguments are ours (fixed words and temporary paths), never outside input.
std::string runDemo(uint64_t seed, int& code) {
    TempDir dir;
    const std::string content = NIGHTLATCH_CONTENT_DIR;
    const std::string cmd = std::string(NL_RUN_BINARY) + " run " + content + "/scenes/interaction_demo.json --input " +
                            content + "/scenarios/interaction-demo.txt --seed " + std::to_string(seed) + " >" +
                            dir.path + "/out 2>" + dir.path + "/err";
    const int status = std::system(cmd.c_str());
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir.path + "/out");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(InteractionDemo, LogsTheLockedDoorTheKeyTakenAndUsedAtTheDoor) {
    for (uint64_t seed : {1, 7}) {
        int code = -1;
        const std::string out = runDemo(seed, code);
        ASSERT_EQ(code, 0) << out;
        // In this order: the locked door, the note, examining, the key taken, its use, the door.
        const char* lines[] = {
            "] text: IT'S LOCKED\n",
            "] Hud/Objectives/O3 active=true",
            "] Hud/NotePage active=true",
            "] Player/View/Camera InteractionManager.examining=true\n",
            "] got MainDoorKey\n",
            "] text: YOU GOT<color=green> MAINDOOR KEY</color>\n",
            "] Player/View/Camera InteractionManager.HasMainKey=true\n",
            "] text: YOU CAN'T USE IT HERE\n",  // away from the door
            "] Here I am\n",                     // into the door's key zone
            "] levelclear\n",                    // the key used there
            "] MainDoor Door.lockState=Open\n",
            "] Canvas/LevelClearPanel active=true",
        };
        size_t at = 0;
        for (const char* line : lines) {
            const size_t found = out.find(line, at);
            EXPECT_NE(found, std::string::npos) << "seed " << seed << ": no '" << line << "' after offset " << at << "\n" << out;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(out.find("fault:"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace nl::test
