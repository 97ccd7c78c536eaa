#include "player/hide_script.h"

#include "platform/physics.h"
#include "platform/player.h"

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
    b.method("HideIt", &H::HideIt);
    b.method("SHowIt", &H::SHowIt);  // virtual: HIdeScript's own way out runs for it
}

void HIdeScript::bind(Binder<HIdeScript>& b) {
    b.field("CamHolder", &HIdeScript::CamHolder).unused();
    b.field("MouseLk", &HIdeScript::MouseLk).require();
}

void HIdeScript1::Start() { mYPlayer = world().findWithTag("Player"); }

bool HIdeScript1::cameraHeight(float& y) const {
    y = 3.75f;
    return true;
}

bool HIdeScript::cameraHeight(float& y) const {
    if (compareTag("table")) y = 0.7f;
    else if (compareTag("bed")) y = 3.3f;
    else return false;
    return true;
}

void HIdeScript1::OnTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    float y = 0;
    if (cameraHeight(y)) {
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
}

void HIdeScript1::SHowIt() {
    mYPlayer.need("mYPlayer").setActive(true);  // back where it stood: its position never changed
    comeOut();
}

void HIdeScript1::comeOut() {
    HideCamera.need("HideCamera").setActive(false);
    ShowButton.need("ShowButton").setActive(false);
    for (size_t i = 0; i < GamePlayButtons.size(); ++i) GamePlayButtons[i].need("GamePlayButtons").setActive(true);
}

void HIdeScript::SHowIt() {
    SceneObject& player = mYPlayer.need("mYPlayer");
    player.setActive(true);
    // Out facing a fixed way and looking level, whichever way the player went in.
    nl::require<MouseLook>(player).horizontalAngle = 150;
    nl::require<MouseLook>(MouseLk.need("MouseLk")).verticalAngle = 0;
    comeOut();
}

}  // namespace nl
