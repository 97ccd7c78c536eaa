#pragma once
// The horror kit's first-person player. What goes where on a player:
//
//   "Player" (tag Player)
//     CharacterController, FirstPersonController, MouseLook(axis Horizontal), Stamina,
//     TextDisplay, CameraShake, WeaponsManager, Flashlight, Inventory, WeaponCrosshair
//     "View" (a child; the camera's parent)
//       MouseLook(axis Vertical), HeadBob, Leaning, ViewZoom
//       "Camera" (tag MainCamera): Camera, ExamineRotation
//
//   FirstPersonController  moves the character capsule from Input::moveAxis() at walk speed,
//                          or at run speed while "Run" is held and stamina lasts; enabled flag.
//   MouseLook              Horizontal: turns its object by yaw (horizontalAngle, degrees);
//                          Vertical: tips its object by pitch (verticalAngle, degrees); both
//                          read Input::lookDelta(); both angles writable; enabled flag. It
//                          holds still at time scale 0 and while an examined item turns.
//   ViewZoom               zooms the camera while "Zoom" is held; "ZoomOut" returns to the
//                          normal view and switches zooming off until it is enabled again.
//   HeadBob, Leaning       switches (enabled flags) with the small view motions they drive.
//   Stamina                drains while running, refills otherwise; the busy flag holds it.
//   WeaponCrosshair        the crosshair object and the hide-cursor flag.
//   WeaponsManager         has gun, current gun, melee weapon, put away what is held.
//   Flashlight             "HasFlashlight" gives it to the player; "Flashlight" toggles it.
//   PauseManager           the class-wide paused flag (PauseManager::paused(world)).
//   TextDisplay            "ShowTextInfo": shows a text for a few seconds; a newer one
//                          replaces it at once, except that a second sender's text in the
//                          same frame waits its turn (TextDisplay::Sender names the sender).
//   CameraShake            a strength; its view jitters round its rest position.
//   ExamineRotation        turns the examined item by the look input while on.
//   DeadBody               on the dead-body template; DeadBody::spawn copies it at a place.
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace nl {

class Stamina;

/// Brings a body back that has fallen off the world: it remembers where the body last stood on
/// the ground and, once the body has been in the air for a while and far below that, names
/// the place to put it back. No level needs to say where its world ends.
class FallGuard {
public:
    /// How far below its last safe ground a falling body counts as lost, in metres.
    static constexpr float kDrop = 25;
    /// Seconds of game time in the air before it may count as lost.
    static constexpr float kAirSeconds = 1.5f;

    /// Once a frame, with the body's place and whether it stands on the ground. Returns the
    /// safe ground to put it back on when it has fallen off the world (and forgets its fall).
    std::optional<Vec3> update(double time, const Vec3& position, bool grounded);
    void forget() {
        samples_.clear();
        airSince_ = -1;
    }

private:
    std::deque<std::pair<double, Vec3>> samples_;  // grounded places, every half second, newest last
    double airSince_ = -1;
};

class FirstPersonController : public Behaviour {
    NL_BINDING(FirstPersonController)
public:
    float walkSpeed = 2.0f;     ///< m/s [0, 50]
    float runSpeed = 4.0f;      ///< m/s [0, 50], while "Run" is held
    float gravity = 9.81f;      ///< m/s^2 downwards while airborne
    bool canRun = true;

    /// Moves the capsule; off the edge of the world, puts it back on its last safe ground
    /// (FallGuard).
    void Update() override;
    /// Speed of the last frame's move, m/s, horizontal.
    float currentSpeed() const { return speed_; }
    bool running() const { return running_; }

private:
    float fall_ = 0;
    float speed_ = 0;
    bool running_ = false;
    FallGuard fallGuard_;
};

class MouseLook : public Behaviour {
    NL_BINDING(MouseLook)
public:
    enum class Axis : int { Horizontal = 0, Vertical = 1 };
    Axis axis = Axis::Horizontal;
    float sensitivity = 1.0f;       ///< multiplies Input::lookDelta() (degrees)
    float horizontalAngle = 0;      ///< degrees of yaw, Horizontal axis; writable
    float verticalAngle = 0;        ///< degrees of pitch (up positive), Vertical axis; writable
    float minimumVertical = -80;    ///< degrees
    float maximumVertical = 80;     ///< degrees

    void Awake() override;
    void Update() override;
    /// Applies the angles to the transform (also done each frame while enabled).
    void apply();
};

class ViewZoom : public Behaviour {
    NL_BINDING(ViewZoom)
public:
    float normalFov = 60;     ///< degrees
    float zoomFov = 30;       ///< degrees while zoomed
    float zoomSpeed = 8;      ///< approach rate per second
    float fov = 60;           ///< runtime: the camera's field of view

    void Update() override;
    /// "ZoomOut": back to the normal view at once; zooming stays off until enabled again.
    void ZoomOut();

private:
    void applyFov();
};

class HeadBob : public Behaviour {
    NL_BINDING(HeadBob)
public:
    float amount = 0.05f;     ///< world units of bob at walk speed
    float frequency = 1.8f;   ///< bobs a second at walk speed

    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    Vec3 rest_{0};  // the offset applied last
    float phase_ = 0;
};

class Leaning : public Behaviour {
    NL_BINDING(Leaning)
public:
    float angle = 15;         ///< degrees of roll at full lean
    float offset = 0.3f;      ///< world units sideways at full lean
    float speed = 6;          ///< approach rate per second
    float lean = 0;           ///< runtime: -1 left .. 1 right

    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    Vec3 rest_{0};  // the offset applied last
};

class Stamina : public Behaviour {
    NL_BINDING(Stamina)
public:
    float maxStamina = 100;
    float stamina = 100;
    float drainPerSecond = 15;
    float refillPerSecond = 10;
    /// Held by the examine view: the stamina neither drains nor refills while busy.
    bool isBusy = false;

    void Update() override;
    bool canRun() const { return !isBusy && stamina > 0; }
    void setBusy(bool b) { isBusy = b; }
};

class WeaponCrosshair : public Behaviour {
    NL_BINDING(WeaponCrosshair)
public:
    Ref<SceneObject> crosshair;
    /// Set by the game-over screens: the cursor is shown and free, the crosshair hidden.
    bool hideCursor = false;

    void Update() override;
};

class WeaponsManager : public Behaviour {
    NL_BINDING(WeaponsManager)
public:
    bool hasGun = false;
    Ref<SceneObject> currentGun;     ///< the gun object in the hand
    Ref<SceneObject> melee;          ///< the melee weapon object, if any
    Ref<SceneObject> flashlight;     ///< the flashlight object in the hand, if any
    bool gunOut = false, meleeOut = false;
    /// The on-screen buttons that only a gun makes sense of (fire, reload): they start hidden in
    /// the level's screen and are shown from the moment the player has a gun.
    std::vector<Ref<SceneObject>> gunButtons;

    /// A level that starts the player with a gun shows its gun buttons at once.
    void Start() override;
    /// The player has the gun `gun` and it becomes the current gun; the gun buttons show.
    void GiveGun(Ref<SceneObject> gun);
    /// Puts away what is held: the gun, else the melee weapon, else the flashlight.
    void PutAway();
    /// "SwitchGun": takes the gun out or puts it away.
    void SwitchGun();

private:
    void showGunButtons();
};

class Flashlight : public Behaviour {
    NL_BINDING(Flashlight)
public:
    bool hasFlashlight = false;
    bool isOn = false;
    Ref<SceneObject> lightObject;   ///< the beam, switched with the flashlight

    /// The "Flashlight" button: on and off; before the player has one, the player's text
    /// display says kNoFlashlightText.
    void Update() override;
    static constexpr const char* kNoFlashlightText = "YOU HAVE NO FLASHLIGHT YET";
    /// "HasFlashlight": the player owns it from now on.
    void HasFlashlight();
    void SwitchOn();
    void SwitchOff();
    void Toggle();
};

class PauseManager : public Behaviour {
    NL_BINDING(PauseManager)
public:
    /// The class-wide paused flag: one per world, shared by every reader.
    static bool& paused(World& w);
    void Pause();
    void Unpause();
};

class TextDisplay : public Behaviour {
    NL_BINDING(TextDisplay)
public:
    Ref<Text> label;            ///< the label the text goes to; optional
    float showSeconds = 3.0f;   ///< seconds of real time a text stays [0.1, 60]

    void Update() override;
    /// "ShowTextInfo": shows `text` now; whatever was on screen goes. In the frame a text
    /// came up, a text of the same sender still replaces it (one step correcting itself), but
    /// another sender's text is queued and shown when the first has had its time, so that
    /// neither goes unread; a text that comes within kMinReadSeconds of the last (from
    /// another sender, or from nobody in particular) waits until the last has had them. A
    /// text stays `showSeconds`, or longer when it is long (1 s and 0.04 s a letter).
    static constexpr float kMinReadSeconds = 1.2f;
    void ShowTextInfo(std::string text);
    /// Takes `text` off the screen if it is the one shown (a notice that no longer holds);
    /// the next queued text, if any, comes up in its place.
    void withdraw(const std::string& text);
    bool visible() const { return visible_; }
    const std::string& current() const { return current_; }
    /// Texts sent to it so far (shown or queued).
    int received() const { return received_; }
    /// Texts waiting their turn, oldest first.
    const std::vector<std::string>& queued() const { return queue_; }

    /// While one lives, texts sent to any display of its world count as from `who` (a
    /// behaviour that sends its messages by name marks itself so); without one, from nobody
    /// in particular (cutscenes, triggers, level events).
    class Sender {
    public:
        Sender(World& w, const void* who);
        ~Sender();
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;

    private:
        World& w_;
        const void* before_;
    };

private:
    void show(std::string text, const void* sender);
    std::string current_;
    float left_ = 0;
    bool visible_ = false;
    int64_t shownFrame_ = -1;
    double shownAt_ = 0;  // unscaled time the current text came up
    const void* shownSender_ = nullptr;
    std::vector<std::string> queue_;
    int received_ = 0;
};

class CameraShake : public Behaviour {
    NL_BINDING(CameraShake)
public:
    float strength = 0;          ///< world units of jitter; 0 stands still
    Ref<SceneObject> view;       ///< the object that shakes; empty: the "MainCamera" below
    float frequency = 30;        ///< new offsets a second

    void Start() override;
    void LateUpdate() override;
    void setStrength(float s) { strength = s; }

private:
    Transform* target();
    Transform* shaken_ = nullptr;
    Vec3 rest_{0};
    bool resting_ = true;
    float clock_ = 0;
    uint32_t seed_ = 0x9e3779b9u;
};

class ExamineRotation : public Behaviour {
    NL_BINDING(ExamineRotation)
public:
    float speed = 2.0f;          ///< item degrees per look degree

    void Update() override;
    /// Disabling it ends the turning, as end() does.
    void OnDisable() override;
    /// Switches it on and starts turning `item` by the look input; the view's mouse-look
    /// holds still meanwhile.
    void begin(Transform& item);
    /// Stops and puts the item's rotation back as it was when examining began.
    void end();
    bool active() const { return item_ != nullptr; }

private:
    Transform* item_ = nullptr;
    Ref<SceneObject> itemRef_;
    Quat start_{1, 0, 0, 0};
};

class DeadBody : public Behaviour {
    NL_BINDING(DeadBody)
public:
    float fallSeconds = 0.8f;    ///< seconds of game time it takes to fall over
    float fallAngle = 80;        ///< degrees it tips back
    /// Turned at creation to the heading of the view that was live ("MainCamera"), so the dead
    /// body's own camera goes on looking where the player last looked (a kill's look-at).
    bool followView = false;

    void Awake() override;
    void Start() override;
    /// A copy of `body` (the template, active or not) at a place, switched on.
    static SceneObject* spawn(World& w, const SceneObject& body, const Vec3& position, const Quat& rotation);

private:
    Routine Fall();
};

}  // namespace nl
