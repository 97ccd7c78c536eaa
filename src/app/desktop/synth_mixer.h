#pragma once
// The sound device: an SDL2 audio device mixing voices of clips that are synthesised from the
// clip table's descriptions (the game ships no recordings).
#include "platform/audio.h"

#include <SDL.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nl::desktop {

/// One clip's samples, mono float at the device rate.
std::vector<float> synthesise(const AudioClipInfo& clip, int sampleRate);

class SynthMixer : public Mixer {
public:
    SynthMixer() = default;
    ~SynthMixer() override;
    /// Opens the default device; false (with the reason in `error`) when there is none.
    bool open(std::string* error);
    /// Synthesises every clip of the table now, so nothing is made during play.
    void prepare(const std::map<std::string, AudioClipInfo, std::less<>>& clips);

    void start(uint64_t voice, const AudioClipInfo& clip, float volume, bool loop, float offset) override;
    void setVolume(uint64_t voice, float volume) override;
    void stop(uint64_t voice) override;
    void setPaused(bool paused) override;
    void setMasterVolume(float volume) override;
    /// Without OpenAL, space by hand: the same roll-off and walls, panned by the side the
    /// source is on, the highs cut by a one-pole low-pass through walls.
    void setListener(const Vec3& position, const Quat& rotation) override;
    void place(uint64_t voice, const VoicePlacement& where) override;

    int voices() const;

private:
    struct Playing {
        const std::vector<float>* samples;
        double position;  // in samples
        float volume;
        float current;    // smoothed volume, no clicks on changes
        bool loop;
        float left = 1, right = 1;  // the placement's gain in each ear
        float lowK = 1, low = 0;    // the walls' low-pass: coefficient (1 open) and state
    };
    static void callback(void* self, Uint8* stream, int len);
    void mix(float* out, int frames);
    const std::vector<float>& samplesFor(const AudioClipInfo& clip);

    SDL_AudioDeviceID device_ = 0;
    int rate_ = 48000;
    int channels_ = 2;
    std::map<std::string, std::vector<float>, std::less<>> bank_;
    std::map<uint64_t, Playing> playing_;
    bool paused_ = false;
    float master_ = 1;
    Vec3 ear_{0};
    Quat facing_{1, 0, 0, 0};
};

}  // namespace nl::desktop
