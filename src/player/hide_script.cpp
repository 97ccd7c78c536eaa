#include "player/hide_script.h"

#include "levelflow/gamecontroller.h"
#include "platform/physics.h"
#include "platform/player.h"
#include "platform/ui.h"

#include <algorithm>

namespace nl {

NL_REGISTER(HIdeScript1, Behaviour)
NL_REGISTER(HIdeScript, HIdeScript1)

void HIdeScript1::bind(Binder<HIdeScript1>& b) {
    using H = HIdeScript1;
    b.field("HideCamera", &H::HideCamera).require();
    b.field("mYPlayer", &H::mYPlayer).runtime();
    b.field("HideButton", &H::HideButton).require();
    b.field("ShowButton", &H::ShowButton).require();
    b.field("GamePlayButtons", &H::GamePlayButtons);
    b.field("lookYawLimit", &H::lookYawLimit).unit("degrees").range(0, 180);
    b.field("lookPitchLimit", &H::lookPitchLimit).unit("degrees").range(0, 89);
    b.method("HideIt", &H::HideIt);
    b.method("SHowIt", &H::SHowIt);  // virtual: HIdeScript's own way out runs for it
}

void HIdeScript::bind(Binder<HIdeScript>& b) {
    b.field("CamHolder", &HIdeScript::CamHolder).unused();
    b.field("MouseLk", &HIdeScript::MouseLk).require();
}

// Looked up once and kept: HideIt switches this object off, and a search by tag would not find it
// then.
void HIdeScript1::Start() { mYPlayer = world().findWithTag("Player"); }

bool HIdeScript1::cameraHeight(float& y) const {
    y = 3.75f;
    return true;
}

bool HIdeScript::cameraHeight(float& y) const {
    // The tag is that of the hiding spot's own object, not the player's. With another tag y is
    // left untouched and the camera is not moved.
    if (compareTag("table")) y = 0.7f;
    else if (compareTag("bed")) y = 3.3f;
    else return false;
    return true;
}

void HIdeScript1::OnTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    float y = 0;
    if (cameraHeight(y)) {
        // The height replaces the spot's own y and is not added to it: a table at (4, 1, 9) puts
        // the camera at (4, 0.7, 9).
        const Vec3 p = transform().position();
        HideCamera.need("HideCamera").transform().setPosition({p.x, y, p.z});  // rotation as the level set it
    }
    HideButton.need("HideButton").setActive(true);
}

void HIdeScript1::OnTriggerExit(Collider& other) {
    if (other.object().compareTag("Player")) world().log("Trigger Exit Called");
    // Any collider leaving takes the button away, the player's or not.
    HideButton.need("HideButton").setActive(false);
}

void HIdeScript1::HideIt() {
    HideCamera.need("HideCamera").setActive(true);
    mYPlayer.need("mYPlayer").setActive(false);
    HideButton.need("HideButton").setActive(false);
    ShowButton.need("ShowButton").setActive(true);
    for (size_t i = 0; i < GamePlayButtons.size(); ++i) GamePlayButtons[i].need("GamePlayButtons").setActive(false);
    // A spot that lists no controls still takes the level's away: the pad, the action buttons
    // and the aim dot would stand over the hiding view with nobody to use them.
    controlsHidden_.clear();
    auto putAway = [&](SceneObject* o) {
        if (!o || !o->activeSelf()) return;
        o->setActive(false);
        controlsHidden_.emplace_back(o);
    };
    if (GamePlayButtons.empty()) {
        if (gamecontroller* gc = world().findObjectOfType<gamecontroller>())
            for (Ref<SceneObject>* r : {&gc->GameplayBtns, &gc->TouchPad, &gc->AimDot}) putAway(r->get());
        // the Items button too: nothing to use from under a bed
        std::vector<SceneObject*> items;
        world().visit([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return true;
            for (Button* b : o.getComponents<Button>())
                for (const EventCall& c : b->onClick.calls)
                    if (c.method == "OpenInventory") items.push_back(&o);
            return true;
        });
        for (SceneObject* o : items) putAway(o);
    }
    hidden_ = true;
    baseRotation_ = HideCamera->transform().rotation();
    yaw_ = pitch_ = inputYaw_ = inputPitch_ = 0;
    pointerAtHide_ = world().input().pointerPosition();
    pointerMoved_ = false;
}

void HIdeScript1::Update() {
    if (!hidden_ || !HideCamera || !HideCamera->activeInHierarchy()) return;
    const Input& in = world().input();
    // the look input turns the view...
    inputYaw_ = std::clamp(inputYaw_ + in.lookDelta().x, -lookYawLimit, lookYawLimit);
    inputPitch_ = std::clamp(inputPitch_ + in.lookDelta().y, -lookPitchLimit, lookPitchLimit);
    // ...and so does a free pointer, by where it stands on the screen (once it has moved)
    float wantYaw = inputYaw_, wantPitch = inputPitch_;
    const Screen& screen = world().service<Screen>();
    const Vec2 p = in.pointerPosition();
    if (glm::distance(p, pointerAtHide_) > 2) pointerMoved_ = true;
    if (pointerMoved_ && screen.width() > 0 && screen.height() > 0) {
        const float hx = static_cast<float>(screen.width()) * 0.5f, hy = static_cast<float>(screen.height()) * 0.5f;
        wantYaw += lookYawLimit * std::clamp((p.x - hx) / hx, -1.0f, 1.0f);
        wantPitch -= lookPitchLimit * std::clamp((p.y - hy) / hy, -1.0f, 1.0f);
    }
    wantYaw = std::clamp(wantYaw, -lookYawLimit, lookYawLimit);
    wantPitch = std::clamp(wantPitch, -lookPitchLimit, lookPitchLimit);
    const float k = std::min(1.0f, 8.0f * world().unscaledDeltaTime());
    yaw_ += (wantYaw - yaw_) * k;
    pitch_ += (wantPitch - pitch_) * k;
    // about the world's up, then tipped about the camera's own side axis
    HideCamera->transform().setRotation(math::euler(0, yaw_, 0) * baseRotation_ * math::euler(-pitch_, 0, 0));
}

void HIdeScript1::SHowIt() {
    mYPlayer.need("mYPlayer").setActive(true);  // back where it stood: its position never changed
    comeOut();
}

void HIdeScript1::comeOut() {
    if (hidden_) HideCamera.need("HideCamera").transform().setRotation(baseRotation_);  // placed as before
    hidden_ = false;
    for (auto& o : controlsHidden_)
        if (o) o->setActive(true);
    controlsHidden_.clear();
    HideCamera.need("HideCamera").setActive(false);
    ShowButton.need("ShowButton").setActive(false);
    for (size_t i = 0; i < GamePlayButtons.size(); ++i) GamePlayButtons[i].need("GamePlayButtons").setActive(true);
}

void HIdeScript::SHowIt() {
    SceneObject& player = mYPlayer.need("mYPlayer");
    player.setActive(true);
    // Out facing a fixed way and looking level, whichever way the player went in.
    nl::require<MouseLook>(player).horizontalAngle = 150;
    // The view is split over two objects: the player's MouseLook holds the horizontal angle and
    // the one on MouseLk the vertical, so both are set.
    nl::require<MouseLook>(MouseLk.need("MouseLk")).verticalAngle = 0;
    comeOut();
}

}  // namespace nl
