/*
 * Drives the first-person player: movement, look, view effects, stamina, carried tools, on-screen
 * texts and the falling body after death. Most types are behaviours that work frame by frame and
 * find one another through component lookups: the controller asks Stamina whether running is
 * allowed, Stamina reads back whether the player runs, and HeadBob follows the controller's speed.
 * What separate objects must agree on, namely the pause flag, the number of items being turned and
 * the current text sender, is kept once per world. Behaviours that shift the view remember their
 * offset or its resting place, so they can take the shift back.
 */
#include "platform/player.h"

#include "kits/kit_common.h"
#include "platform/rendering.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace nl {

namespace {
struct PauseShared {
    bool paused = false;
};
// While an item turns in the hand, the look input turns the item, not the view.
struct ExamineShared {
    // A count and not a flag, so with two items turning at once the view stays still until both
    // have ended.
    int turning = 0;
};
}  // namespace

// ---------------------------------------------------------------- FirstPersonController

NL_REGISTER(FirstPersonController, Behaviour)

void FirstPersonController::bind(Binder<FirstPersonController>& b) {
    b.field("walkSpeed", &FirstPersonController::walkSpeed).unit("m/s").range(0, 50);
    b.field("runSpeed", &FirstPersonController::runSpeed).unit("m/s").range(0, 50);
    b.field("gravity", &FirstPersonController::gravity).unit("m/s^2").range(0, 100);
    b.field("canRun", &FirstPersonController::canRun);
}

void FirstPersonController::Update() {
    auto* cc = getComponent<CharacterController>();
    if (!cc) return;
    float dt = world().deltaTime();
    const Input& in = world().input();
    Vec2 axis = in.moveAxis();
    // Keys for forward and right together give (1, 1), of length 1.41, which would make diagonal
    // walking faster. Shorter input, such as a half-pushed stick, is left as it is and walks
    // slower.
    if (glm::length(axis) > 1.0f) axis = glm::normalize(axis);
    auto* stamina = getComponent<Stamina>();
    // Running takes the button and real movement, and Stamina's consent if there is such a
    // component. Stamina reads the result through running() to choose between draining and
    // refilling.
    running_ = canRun && in.getButton("Run") && glm::length(axis) > 0.01f && (!stamina || stamina->canRun());
    float speed = running_ ? runSpeed : walkSpeed;
    Vec3 fwd = transform().forward();
    Vec3 right = transform().right();
    // Flattened, so that looking up or down neither slows the walk nor lifts the player.
    fwd.y = right.y = 0;
    // A direction pointing straight up or down is almost nothing once flattened, and normalising a
    // zero vector gives NaN.
    if (glm::length(fwd) > 1e-4f) fwd = glm::normalize(fwd);
    if (glm::length(right) > 1e-4f) right = glm::normalize(right);
    Vec3 motion = (right * axis.x + fwd * axis.y) * speed * dt;
    // fall_ is the downward speed. With gravity 10 and frames of 0.02 s it is 0.2 on the ground,
    // then 0.4 and 0.6 in the air; on landing it drops back to 0.2.
    fall_ = cc->isGrounded() ? gravity * dt : fall_ + gravity * dt;  // keeps it pressed to the ground
    motion.y = -fall_ * dt;
    cc->move(motion);
    // Taken from the motion asked for, not from the distance covered, so walking against a wall
    // still counts as moving for HeadBob.
    speed_ = dt > 0 ? glm::length(Vec2{motion.x, motion.z}) / dt : 0;
    // In a stopped frame no time passes, so the fall guard gets no sample.
    if (dt <= 0) return;
    // Read after the move, so the guard sees this frame's position and ground contact together. It
    // returns a place only when it judges the player lost, and nothing otherwise.
    if (auto safe = fallGuard_.update(world().time(), transform().position(), cc->isGrounded())) {
        transform().setPosition(*safe + Vec3(0, 0.1f, 0));
        // Without this the player would arrive with the speed gathered in the fall.
        fall_ = 0;
        world().log("player: fell off the world, back on safe ground at" + std::string(" ") +
                    std::to_string(safe->x) + " " + std::to_string(safe->y) + " " + std::to_string(safe->z));
    }
}

// ---------------------------------------------------------------- MouseLook

NL_REGISTER(MouseLook, Behaviour)

void MouseLook::bind(Binder<MouseLook>& b) {
    b.enumField("axis", &MouseLook::axis, {"Horizontal", "Vertical"});
    b.field("sensitivity", &MouseLook::sensitivity).range(0, 100);
    b.field("horizontalAngle", &MouseLook::horizontalAngle).unit("degrees");
    b.field("verticalAngle", &MouseLook::verticalAngle).unit("degrees, up positive");
    b.field("minimumVertical", &MouseLook::minimumVertical).unit("degrees").range(-90, 90);
    b.field("maximumVertical", &MouseLook::maximumVertical).unit("degrees").range(-90, 90);
}

void MouseLook::Awake() {
    // Start from the orientation the level gave the object.
    Vec3 e = transform().localEulerAngles();
    // Euler angles may come back as 0 to 360: an object tipped up by 10 degrees reads x = 350,
    // which deltaAngle turns into -10 and the minus sign into a verticalAngle of 10.
    if (axis == Axis::Horizontal) horizontalAngle = e.y;
    else verticalAngle = -math::deltaAngle(0, e.x);
}

void MouseLook::Update() {
    // A stopped game does not look round; an examined item takes the look input.
    if (world().timeScale() == 0 || world().classState<ExamineShared>().turning > 0) {
        // The stored angle is still written, so nothing else can turn this axis while input is
        // ignored.
        apply();
        return;
    }
    Vec2 d = world().input().lookDelta() * sensitivity;
    // Horizontal turning has no limit. The vertical angle is clamped, and std::clamp needs
    // minimumVertical to be no greater than maximumVertical; bind checks the range of each one
    // separately.
    if (axis == Axis::Horizontal) horizontalAngle += d.x;
    else verticalAngle = std::clamp(verticalAngle + d.y, minimumVertical, maximumVertical);
    apply();
}

void MouseLook::apply() {
    // Only one angle is replaced and the others are written back as read, so a second MouseLook or
    // the roll from Leaning can share the object.
    Vec3 e = transform().localEulerAngles();
    if (axis == Axis::Horizontal) e.y = horizontalAngle;
    else e.x = -verticalAngle;  // Euler x tips the forward down; looking up is negative x
    transform().setLocalEulerAngles(e);
}

// ---------------------------------------------------------------- ViewZoom

NL_REGISTER(ViewZoom, Behaviour)

void ViewZoom::bind(Binder<ViewZoom>& b) {
    b.field("normalFov", &ViewZoom::normalFov).unit("degrees").range(1, 179);
    b.field("zoomFov", &ViewZoom::zoomFov).unit("degrees").range(1, 179);
    b.field("zoomSpeed", &ViewZoom::zoomSpeed).unit("per second").range(0, 100);
    b.method("ZoomOut", &ViewZoom::ZoomOut);
}

void ViewZoom::Update() {
    float want = world().input().getButton("Zoom") ? zoomFov : normalFov;
    // Closes a share of the remaining gap each frame: from 60 toward 30, with speed 8 and a frame
    // of 0.02 s, it covers 16 percent and gives 55.2. Unscaled time lets the zoom move while the
    // game is stopped.
    fov = math::lerp(fov, want, zoomSpeed * world().unscaledDeltaTime());
    applyFov();
}

// Jumps to the normal view and switches the behaviour off, so a Zoom button still held cannot pull
// the view back in. Something else has to enable it again.
void ViewZoom::ZoomOut() {
    fov = normalFov;
    applyFov();
    setEnabled(false);
}

void ViewZoom::applyFov() {
    Camera* cam = object().getComponentInChildren<Camera>(true);
    if (cam) cam->fieldOfView = fov;
}

// ---------------------------------------------------------------- HeadBob, Leaning

NL_REGISTER(HeadBob, Behaviour)

void HeadBob::bind(Binder<HeadBob>& b) {
    b.field("amount", &HeadBob::amount).unit("world units").range(0, 1);
    b.field("frequency", &HeadBob::frequency).unit("bobs per second").range(0, 10);
}

// Head bob and leaning may share the view object: each moves it by the change of its own
// offset, so neither undoes the other.
void HeadBob::Awake() { rest_ = Vec3{0}; }

void HeadBob::Update() {
    float speed = 0;
    if (auto* fpc = object().getComponentInParent<FirstPersonController>()) speed = fpc->currentSpeed();
    // At 2 m/s the bob runs at exactly `frequency` cycles per second, and at 4 m/s at twice that.
    // Below 0.1 m/s the phase returns to zero, and the offset with it.
    if (speed > 0.1f) phase_ += world().deltaTime() * frequency * 2 * math::kPi * (speed / 2.0f);
    else phase_ = 0;
    Vec3 offset{0, std::sin(phase_) * amount, 0};
    transform().setLocalPosition(transform().localPosition() - rest_ + offset);
    rest_ = offset;  // the offset now applied
}

// Takes out the offset still applied, or the view would stay at that height. Clearing rest_ keeps
// the next Update from subtracting it a second time.
void HeadBob::OnDisable() {
    transform().setLocalPosition(transform().localPosition() - rest_);
    rest_ = Vec3{0};
    phase_ = 0;
}

NL_REGISTER(Leaning, Behaviour)

void Leaning::bind(Binder<Leaning>& b) {
    b.field("angle", &Leaning::angle).unit("degrees").range(0, 60);
    b.field("offset", &Leaning::offset).unit("world units").range(0, 2);
    b.field("speed", &Leaning::speed).unit("per second").range(0, 100);
}

void Leaning::Awake() { rest_ = Vec3{0}; }

void Leaning::Update() {
    const Input& in = world().input();
    // Both buttons together cancel out to zero.
    float want = (in.getButton("LeanRight") ? 1.0f : 0.0f) - (in.getButton("LeanLeft") ? 1.0f : 0.0f);
    lean = math::lerp(lean, want, speed * world().deltaTime());
    // The shift and the roll both follow `lean`, so they move together: with offset 0.3 and angle
    // 15, a full lean to the right gives x = 0.3 and z = -15.
    Vec3 side{lean * offset, 0, 0};
    transform().setLocalPosition(transform().localPosition() - rest_ + side);
    rest_ = side;  // the offset now applied
    Vec3 e = transform().localEulerAngles();
    // Set outright and not as a change, unlike the position: the roll of this object belongs to
    // Leaning.
    e.z = -lean * angle;
    transform().setLocalEulerAngles(e);
}

void Leaning::OnDisable() {
    lean = 0;
    transform().setLocalPosition(transform().localPosition() - rest_);
    rest_ = Vec3{0};
    Vec3 e = transform().localEulerAngles();
    e.z = 0;
    transform().setLocalEulerAngles(e);
}

// ---------------------------------------------------------------- Stamina

NL_REGISTER(Stamina, Behaviour)

void Stamina::bind(Binder<Stamina>& b) {
    b.field("maxStamina", &Stamina::maxStamina).range(0, 1e6f);
    b.field("stamina", &Stamina::stamina).range(0, 1e6f);
    b.field("drainPerSecond", &Stamina::drainPerSecond).unit("per second").range(0, 1e6f);
    b.field("refillPerSecond", &Stamina::refillPerSecond).unit("per second").range(0, 1e6f);
    b.field("isBusy", &Stamina::isBusy);
}

void Stamina::Update() {
    // Busy freezes the value: it neither drains nor refills.
    if (isBusy) return;
    float dt = world().deltaTime();
    auto* fpc = getComponent<FirstPersonController>();
    // Needs the controller on the same object; without one the value only refills. Walking refills
    // it just as standing does, and the result stays between 0 and maxStamina.
    if (fpc && fpc->running()) stamina = std::max(0.0f, stamina - drainPerSecond * dt);
    else stamina = std::min(maxStamina, stamina + refillPerSecond * dt);
}

// ---------------------------------------------------------------- WeaponCrosshair

NL_REGISTER(WeaponCrosshair, Behaviour)

void WeaponCrosshair::bind(Binder<WeaponCrosshair>& b) {
    b.field("crosshair", &WeaponCrosshair::crosshair);
    b.field("hideCursor", &WeaponCrosshair::hideCursor);
}

void WeaponCrosshair::Update() {
    // While the flag is set this repeats each frame and overrules anything else that locks the
    // pointer. Clearing the flag only stops that: neither the lock nor the crosshair comes back
    // from here.
    if (!hideCursor) return;
    // Once set, the screens own the pointer: cursor shown and free, crosshair away.
    Screen& s = world().service<Screen>();
    s.setCursorVisible(true);
    s.setCursorLocked(false);
    if (crosshair && crosshair->activeSelf()) crosshair->setActive(false);
}

// ---------------------------------------------------------------- WeaponsManager

NL_REGISTER(WeaponsManager, Behaviour)

void WeaponsManager::bind(Binder<WeaponsManager>& b) {
    b.field("hasGun", &WeaponsManager::hasGun);
    b.field("currentGun", &WeaponsManager::currentGun);
    b.field("melee", &WeaponsManager::melee);
    b.field("flashlight", &WeaponsManager::flashlight);
    b.field("gunButtons", &WeaponsManager::gunButtons).unit("shown once the player has a gun");
    b.method("GiveGun", &WeaponsManager::GiveGun);
    b.method("PutAway", &WeaponsManager::PutAway);
    b.method("SwitchGun", &WeaponsManager::SwitchGun);
}

// A level may start the player with a gun, in which case GiveGun is not needed to show the
// buttons.
void WeaponsManager::Start() {
    if (hasGun) showGunButtons();
}

// Giving a gun does not draw it: gunOut is unchanged, and SwitchGun is what brings the object out.
void WeaponsManager::GiveGun(Ref<SceneObject> gun) {
    hasGun = true;
    currentGun = gun;
    showGunButtons();
}

void WeaponsManager::showGunButtons() {
    for (auto& b : gunButtons)
        if (b) b->setActive(true);
}

// Puts away one thing per call, in a fixed order: gun, melee weapon, the Flashlight component's
// light, then the flashlight object. With both gun and light out it takes two calls.
void WeaponsManager::PutAway() {
    if (gunOut) {
        gunOut = false;
        if (currentGun) currentGun->setActive(false);
    } else if (meleeOut) {
        meleeOut = false;
        if (melee) melee->setActive(false);
    } else if (auto* f = getComponent<Flashlight>(); f && f->isOn) {
        f->SwitchOff();
    } else if (flashlight && flashlight->activeSelf()) {
        flashlight->setActive(false);
    }
}

void WeaponsManager::SwitchGun() {
    if (!hasGun) return;
    gunOut = !gunOut;
    if (currentGun) currentGun->setActive(gunOut);
}

// ---------------------------------------------------------------- Flashlight

NL_REGISTER(Flashlight, Behaviour)

void Flashlight::bind(Binder<Flashlight>& b) {
    b.field("hasFlashlight", &Flashlight::hasFlashlight);
    b.field("isOn", &Flashlight::isOn);
    b.field("lightObject", &Flashlight::lightObject);
    b.method("HasFlashlight", &Flashlight::HasFlashlight);
    b.method("SwitchOn", &Flashlight::SwitchOn);
    b.method("SwitchOff", &Flashlight::SwitchOff);
    b.method("Toggle", &Flashlight::Toggle);
}

void Flashlight::Update() {
    if (!world().input().getButtonDown("Flashlight")) return;
    if (!hasFlashlight && world().timeScale() > 0) {
        // a press that cannot light anything says why, rather than nothing
        TextDisplay::Sender from(world(), this);
        object().sendMessage("ShowTextInfo", Arg{std::string(kNoFlashlightText)});
        return;
    }
    // Without a flashlight this is reached only while time is stopped, and SwitchOn then refuses.
    Toggle();
}

void Flashlight::HasFlashlight() { hasFlashlight = true; }

void Flashlight::SwitchOn() {
    if (!hasFlashlight) return;
    isOn = true;
    if (lightObject) lightObject->setActive(true);
}

// Unlike SwitchOn it does not ask for a flashlight, so a light that is on can be put out in any
// case.
void Flashlight::SwitchOff() {
    isOn = false;
    if (lightObject) lightObject->setActive(false);
}

void Flashlight::Toggle() {
    if (isOn) SwitchOff();
    else SwitchOn();
}

// ---------------------------------------------------------------- PauseManager

NL_REGISTER(PauseManager, Behaviour)

void PauseManager::bind(Binder<PauseManager>& b) {
    b.method("Pause", &PauseManager::Pause);
    b.method("Unpause", &PauseManager::Unpause);
}

bool& PauseManager::paused(World& w) { return w.classState<PauseShared>().paused; }
void PauseManager::Pause() { paused(world()) = true; }
void PauseManager::Unpause() { paused(world()) = false; }

// ---------------------------------------------------------------- TextDisplay

NL_REGISTER(TextDisplay, Behaviour)

void TextDisplay::bind(Binder<TextDisplay>& b) {
    b.field("label", &TextDisplay::label);
    b.field("showSeconds", &TextDisplay::showSeconds).unit("s of real time").range(0.1f, 60);
    b.method("ShowTextInfo", &TextDisplay::ShowTextInfo);
}

namespace {
struct TextSenderShared {
    // Only an identity to compare; it is never dereferenced.
    const void* sender = nullptr;
};
// With four texts waiting, a further one is not shown, though it is still logged and counted.
constexpr size_t kMaxQueuedTexts = 4;

// Seconds a text stays by its length: a long line needs longer to read than a short one.
float readingSeconds(const std::string& text) {
    // Bytes between '<' and '>' are markup and not read: "<b>Locked</b>" counts 6 letters and
    // gives 1.24 s. Callers take the larger of this and showSeconds.
    size_t letters = 0;
    bool tag = false;
    for (char c : text) {
        if (c == '<') tag = true;
        else if (c == '>') tag = false;
        else if (!tag) ++letters;
    }
    return 1.0f + 0.04f * static_cast<float>(letters);
}
}  // namespace

// Lives for a scope and keeps the former sender, which the destructor puts back. Nested scopes
// therefore unwind correctly as long as they end in reverse order, as local variables do.
TextDisplay::Sender::Sender(World& w, const void* who) : w_(w), before_(w.classState<TextSenderShared>().sender) {
    w.classState<TextSenderShared>().sender = who;
}
TextDisplay::Sender::~Sender() { w_.classState<TextSenderShared>().sender = before_; }

void TextDisplay::ShowTextInfo(std::string text) {
    // Logged too, so the headless runner and scenario checks see what the player is told.
    world().log("text: " + text);
    // Counts each call, also for texts that end up waiting, dropped or empty;
    // Inventory::UseSelected relies on the number rising.
    ++received_;
    const void* sender = world().classState<TextSenderShared>().sender;
    if (visible_ && !current_.empty() && !text.empty()) {  // (an empty text clears at once)
        if (text == current_) {  // the same again: it stays up
            // The remaining time is only ever lengthened: a repeat cannot cut short a text that
            // still has longer to go.
            left_ = std::max(left_, std::max(showSeconds, readingSeconds(text)));
            return;
        }
        const bool sameFrame = shownFrame_ == world().frameCount();
        const float shownFor = static_cast<float>(world().unscaledTime() - shownAt_);
        // A known sender may replace its own text at any time. With no sender set there is no
        // telling who spoke, so replacement at once is granted only within the same frame.
        const bool ownCorrection = sender == shownSender_ && (sender || sameFrame);
        // Two senders in one frame (a door's answer and the cutscene it starts): the second
        // waits, or the first would never be read. A text that comes before the last had
        // kMinReadSeconds waits too, and the last goes when it has had them.
        if (!ownCorrection && (sameFrame || shownFor < kMinReadSeconds)) {
            // Only the last waiting text is compared, so the same message sent repeatedly queues
            // once, while A, B, A queues all three.
            if (queue_.size() < kMaxQueuedTexts && (queue_.empty() || queue_.back() != text)) queue_.push_back(std::move(text));
            // A text shown for 0.4 s is cut to kMinReadSeconds less 0.4. In the same frame nothing
            // is cut, so the first text keeps its full time.
            if (!sameFrame) left_ = std::min(left_, kMinReadSeconds - shownFor);
            return;
        }
    }
    // An empty text comes through here as well and leaves current_ empty, so the next one need not
    // wait. Texts already queued are kept and follow when this one's time is up.
    show(std::move(text), sender);
}

void TextDisplay::show(std::string text, const void* sender) {
    current_ = std::move(text);
    left_ = std::max(showSeconds, readingSeconds(current_));
    shownAt_ = world().unscaledTime();
    visible_ = true;
    shownFrame_ = world().frameCount();
    shownSender_ = sender;
    // The label is optional: timing and queue work the same without one.
    if (Text* t = label.get()) {
        t->setText(current_);
        t->object().setActive(true);
    }
}

// Removes waiting copies too. If the text is on show its time is set to zero and Update is run,
// which brings on the next queued text or clears the label as usual.
void TextDisplay::withdraw(const std::string& text) {
    std::erase(queue_, text);
    if (!visible_ || current_ != text) return;
    left_ = 0;
    Update();
}

void TextDisplay::Update() {
    if (!visible_) return;
    // Real time: a message shown just before a screen stops the game still goes away.
    left_ -= world().unscaledDeltaTime();
    if (left_ > 0) return;
    if (!queue_.empty()) {
        std::string next = std::move(queue_.front());
        queue_.erase(queue_.begin());
        // The queue holds strings only, so a text that waited is shown without a sender.
        show(std::move(next), nullptr);
        return;
    }
    visible_ = false;
    current_.clear();
    if (Text* t = label.get()) {
        t->setText("");
        t->object().setActive(false);
    }
}

// ---------------------------------------------------------------- CameraShake

NL_REGISTER(CameraShake, Behaviour)

void CameraShake::bind(Binder<CameraShake>& b) {
    b.field("strength", &CameraShake::strength).unit("world units").range(0, 10);
    b.field("view", &CameraShake::view);
    b.field("frequency", &CameraShake::frequency).unit("offsets per second").range(1, 240);
}

// An explicit view wins; otherwise the children are searched depth first. The lambda calls itself,
// which is why it is held in a std::function and captured by reference.
Transform* CameraShake::target() {
    if (view) return &view->transform();
    // The player's camera: the first object below tagged "MainCamera".
    std::function<Transform*(Transform&)> findCam = [&](Transform& t) -> Transform* {
        for (Transform* c : t.children()) {
            if (c->object().compareTag("MainCamera")) return c;
            if (Transform* r = findCam(*c)) return r;
        }
        return nullptr;
    };
    return findCam(transform());
}

void CameraShake::Start() {
    // Looked up once, so a view assigned later is not followed.
    shaken_ = target();
    if (shaken_) rest_ = shaken_->localPosition();
}

void CameraShake::LateUpdate() {
    if (!shaken_) return;
    if (strength <= 0) {
        // Written once, on coming to rest. After that the position is left alone, so other
        // behaviours can move the view between shakes.
        if (!resting_) shaken_->setLocalPosition(rest_);
        resting_ = true;
        return;
    }
    // The resting place is taken anew as each shake begins and then held, so the offsets do not
    // add up and drift.
    if (resting_) rest_ = shaken_->localPosition();
    resting_ = false;
    clock_ += world().deltaTime();
    // A frequency of 20 gives a new offset every 0.05 s, and the view holds the last one in
    // between. The world's first frame does not wait.
    if (clock_ < 1.0f / frequency && world().frameCount() > 1) return;
    clock_ = 0;
    // Its own small generator: shaking must not move the world's seeded draws.
    auto next = [this] {
        // An xorshift step: seed_ must not be zero, because zero only ever yields zero.
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        // The low 24 bits are scaled to the range -1 to 1: 0 gives -1 and 0xffffff gives 1.
        return (seed_ & 0xffffff) / float(0xffffff) * 2.0f - 1.0f;
    };
    // Braces fix the order of the three calls from left to right, so a given seed gives the same
    // shake.
    Vec3 j{next(), next(), next()};
    shaken_->setLocalPosition(rest_ + j * strength);
}

// ---------------------------------------------------------------- ExamineRotation

NL_REGISTER(ExamineRotation, Behaviour)

void ExamineRotation::bind(Binder<ExamineRotation>& b) {
    b.field("speed", &ExamineRotation::speed).unit("item degrees per look degree").range(0, 100);
}

void ExamineRotation::OnDisable() { end(); }

void ExamineRotation::begin(Transform& item) {
    setEnabled(true);
    // Counted only when no item is held yet, so a repeated begin is still balanced by one end.
    if (!item_) ++world().classState<ExamineShared>().turning;
    item_ = &item;
    // Kept beside the raw pointer to tell whether the object still exists; item_ may be used only
    // while this is set.
    itemRef_ = Ref<SceneObject>(&item.object());
    start_ = item.localRotation();
}

// May be called twice, since a null item_ skips both steps. The count goes down even if the object
// is gone, but only a living one gets its rotation back.
void ExamineRotation::end() {
    if (item_) --world().classState<ExamineShared>().turning;
    if (item_ && itemRef_) item_->setLocalRotation(start_);
    item_ = nullptr;
    itemRef_ = nullptr;
}

void ExamineRotation::Update() {
    if (!item_) return;
    if (!itemRef_) {  // the item went (taken while examined)
        // Without this MouseLook would stay blocked after the item vanished.
        --world().classState<ExamineShared>().turning;
        item_ = nullptr;
        return;
    }
    // No frame time is involved, so an item can be turned while the game is stopped.
    Vec2 d = world().input().lookDelta() * speed;
    // Turned about the view's own up and right axes, as if held in the hand.
    Quat turn = glm::angleAxis(-d.x * math::kDeg2Rad, transform().up()) *
                glm::angleAxis(d.y * math::kDeg2Rad, transform().right());
    // Multiplied on the left, so the turn is about the view's axes in the world and not about the
    // item's own.
    item_->setRotation(turn * item_->rotation());
}

// ---------------------------------------------------------------- DeadBody

NL_REGISTER(DeadBody, Behaviour)

void DeadBody::bind(Binder<DeadBody>& b) {
    b.field("fallSeconds", &DeadBody::fallSeconds).unit("s of game time").range(0, 30);
    b.field("fallAngle", &DeadBody::fallAngle).unit("degrees").range(0, 180);
    b.field("followView", &DeadBody::followView);
}

void DeadBody::Awake() {
    if (!followView) return;
    // Made while the living view is still on (the player is switched off after his body is
    // made), so the view found here is his.
    SceneObject* view = world().findWithTag("MainCamera");
    // A view that belongs to this body says nothing about where the player was looking.
    if (!view || view->transform().isChildOf(transform())) return;
    Vec3 ahead = view->transform().forward();
    ahead.y = 0;
    // Looking straight up or down leaves no heading, so the body keeps the rotation it was made
    // with.
    if (glm::length(ahead) < 1e-4f) return;
    transform().setRotation(math::lookRotation(glm::normalize(ahead), math::up()));
}

SceneObject* DeadBody::spawn(World& w, const SceneObject& body, const Vec3& position, const Quat& rotation) {
    SceneObject* copy = w.instantiate(body, position, rotation);
    // The template may be inactive, and its copy would then be inactive as well.
    if (copy) copy->setActive(true);
    return copy;
}

// Runs after Awake, so Fall starts from the heading set there.
void DeadBody::Start() { world().startRoutine(*this, Fall()); }

Routine DeadBody::Fall() {
    // The body's view tips back as it falls.
    Quat start = transform().localRotation();
    // Multiplied on the right, so the tilt is about the body's own sideways axis; negative x tips
    // the view up, as in MouseLook.
    Quat end = start * math::euler(-fallAngle, 0, 0);
    float t = 0;
    // With fallSeconds at 0 the loop is skipped, which also avoids dividing by zero, and the body
    // lies down at once.
    while (t < fallSeconds) {
        transform().setLocalRotation(math::slerp(start, end, t / fallSeconds));
        co_await nextFrame();
        t += world().deltaTime();
    }
    // The last step in the loop falls short of the end, at t = 0.98 of 1 for example, so the final
    // pose is set exactly.
    transform().setLocalRotation(end);
}

}  // namespace nl
