// The shooter kit's damage receiver and the player's gun; see platform/shooter.h.
#include "platform/audio.h"
#include "platform/shooter.h"
#include "platform/ui.h"

#include <algorithm>

namespace nl {

// ---------------------------------------------------------------- DamageReceiver

NL_REGISTER(DamageReceiver, Behaviour)

namespace {
// The first component of o binding `operation` with one number, or null.
const MethodInfo* numberOperation(const SceneObject& o, const std::string& operation, Component** owner) {
    // Components are tried in their stored order and the search stops at the first match. A method
    // of the right name that takes something other than a number is passed over, so a later
    // component can still answer.
    for (auto& c : o.components())
        if (const MethodInfo* m = c->binding().method(operation))
            if (m->arg == ArgKind::Int || m->arg == ArgKind::Float) {
                // Written only on a match, so on failure the caller's pointer keeps its old value.
                if (owner) *owner = c.get();
                return m;
            }
    return nullptr;
}
}  // namespace

void DamageReceiver::bind(Binder<DamageReceiver>& b) {
    b.field("receiver", &DamageReceiver::receiver).unit("unset: this object");
    b.field("operation", &DamageReceiver::operation).unit("bound operation taking int or float");
    b.method("Damage", &DamageReceiver::Damage);
    // A level naming an operation nobody there binds with a number is refused at load, not
    // at the first hit.
    b.validate([](DamageReceiver& d, World&, std::vector<std::pair<std::string, std::string>>& out) {
        // The same fallback as in Damage, so the object checked at load is the one that will be
        // hit.
        const SceneObject& o = d.receiver ? *d.receiver : d.object();
        if (!numberOperation(o, d.operation, nullptr))
            out.emplace_back("operation", o.path() + " has no operation '" + d.operation + "' taking a number");
    });
}

// Unlike the load check, which is content with one match, this passes the amount to each component
// that binds the operation with a number.
void DamageReceiver::Damage(float amount) {
    SceneObject& o = receiver ? *receiver : object();
    bool any = false;
    for (auto& c : o.components()) {
        const MethodInfo* m = c->binding().method(operation);
        if (!m || (m->arg != ArgKind::Int && m->arg != ArgKind::Float)) continue;
        any = true;
        // An int operation gets the amount cut toward zero: 12.9 arrives as 12, and 0.9 as 0.
        world().callMethod(*c, operation, m->arg == ArgKind::Int ? Arg(static_cast<int>(amount)) : Arg(amount));
    }
    if (!any) throw MissingReference(o.path() + " has no operation '" + operation + "' taking a number");
}

// ---------------------------------------------------------------- PlayerGun

NL_REGISTER(PlayerGun, Behaviour)

void PlayerGun::bind(Binder<PlayerGun>& b) {
    b.field("weapons", &PlayerGun::weapons).require();
    b.field("bullet", &PlayerGun::bullet).require().unit("bullet template");
    b.field("muzzle", &PlayerGun::muzzle);
    b.field("shooter", &PlayerGun::shooter);
    b.field("magazineSize", &PlayerGun::magazineSize).range(1, 1000).unit("rounds");
    b.field("ammunition", &PlayerGun::ammunition).range(0, 1000).unit("rounds in the magazine");
    b.field("spareAmmunition", &PlayerGun::spareAmmunition).range(0, 100000).unit("rounds");
    b.field("reloadSeconds", &PlayerGun::reloadSeconds).range(0, 60).unit("s of game time");
    b.field("fireInterval", &PlayerGun::fireInterval).range(0, 60).unit("s of game time");
    b.field("fireButton", &PlayerGun::fireButton);
    b.field("reloadButton", &PlayerGun::reloadButton);
    b.assetField("shotSound", &PlayerGun::shotSound, "clip");
    b.assetField("emptySound", &PlayerGun::emptySound, "clip");
    b.field("magazineText", &PlayerGun::magazineText).unit("a Text");
    b.method("Fire", &PlayerGun::Fire);
    b.method("Reload", &PlayerGun::Reload);
    b.method("FinishReload", &PlayerGun::FinishReload);
}

// Called before the frame's input is handled, so a shot fired in this frame shows in the next one.
// With 7 rounds loaded and 21 spare the text reads "7 / 21".
void PlayerGun::showMagazine() {
    SceneObject* o = magazineText.get();
    Text* t = o ? o->getComponent<Text>() : nullptr;
    if (!t) return;
    t->setText(reloading_ ? std::string("RELOADING")
                          : std::to_string(ammunition) + " / " + std::to_string(spareAmmunition));
}

void PlayerGun::Update() {
    showMagazine();
    if (world().deltaTime() <= 0) return;  // paused: no shots
    Input& in = world().input();
    // Comes before the fire button: a reload started here makes Fire return early in the same
    // frame.
    if (in.getButtonDown(reloadButton)) Reload();
    // A press that comes before the gun is ready again is kept and fires when it is: each
    // press is a shot (three taps, three rounds), as the count on screen says.
    if (in.getButtonDown(fireButton) && world().time() < nextShot_) pendingShots_ = std::min(pendingShots_ + 1, 3);
    // With a fireInterval of 0.5, a shot at 10.0 sets nextShot_ to 10.5. Taps at 10.1 and 10.2
    // make two pending shots, which go off from 10.5 and from 11.0. At most three are kept.
    if (pendingShots_ > 0 && world().time() >= nextShot_) {
        --pendingShots_;
        Fire();
    } else if (in.getButton(fireButton)) {
        // Called each frame while the button is held; the nextShot_ test in Fire sets the rate.
        Fire();
    }
}

// Bound by name as well as called from Update, so it tests the gun, the reload and the interval
// itself.
void PlayerGun::Fire() {
    if (!weapons.need("weapons").hasGun || reloading_ || world().time() < nextShot_) return;
    if (ammunition <= 0) {
        if (!emptySound.empty())
            if (auto* a = getComponent<AudioSource>()) a->playOneShot(emptySound);
        Reload();
        return;
    }
    nextShot_ = world().time() + fireInterval;
    lastShot_ = world().time();
    const Transform& from = muzzle ? muzzle->transform() : transform();
    Bullet::fire(world(), bullet.need("bullet"), from, shooter ? shooter.get() : nullptr);
    --ammunition;
    world().log("gun: shot, " + std::to_string(ammunition) + " left");
    if (!shotSound.empty())
        if (auto* a = getComponent<AudioSource>()) a->playOneShot(shotSound);
    if (ammunition == 0) Reload();
}

void PlayerGun::Reload() {
    // A second call during a reload must not schedule another FinishReload.
    if (reloading_ || ammunition >= magazineSize || spareAmmunition <= 0) return;
    reloading_ = true;
    world().log("gun: reloading");
    world().invoke(*this, &PlayerGun::FinishReload, reloadSeconds);
}

void PlayerGun::FinishReload() {
    // FinishReload is bound too: once a direct call has ended the reload, the timed call finds
    // nothing to do unless a new reload has begun.
    if (!reloading_) return;
    reloading_ = false;
    // Rounds are moved, never made: with a magazine of 12, 3 loaded and 5 spare, take is min(9, 5)
    // = 5, which leaves 8 loaded and 0 spare.
    const int take = std::min(magazineSize - ammunition, spareAmmunition);
    ammunition += take;
    spareAmmunition -= take;
    world().log("gun: reloaded, " + std::to_string(ammunition) + " in the magazine");
}

}  // namespace nl
