#pragma once
// The sound device in space: OpenAL Soft. Every voice is an OpenAL source at its object's
// place (game axes turned into OpenAL's: z flipped), heard through an inverse-distance roll-off
// clamped as `distanceGain` says, panned (HRTF where OpenAL Soft finds headphones) relative to
// the listener on the view, and, through each wall between, quieter and low-passed with an EFX
// filter. Clips are synthesised from the clip table as for the SDL mixer, the fallback when no
// OpenAL device opens.
#include "platform/audio.h"

#include <map>
#include <string>
#include <vector>

namespace nl::desktop {

class AlMixer : public Mixer {
public:
    AlMixer() = default;
    ~AlMixer() override;
    AlMixer(const AlMixer&) = delete;
    AlMixer& operator=(const AlMixer&) = delete;

    /// Opens the default device; false (with the reason in `error`) when there is none.
    bool open(std::string* error);
    void close();
    /// Makes every clip's buffer now, so nothing is synthesised during play.
    void prepare(const std::map<std::string, AudioClipInfo, std::less<>>& clips);
    /// The renderer OpenAL Soft chose ("HRTF" or "stereo"), for the log line.
    std::string output() const;

    void start(uint64_t voice, const AudioClipInfo& clip, float volume, bool loop, float offset) override;
    void setVolume(uint64_t voice, float volume) override;
    void stop(uint64_t voice) override;
    void setPaused(bool paused) override;
    void setMasterVolume(float volume) override;
    void setListener(const Vec3& position, const Quat& rotation) override;
    void place(uint64_t voice, const VoicePlacement& where) override;
    void update() override;

    int voices() const { return static_cast<int>(sources_.size()); }

private:
    unsigned bufferFor(const AudioClipInfo& clip);
    struct Source {
        unsigned id = 0;
        unsigned filter = 0;  // 0 without EFX
        bool loop = false;
    };
    void* device_ = nullptr;
    void* context_ = nullptr;
    bool efx_ = false;
    bool paused_ = false;
    int rate_ = 48000;
    std::map<std::string, unsigned, std::less<>> buffers_;
    std::map<uint64_t, Source> sources_;
};

}  // namespace nl::desktop
