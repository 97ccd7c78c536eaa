#include "platform/input.h"

#include <algorithm>

namespace nl {

void Input::beginFrame() {
    // A press lasts one frame: what was pressed last frame is released now.
    for (auto& b : pulse_) held_.erase(b);
    pulse_.clear();
    down_.clear();
    for (auto& k : keyPulse_) keysHeld_.erase(k);
    keyPulse_.clear();
    keysDown_.clear();
    look_ = Vec2(0);
    pointerDown_ = false;
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) { return t.phase == TouchPhase::Ended; }),
                   touches_.end());
    for (auto& t : touches_)
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) t.phase = TouchPhase::Stationary;
}

void Input::pressButton(std::string_view name) {
    // A button already held gets no pulse, or this press would end the longer hold at the next
    // beginFrame.
    if (!held_.count(name)) pulse_.emplace(name);
    down_.emplace(name);
    held_.emplace(name);
}

void Input::setButtonHeld(std::string_view name, bool held) {
    if (held) {
        if (!held_.count(name)) down_.emplace(name);
        held_.emplace(name);
        pulse_.erase(std::string(name));
    } else if (down_.count(name)) {
        // Let go in the frame it went down (a very short tap): held for this one frame, as a
        // press is, so what reads the held state sees the tap too.
        pulse_.emplace(name);
    } else {
        auto it = held_.find(name);
        if (it != held_.end()) held_.erase(it);
    }
}

void Input::pressKey(std::string_view name) {
    if (!keysHeld_.count(name)) keyPulse_.emplace(name);
    keysDown_.emplace(name);
    keysHeld_.emplace(name);
}

void Input::setKeyHeld(std::string_view name, bool held) {
    if (held) {
        if (!keysHeld_.count(name)) keysDown_.emplace(name);
        keysHeld_.emplace(name);
        keyPulse_.erase(std::string(name));
    } else if (keysDown_.count(name)) {
        keyPulse_.emplace(name);  // a very short tap: held for the frame it went down in
    } else {
        auto it = keysHeld_.find(name);
        if (it != keysHeld_.end()) keysHeld_.erase(it);
    }
}

void Input::setMove(Vec2 m) {
    // Each axis is limited by itself, so a diagonal of (1, 1) keeps its length of about 1.41.
    m.x = std::clamp(m.x, -1.0f, 1.0f);
    m.y = std::clamp(m.y, -1.0f, 1.0f);
    move_ = m;
}

void Input::setPointer(Vec2 position, bool held) {
    // Set only when the pointer goes from up to down, and not cleared by a release in the same
    // frame.
    if (held && !pointerHeld_) pointerDown_ = true;
    pointerHeld_ = held;
    pointer_ = position;
}

void Input::setTouch(const Touch& t) {
    for (auto& x : touches_)
        if (x.index == t.index) {
            x = t;
            return;
        }
    // Kept in index order: the game walks the list by position (the first is the pad's finger).
    auto at = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& x) { return x.index > t.index; });
    // With touches 0 and 2 in the list, a new 1 goes between them; the highest index so far goes
    // at the end.
    touches_.insert(at, t);
}

bool isButtonName(std::string_view name) {
    // Every button the game reads or a front end feeds: a new one goes here too.
    for (const char* n : {"Interact", "Submit2", "Run", "Zoom", "LeanLeft", "LeanRight", "Flashlight", "Fire", "Reload", "Brake"})
        if (name == n) return true;
    return false;
}

bool isKeyName(std::string_view name) {
    // Letters must be capitals: "W" is a key name, "w" is not.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) return true;
    for (const char* n : {"Space", "LeftShift", "RightShift", "LeftControl", "RightControl", "Tab", "Return", "Escape",
                          "UpArrow", "DownArrow", "LeftArrow", "RightArrow"})
        if (name == n) return true;
    return false;
}

}  // namespace nl
