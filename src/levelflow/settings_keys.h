#pragma once
// Every stored-settings key the game reads or writes, with its type and the value the logic
// sees before anything was written. This is the one table of keys: the menu and the level
// controller name keys only through these constants, never by a string of their own.
//
//   key                 type   default  written by                  read by
//   "LevelsCleared"     int    0        level clear (+1, up to 6)   main menu (level buttons)
//   "sound"             int    0        menu sound buttons          menu, level start, listener
//                                       (1: off, 0: on)
//   "QualitySettings"   int    0        menu quality buttons 1..3   level start (0: apply none)
//   "MB"                int    0        motion-blur toggle          main menu first frame
//   "vignette"          int    0        vignette toggle             main menu first frame
//   "Bloom"             int    0        bloom toggle                nobody
//   "AA"                int    0        anti-aliasing toggle        nobody
//   "AO"                int    0        ambient-occlusion toggle    nobody
//   "SSR"               int    0        reflections toggle          nobody
//   "firstTime"         int    absent   level start: 1, once        level start: existence only
//   "SliderValue"       float  0.0      level start (0.16 on the    level start, pause slider
//                                       first run); slider save
//   "finished"          int    0        rewarded video: 1; loop: 0  level loop every frame
//   "notfinished"       int    0        level loop: 0 only          level loop every frame
//   "adss_gameover"     int    0        level start: 0              nobody
//   "adss_pause"        int    0        level start: 0              nobody
//   "adss_clear"        int    0        level start: 0              nobody
//   "adss_rewardVideo"  int    0        level start: 0; watch-ad    nobody
//                                       button: 1
//
// Usage: `keys::get(settings, keys::LevelsCleared)`, `keys::set(settings, keys::sound, 1)`,
// `settings.hasKey(keys::firstTime.name)`.
#include "platform/settings.h"

#include <array>
#include <string_view>

namespace nl::keys {

/// An integer key and the value read before it was ever written.
struct IntKey {
    std::string_view name;
    int fallback = 0;
};

/// A float key and the value read before it was ever written.
struct FloatKey {
    std::string_view name;
    float fallback = 0.0f;
};

// ---- progress ----
/// Levels cleared, 0 to kMaxLevelsCleared; unlocks the main menu's level buttons.
inline constexpr IntKey LevelsCleared{"LevelsCleared", 0};
/// The highest value "LevelsCleared" reaches.
inline constexpr int kMaxLevelsCleared = 6;

// ---- sound and picture ----
/// 1: sound off (the audio listener is paused); any other value: sound on.
inline constexpr IntKey sound{"sound", 0};
/// Quality choice: 1 low, 2 medium, 3 high; 0 never chosen (a level applies nothing).
inline constexpr IntKey QualitySettings{"QualitySettings", 0};
/// Effect toggles: not 0 means on.
inline constexpr IntKey MB{"MB", 0};
inline constexpr IntKey vignette{"vignette", 0};
inline constexpr IntKey Bloom{"Bloom", 0};
inline constexpr IntKey AA{"AA", 0};
inline constexpr IntKey AO{"AO", 0};
inline constexpr IntKey SSR{"SSR", 0};

// ---- first run and the pause menu's slider ----
/// Present after the first level start of the installation; only its existence is read.
/// The value written is kFirstTimeWritten.
inline constexpr IntKey firstTime{"firstTime", 0};
inline constexpr int kFirstTimeWritten = 1;
/// The settings slider's value. Reads 0.0 until written; the first level start writes
/// kFirstRunSliderValue.
inline constexpr FloatKey SliderValue{"SliderValue", 0.0f};
inline constexpr float kFirstRunSliderValue = 0.16f;

// ---- rewarded-video hand-over ----
/// 1: a continue is pending (the video was watched to the end); the level loop clears it.
inline constexpr IntKey finished{"finished", 0};
/// 1: show the watch-ad notice once. The game only ever stores 0 here.
inline constexpr IntKey notfinished{"notfinished", 0};

// ---- ad markers, reset to 0 at every level start ----
inline constexpr IntKey adss_gameover{"adss_gameover", 0};
inline constexpr IntKey adss_pause{"adss_pause", 0};
inline constexpr IntKey adss_clear{"adss_clear", 0};
/// 1: the player asked for the rewarded video in this level run, whatever its outcome.
inline constexpr IntKey adss_rewardVideo{"adss_rewardVideo", 0};

/// Every integer key (tests and tools walk the table).
inline constexpr std::array kIntKeys{LevelsCleared, sound,       QualitySettings, MB,
                                     vignette,      Bloom,       AA,              AO,
                                     SSR,           firstTime,   finished,        notfinished,
                                     adss_gameover, adss_pause,  adss_clear,      adss_rewardVideo};
/// Every float key.
inline constexpr std::array kFloatKeys{SliderValue};
/// The keys a level start sets back to 0.
inline constexpr std::array kAdMarkerKeys{adss_gameover, adss_pause, adss_clear, adss_rewardVideo};

inline int get(const Settings& s, const IntKey& k) { return s.getInt(k.name, k.fallback); }
inline float get(const Settings& s, const FloatKey& k) { return s.getFloat(k.name, k.fallback); }
inline void set(Settings& s, const IntKey& k, int v) { s.setInt(k.name, v); }
inline void set(Settings& s, const FloatKey& k, float v) { s.setFloat(k.name, v); }
inline bool has(const Settings& s, const IntKey& k) { return s.hasKey(k.name); }
inline bool has(const Settings& s, const FloatKey& k) { return s.hasKey(k.name); }

}  // namespace nl::keys
