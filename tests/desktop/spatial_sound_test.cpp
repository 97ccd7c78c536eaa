// Sound in space through OpenAL Soft, measured at the ears: OpenAL's wave writer
// (ALSOFT_DRIVERS=wave, its file named in an alsoft.conf under XDG_CONFIG_HOME) records the mix,
// and the test reads what each channel got: near louder than far, a source on the right louder
// in the right ear, one behind a wall quieter.
#include "app/desktop/al_mixer.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace nl::test {
namespace {

struct Ears {
    double left = 0, right = 0;  // RMS
};

// The data of a RIFF WAVE file of float or 16-bit samples, as RMS per channel.
Ears readWave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Ears e;
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return e;
    int channels = 2, bits = 32;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size;
        std::memcpy(&size, &b[at + 4], 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            uint16_t ch, bps;
            std::memcpy(&ch, &b[at + 10], 2);
            std::memcpy(&bps, &b[at + 22], 2);
            channels = ch, bits = bps;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            const size_t bytes = std::min<size_t>(size, b.size() - at - 8);
            const char* d = &b[at + 8];
            const size_t frame = static_cast<size_t>(channels * bits / 8);
            const size_t frames = bytes / frame, skip = frames / 5;  // past the start's silence
            double sum[2] = {0, 0};
            for (size_t f = skip; f < frames; ++f)
                for (int c = 0; c < 2 && c < channels; ++c) {
                    double v;
                    if (bits == 32) {
                        float x;
                        std::memcpy(&x, d + f * frame + static_cast<size_t>(c) * 4, 4);
                        v = x;
                    } else {
                        int16_t x;
                        std::memcpy(&x, d + f * frame + static_cast<size_t>(c) * 2, 2);
                        v = x / 32768.0;
                    }
                    sum[c] += v * v;
                }
            const double n = static_cast<double>(std::max<size_t>(1, frames - skip));
            e.left = std::sqrt(sum[0] / n);
            e.right = std::sqrt(sum[1] / n);
            return e;
        }
        at += 8 + size + (size & 1);
    }
    return e;
}

class SpatialSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        wav_ = dir_->path + "/mix.wav";
        std::ofstream(dir_->path + "/alsoft.conf") << "[wave]\nfile=" << wav_ << "\n";
        // read by OpenAL Soft when it first opens a device, so before any test does
        setenv("XDG_CONFIG_HOME", dir_->path.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A tone heard from `where` by a listener at the origin looking along +z.
    static Ears hear(const VoicePlacement& where) {
        desktop::AlMixer m;
        std::string why;
        if (!m.open(&why)) return Ears{-1, -1};
        AudioClipInfo tone;
        tone.name = "tone";
        tone.length = 2;
        tone.synth.kind = "tone";
        tone.synth.frequency = 330;
        tone.synth.sustain = 1;
        tone.synth.gain = 0.5f;
        m.setListener(Vec3(0), Quat(1, 0, 0, 0));
        m.start(1, tone, 1, true, 0);
        m.place(1, where);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        m.close();
        return readWave(wav_);
    }
    static VoicePlacement at(const Vec3& p, int walls = 0) {
        VoicePlacement v;
        v.spatial = true;
        v.position = p;
        v.walls = walls;
        for (int w = 0; w < walls; ++w) v.wallGain *= kWallGain, v.wallHighs *= kWallHighs;
        return v;
    }
    static inline TempDir* dir_ = nullptr;
    static inline std::string wav_;
};

TEST_F(SpatialSound, LouderNearThanFarAndOnItsOwnSide) {
    const Ears near = hear(at({0, 0, 1})), far = hear(at({0, 0, 8})), right = hear(at({5, 0, 0})),
               walled = hear(at({0, 0, 1}, 1));
    if (near.left < 0) GTEST_SKIP() << "OpenAL Soft's wave writer did not open";
    ASSERT_GT(near.left + near.right, 0.01) << "nothing was recorded";
    const double n = near.left + near.right, f = far.left + far.right;
    // 1 m against 8 m: 1 / (1 + 7) by the roll-off
    EXPECT_NEAR(f / n, distanceGain(8), 0.05);
    EXPECT_GT(right.right, 4 * right.left) << "a source on the right is heard in the right ear";
    EXPECT_NEAR(near.left, near.right, 0.1 * n) << "one ahead is heard in both alike";
    EXPECT_LT(walled.left + walled.right, 0.6 * n) << "a wall between muffles it";
}

}  // namespace
}  // namespace nl::test
