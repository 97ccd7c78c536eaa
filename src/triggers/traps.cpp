/*
 * Runs the level's hazards and the zones in which items may be used. Charges are counted in one
 * BombState and zones raise flags in one ZoneFlags, both held by the world and shared by all
 * instances; the accessors also make sure that the service which clears them at scene unloading
 * exists. Detonation and floor breaks start at once and finish through delayed calls on the same
 * object. For a bomb the order is BombIncrement, Detonate, damage from OnTriggerStay, then
 * DetonationRadiusOff. The floor tile and the noisy object look up their references in `Start`,
 * before contacts can use them.
 */
#include "triggers/traps.h"

#include "levelflow/random_number_generator.h"
#include "levelflow/script_for_events.h"
#include "player/player_health.h"
#include "triggers/item_use.h"

namespace nl {

namespace {
// The bomb count and the zone flags are class-wide state of the world that a level starts
// afresh: a restarted level expects the detonate control after its own third charge.
class TrapLevelState : public Service {
public:
    explicit TrapLevelState(World& w) : world_(w) {}
    void onSceneUnloading() override {
        world_.classState<BombState>() = BombState{};
        world_.classState<ZoneFlags>() = ZoneFlags{};
    }

private:
    World& world_;
};
}  // namespace

// The service call's result is dropped: it is made so that TrapLevelState exists and hears the
// scene unloading. Code that reads the class state directly would skip this, and a count could
// then outlive its level.
int& BombScript::bombCount(World& w) {
    w.service<TrapLevelState>();
    return w.classState<BombState>().bombCount;
}

ZoneFlags& BoolCheckTrigger::flags(World& w) {
    // Needed for the same reason as in bombCount: without the service nothing would clear the
    // flags at unloading.
    w.service<TrapLevelState>();
    return w.classState<ZoneFlags>();
}

// ---------------------------------------------------------------- BombScript

NL_REGISTER(BombScript, Behaviour)

void BombScript::bind(Binder<BombScript>& b) {
    using B = BombScript;
    b.field("DetonateButton", &B::DetonateButton).require();
    b.field("ExplosionParticle", &B::ExplosionParticle).require();
    b.field("genrators", &B::genrators).require();
    b.assetField("genmaterial", &B::genmaterial, "material").require();
    b.field("LaserDoor", &B::LaserDoor).require();
    b.field("c4Bombs", &B::c4Bombs).require();
    b.method("BombIncrement", &B::BombIncrement);
    b.method("Detonate", &B::Detonate);
    b.method("DetonationRadiusOff", &B::DetonationRadiusOff);
}

void BombScript::BombIncrement() {
    int& count = bombCount(world());
    ++count;
    // Charges one and two change nothing, the third shows the control, and later ones show it
    // again to no effect. The count is shared but the button is not: the instance that receives
    // the third call shows its own.
    if (count > 2) DetonateButton.need("DetonateButton").setActive(true);
}

// Does not look at the count itself; the control being hidden until the third charge is what holds
// it back.
void BombScript::Detonate() {
    ExplosionParticle.need("ExplosionParticle").setActive(true);
    for (auto& g : genrators) nl::require<Renderer>(g.need("genrators")).setMaterial(genmaterial);
    for (auto& c : c4Bombs) c.need("c4Bombs").setActive(false);
    LaserDoor.need("LaserDoor").setActive(false);
    // From here on OnTriggerStay deals damage, until the call scheduled below hides this object
    // 0.3 s later.
    detonate = true;
    world().invoke(*this, &BombScript::DetonationRadiusOff, kBlastSeconds);
}

// Hiding the object takes the blast volume out of the physics world: no more stay events.
void BombScript::DetonationRadiusOff() { object().setActive(false); }

// Uses the stay event because the player may already be inside when the charge goes off, and no
// new enter event would come for him then.
void BombScript::OnTriggerStay(Collider& other) {
    if (!detonate || !other.object().compareTag("Player")) return;
    PlayerHealth& health = nl::require<PlayerHealth>(other.object());
    // The cause is noted before the damage, so it is already in place when this blow turns out to
    // be the fatal one.
    health.noteCause("Caught in the blast");
    health.TakeDamage(kBlastDamage);
}

// ---------------------------------------------------------------- BrokenFloorsHandler

NL_REGISTER(BrokenFloorsHandler, Behaviour)

void BrokenFloorsHandler::bind(Binder<BrokenFloorsHandler>& b) {
    using H = BrokenFloorsHandler;
    b.field("Number1", &H::Number1).unit("floor number").range(1, 8);
    b.field("Number2", &H::Number2).unit("floor number").range(1, 8);
    b.field("Myplayer", &H::Myplayer).runtime();
    b.field("Audiosource1", &H::Audiosource1).runtime();
    b.assetField("FloorBrokenSound", &H::FloorBrokenSound, "clip").require();
    b.assetField("FallImpactSound", &H::FallImpactSound, "clip").require();
    b.field("Text1", &H::Text1).require();
    b.field("EventScript", &H::EventScript).runtime();
    b.method("PlaySound", &H::PlaySound);
    b.method("Delay", &H::Delay);
    b.lintWarnings([](BrokenFloorsHandler& h, const std::vector<SceneObject*>&,
                      std::vector<std::pair<std::string, std::string>>& out) {
        // Only a warning at this stage; the same shortage throws in OnTriggerEnter once the tile
        // has to break.
        if (h.transform().childCount() < 3)
            out.emplace_back("children", "a breaking floor needs three children (intact floor, broken floor, "
                                         "audio source); it has " + std::to_string(h.transform().childCount()));
    });
}

void BrokenFloorsHandler::Start() {
    // Found by name, whereas OnTriggerEnter tests the tag, so the player object needs both to be
    // "Player".
    Myplayer = world().find("Player");
    EventScript = world().findObjectOfType<ScriptforEvents>();
}

// A tile has no memory of breaking: on the drawn floors it breaks again on every entry.
void BrokenFloorsHandler::OnTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    const RandomNumberGenerator* floors = &world().need<RandomNumberGenerator>();
    const int drawn = floors->RandomNumber;
    // Leaves only if the draw matches neither number: with 2 and 5, a draw of 4 leaves the tile
    // whole and a draw of 5 breaks it.
    if (drawn != Number1 && drawn != Number2) return;
    Transform& tile = transform();
    if (tile.childCount() < 3) throw MissingReference(object().path() + " has fewer than three children");
    Audiosource1 = &nl::require<AudioSource>(tile.child(2).object());
    // One source serves both sounds, so whatever it still plays from an earlier break is stopped
    // before the clip is changed.
    Audiosource1->stop();
    Audiosource1->setClip(FloorBrokenSound);
    Audiosource1->play();
    // Moves the player to the tile's own origin, whichever edge he stepped on.
    Myplayer.need("Myplayer").transform().setPosition(tile.position());
    tile.child(0).object().setActive(false);
    tile.child(1).object().setActive(true);
    // The break runs on a fixed timeline: crack at 0 s, landing sound at 0.3 s, message and damage
    // at 0.5 s.
    world().invoke(*this, &BrokenFloorsHandler::PlaySound, 0.3f);
    world().invoke(*this, &BrokenFloorsHandler::Delay, 0.5f);
}

// Depends on Audiosource1, which OnTriggerEnter fills in, so a call by name before any break finds
// no source. The landing clip cuts off whatever is left of the crack.
void BrokenFloorsHandler::PlaySound() {
    EventScript.need("EventScript").isHit = true;
    AudioSource& a = Audiosource1.need("Audiosource1");
    a.stop();
    a.setClip(FallImpactSound);
    a.play();
}

void BrokenFloorsHandler::Delay() {
    Text& t = Text1.need("Text1");
    // The message's object is switched on here and nothing in this class switches it off again.
    t.object().setActive(true);
    t.setText("Floor Cracked");
    PlayerHealth& health = nl::require<PlayerHealth>(Myplayer.need("Myplayer"));
    health.noteCause("Fell through the floor");
    health.TakeDamage(kDamage);
}

// ---------------------------------------------------------------- BoolCheckTrigger

NL_REGISTER(BoolCheckTrigger, Behaviour)

void BoolCheckTrigger::bind(Binder<BoolCheckTrigger>& b) {
    using Z = BoolCheckTrigger;
    b.field("mainDorKey", &Z::mainDorKey);
    b.field("UpperDorKey", &Z::UpperDorKey);
    b.field("GarageDorKey", &Z::GarageDorKey);
    b.field("BackDorKey", &Z::BackDorKey);
    b.field("Lighterr", &Z::Lighterr);
    b.field("waterBottle", &Z::waterBottle);
    b.field("Jack", &Z::Jack);
    b.field("Tyre", &Z::Tyre);
    b.field("Bomb1", &Z::Bomb1);
    b.field("Bomb2", &Z::Bomb2);
    b.field("Bomb3", &Z::Bomb3);
    b.field("Bomb4", &Z::Bomb4);
    b.field("BarricadeObject", &Z::BarricadeObject);
}

// Each zone installs the same function, so it does not matter which one wakes last.
void BoolCheckTrigger::Awake() { Inventory::setItemUseRule(world(), &useItemInZone); }

// Every zone clears all flags on its own first frame, so a level always starts with none set.
void BoolCheckTrigger::Start() { flags(world()) = ZoneFlags{}; }

void BoolCheckTrigger::OnTriggerEnter(Collider& other) {
    if (other.object().compareTag("Player")) setFlags(true, true);
}

void BoolCheckTrigger::OnTriggerExit(Collider& other) {
    if (other.object().compareTag("Player")) setFlags(false, false);
}

// Touches just the flags of the items this volume serves, so zones for different items do not
// disturb each other. The flags are not counted: where two zones for one item overlap, leaving
// either clears the flag although the player still stands in the other.
void BoolCheckTrigger::setFlags(bool on, bool entering) {
    ZoneFlags& f = flags(world());
    const char* value = on ? "true" : "false";
    if (mainDorKey) {
        f.mainDorKeyUnlock = on;
        if (entering) world().log("Here I am");
    }
    if (UpperDorKey) f.UpperDorKeyUnlock = on;
    if (GarageDorKey) f.GarageDorKeyUnlock = on;
    if (BackDorKey) f.BackDorKeyUnlock = on;
    if (Lighterr) {
        f.LighterrUnlock = on;
        // Joined without a space, so the log reads "donetrue" on entry and "UNdonefalse" on
        // leaving.
        world().log(std::string(entering ? "done" : "UNdone") + value);
    }
    if (waterBottle) f.waterBottleUnlock = on;
    if (Jack) f.JackUnlock = on;
    if (Tyre) f.TyreUnlock = on;
    if (Bomb1) f.Bomb1Unlock = on;
    if (Bomb2) f.Bomb2Unlock = on;
    if (Bomb3) f.Bomb3Unlock = on;
    if (Bomb4) f.Bomb4Unlock = on;
    // Deliberately never cleared on leaving: once entered, the hammer works anywhere until the
    // next level start.
    if (BarricadeObject && entering) f.BarricadeObjectUnlock = true;
}

// ---------------------------------------------------------------- PlayTheDangerousSound

NL_REGISTER(PlayTheDangerousSound, Behaviour)

void PlayTheDangerousSound::bind(Binder<PlayTheDangerousSound>& b) {
    using P = PlayTheDangerousSound;
    b.field("audiosource", &P::audiosource).runtime();
    b.field("HasPlayed", &P::HasPlayed).runtime();
    b.field("Istime", &P::Istime).runtime();
    b.method("ChangeIsTime", &P::ChangeIsTime);
}

void PlayTheDangerousSound::Start() {
    audiosource = getComponent<AudioSource>();
    // Contacts broken in the first 0.7 s, while the object may still be settling, neither sound
    // nor use up the single leaving-the-ground sound.
    world().invoke(*this, &PlayTheDangerousSound::ChangeIsTime, kSettleSeconds);
}

void PlayTheDangerousSound::ChangeIsTime() { Istime = true; }

// Neither Istime nor HasPlayed is consulted, so each bump by the player sounds, even during the
// settling time.
void PlayTheDangerousSound::OnCollisionEnter(const Collision& c) {
    if (!c.compareTag("Player")) return;
    audiosource.need("audiosource").play();
    world().log("Player Triggered");
}

void PlayTheDangerousSound::OnCollisionExit(const Collision& c) {
    if (!c.compareTag("Ground") || !Istime || HasPlayed) return;
    AudioSource& a = audiosource.need("audiosource");
    // A sound already running, for instance from the player's bump that lifted the object, is not
    // restarted. It still counts as the one allowed, because HasPlayed is set either way.
    if (!a.isPlaying()) a.play();
    HasPlayed = true;
}

}  // namespace nl
