// The enemies demo through the real nl-run program: the soldier spots, chases and kills the
// player; in the second script the player shoots the officer dead.
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace nl::test {
namespace {

std::string runDemo(const std::string& script) {
    TempDir dir;
    const std::string content = NIGHTLATCH_CONTENT_DIR;
    // Arguments are ours (fixed words and a temporary path), never outside input.
    const std::string cmd = std::string(NL_RUN_BINARY) + " run " + content + "/scenes/enemies_demo.json --seed 1 --input " +
                            content + "/scenarios/" + script + " >" + dir.path + "/out 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(dir.path + "/out");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t at(const std::string& log, const std::string& line) { return log.find(line); }

TEST(EnemiesDemo, SoldierSpotsChasesAndKillsThePlayer) {
    const std::string log = runDemo("enemies-demo.txt");
    const size_t seen = at(log, "Soldier ShootingAI.detected=true");
    const size_t chase = at(log, "] condition 1");
    const size_t attack = at(log, "] condition 2");
    const size_t death = at(log, "] DIEEEEEEEEEEE");
    ASSERT_NE(death, std::string::npos) << log;
    EXPECT_LT(chase, attack);
    EXPECT_LT(attack, death);
    EXPECT_NE(seen, std::string::npos);
    EXPECT_NE(at(log, "Player PlayerHealth.Health=0"), std::string::npos);
    EXPECT_EQ(at(log, "fault:"), std::string::npos) << log;
}

TEST(EnemiesDemo, PlayerShootsTheOfficerDead) {
    const std::string log = runDemo("enemies-demo-police.txt");
    EXPECT_NE(at(log, "Officer PoliceAI.Health=30"), std::string::npos);
    EXPECT_NE(at(log, "gun: shot, 11 left"), std::string::npos) << log;
    EXPECT_NE(at(log, "Officer PoliceAI.Health=0"), std::string::npos) << log;
    EXPECT_NE(at(log, "Officer PoliceAI.dead=true"), std::string::npos);
    EXPECT_NE(at(log, "Player PlayerHealth.Health=100"), std::string::npos);
    EXPECT_EQ(at(log, "fault:"), std::string::npos) << log;
}

}  // namespace
}  // namespace nl::test
