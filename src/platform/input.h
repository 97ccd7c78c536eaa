#pragma once
// Input as the game reads it: virtual buttons ("Interact", "Submit2" and any a level names),
// keys, the move and look axes, the pointer and touches. The desktop front end or the runner's
// input script feeds it before each frame.
#include "platform/math.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

/// The virtual buttons the game reads and the keys a front end feeds, by name (for the input
/// script's checks).
bool isButtonName(std::string_view name);
bool isKeyName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int index = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0};  ///< screen pixels, origin top-left
};

class Input {
public:
    // ---- read by the game ----
    bool getButton(std::string_view name) const { return held_.count(name) > 0; }
    bool getButtonDown(std::string_view name) const { return down_.count(name) > 0; }
    bool getKey(std::string_view name) const { return keysHeld_.count(name) > 0; }
    bool getKeyDown(std::string_view name) const { return keysDown_.count(name) > 0; }
    /// x: right, y: forward; each -1..1.
    Vec2 moveAxis() const { return move_; }
    /// Degrees this frame; x: yaw (right positive), y: pitch (up positive).
    Vec2 lookDelta() const { return look_; }
    bool pointerDown() const { return pointerDown_; }
    bool pointerHeld() const { return pointerHeld_; }
    Vec2 pointerPosition() const { return pointer_; }
    const std::vector<Touch>& touches() const { return touches_; }
    /// Every button and key held now, and the keys down this frame (what a recording watches).
    const std::set<std::string, std::less<>>& buttonsHeld() const { return held_; }
    const std::set<std::string, std::less<>>& keysHeld() const { return keysHeld_; }
    const std::set<std::string, std::less<>>& keysDown() const { return keysDown_; }
    const std::set<std::string, std::less<>>& buttonsDown() const { return down_; }

    // ---- fed by the front end or the input script ----
    /// Ends the frame's edges (down-this-frame, look delta, ended touches).
    void beginFrame();
    void pressButton(std::string_view name);  ///< down this frame, released next frame
    void setButtonHeld(std::string_view name, bool held);
    void pressKey(std::string_view name);
    void setKeyHeld(std::string_view name, bool held);
    void setMove(Vec2 m);
    void addLook(Vec2 degrees) { look_ += degrees; }
    void setPointer(Vec2 position, bool held);
    void setTouch(const Touch& t);

private:
    std::set<std::string, std::less<>> held_, down_, pulse_, keysHeld_, keysDown_, keyPulse_;
    Vec2 move_{0}, look_{0}, pointer_{0};
    bool pointerDown_ = false, pointerHeld_ = false;
    std::vector<Touch> touches_;
};

}  // namespace nl
