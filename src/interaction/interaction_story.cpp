// InteractionManager: story checks, named interactions and the interactions by aim flag.
#include "interaction/companion.h"
#include "interaction/interaction_manager.h"
#include "interaction/story_objects.h"

#include "levelflow/gamecontroller.h"
#include "platform/animation.h"
#include "platform/markers.h"
#include "player/player_health.h"

#include <algorithm>
#include <cctype>

namespace nl {

namespace {
// The companion of the prison levels is the AI's class, reached through its interface so
// the player's hands do not depend on the enemies.
void setCompanion(const Ref<SceneObject>& prisoner, bool on) {
    nl::require<Companion>(prisoner.need("prisoner")).setFollowing(on);
}
}  // namespace

// Works from two records kept elsewhere: set_ holds what creationSteps found assigned at the
// start, and removed_ holds what removeFromLevel took out. wasSet is needed because an empty
// reference looks the same whether the level never filled it or its object is gone.
bool InteractionManager::taken(const Ref<SceneObject>& o, bool wasSet) const {
    // Taken: the level set it and it is gone, or taken this frame (its removal takes effect
    // at the end of the frame). A reference the level left empty was never there to take.
    if (!wasSet) return false;
    if (!o) return true;
    // Until the end of the frame a removed object still resolves through its reference, so only
    // removed_ can tell that it was taken.
    return std::find(removed_.begin(), removed_.end(), static_cast<const RefBase&>(o)) != removed_.end();
}

// Polls the story state instead of being told of changes. A taken object stays taken, so a step
// that must happen once needs a flag that it clears itself.
void InteractionManager::storyChecks() {
    if (taken(SecondKey, set_.SecondKey) && secondkeyOnce) {
        HUDTrigger02.need("HUDTrigger02").setActive(true);
        ThirdKey.need("ThirdKey").setActive(true);
        secondkeyOnce = false;
    }
    // PoliceGunOnce is never cleared: this runs again every frame, as the level data expects.
    if (taken(PoliceGun, set_.PoliceGun) && PoliceGunOnce) {
        // Because this repeats, a setFollowing(false) from the jammed escape door lasts only until
        // the next run once the gun counts as taken.
        setCompanion(prisoner, true);
        setActive(GunHud, true);
    }
    // HasTyre doubles as the latch for this step, so false does not mean the tyre is still to be
    // found. HasJack stays set because the car check reads it.
    if (HasJack && HasTyre) {
        setActive(BackDoorKey, true);
        ShowObjective(16);
        HasTyre = false;
    }
    // Everything below belongs to the web, so a check for other levels has to go above this
    // return.
    if (Mat.empty()) return;  // a level without a web
    Material& web = world().service<Rendering>().material(Mat);
    // Fades _Progress from the 0.8 set in creationSteps towards 0 over ten seconds of delta time.
    // From a timer of 0, five seconds give 0.8 - 0.8 * 0.5 = 0.4, and the 0.2 threshold is reached
    // at a timer of 0.75, after 7.5 seconds.
    if (web.getFloat("_Progress") > 0.2f && HasLighter) {
        timer += world().deltaTime() / 10;
        web.setFloat("_Progress", 0.8f + (0.0f - 0.8f) * std::clamp(timer, 0.0f, 1.0f));
    }
    // The value is read again, so the step that takes it below 0.2 also finishes the web in the
    // same call. Clearing HasLighter at the end keeps the level clear and the prompt from
    // repeating.
    if (web.getFloat("_Progress") < 0.2f && HasLighter) {
        Web.need("Web").setActive(false);
        gamecontroller.need("gamecontroller").LevelClear();
        WebBurning.need("WebBurning").stop();
        ShowObjective(storyObject(StoryId::Web).prompt);
        world().log("web false");
        HasLighter = false;
    }
}

// Handles objects recognised by name through the story table. Rows of another kind are left to the
// interactions by aim flag, and hit is read only when this frame's aim struck something.
void InteractionManager::namedInteractions() {
    if (!hitThisFrame_ || !world().input().getButtonDown("Interact")) return;
    const StoryObject* row = storyObject(hit.object->name);
    if (!row || row->kind != StoryObject::Kind::Named) return;
    switch (row->id) {
    case StoryId::Trunk:
        playMyAudio();
        trunkSpark.need("trunkSpark").setActive(false);
        nl::require<Animator>(trunk.need("trunk")).play("TrunkOpen");
        break;
    case StoryId::UpLadder:
    case StoryId::Hole:
        playMyAudio();
        world().log("level0006");
        gamecontroller.need("gamecontroller").LevelClear();
        break;
    case StoryId::Car:
        playMyAudio();
        // The tyre is not tested here, since storyChecks clears HasTyre once jack and tyre are
        // both held. Carrying the items only changes the message; the final scene also waits for
        // all three Use flags.
        if (!(HasJack && HasWaterBottle)) {
            showText("You have to find <color=green> Car Jack </color>,<color=green> Tyre </color> and <color=green> WATER </color>");
        } else {
            showText("You have to use <color=green> Car Jack</color>,<color=green> Tyre </color> and <color=green> WATER </color>");
            if (UseTyre && UseJack && UseWaterBottle) {
                FinalScene.need("FinalScene").play();
                ClearObjectives();
            }
        }
        break;
    case StoryId::Web:
        playMyAudio();
        if (!nl::Inventory::lighterInHand(world())) {
            world().log("web");
            // Independent of the test below: with the kit used and lighter empty, both prompts are
            // requested in one press, entry 1 first and entry 0 last.
            if (health.need("health").usedFAK) {
                world().log("after using kit find lighter");
                ShowObjective(row->morePrompts.at(1));
            }
            if (lighter) {
                showText("You need to find<color=green> Lighter</color> ");
            } else {
                showText("Use<color=green> Lighter</color> ");
                ShowObjective(row->morePrompts.at(0));
            }
        } else {
            HasLighter = true;  // the burning of the story checks starts
            world().log("playnig WEb sound");
            WebBurning.need("WebBurning").play();
            ClearObjectives();
        }
        break;
    default: break;
    }
}

// The chain gives pick-up flags priority, so an object that also carries a door or lamp flag is
// only examined or taken. Paper and lamp are ignored while an item is being examined.
void InteractionManager::interactByFlag() {
    const bool interact = world().input().getButtonDown("Interact");
    const bool examined = flags(world()).ExaminingObject;
    if (pickUpFlagSet()) {
        if (interact) examineStep();
        // If both buttons go down in one frame, the examine step runs first and has already
        // recorded the object in examined_, so taking it does not repeat the story step.
        if (world().input().getButtonDown("Submit2")) takeStep();
    } else if (aim_.OnTagPaper) {
        if (!examined && interact) paper();
    } else if (aim_.OnTagLamp) {
        if (!examined && interact) lamp();
    } else if (aim_.OnTagPlayAudio) {
        if (interact) playAudioObject();
    } else if (aim_.OnTagSecurityCam) {
        if (interact) securityCam();
    } else if (aim_.OnTagDoor) {
        // Called without a button test because furnitureRaycasted must follow the aim even when
        // nothing is pressed.
        doorOrDrawer();
    }
}

// Takes away movement and gameplay buttons and frees the cursor for the note. ClosePaper must undo
// each of these, so a change here needs its counterpart there.
void InteractionManager::paper() {
    playMyAudio();
    setGameplayButtons(false);
    flags(world()).ReadingPaper = true;
    if (auto* zoom = playerPart<ViewZoom>()) zoom->ZoomOut();
    Screen& screen = world().service<Screen>();
    screen.setCursorVisible(true);
    screen.setCursorLocked(false);
    targetPaperNote.need("targetPaperNote").FadeIn();
    setMovement(false);
    playRandom(PaperInteract, pickupVolume);
}

void InteractionManager::ClosePaper() {
    // The note is optional here, unlike in paper(), so the player gets the controls back even if
    // it has gone.
    if (Note* note = targetPaperNote.get()) note->ClosePage();
    flags(world()).ReadingPaper = false;
    setMovement(true);
    Screen& screen = world().service<Screen>();
    screen.setCursorVisible(false);
    screen.setCursorLocked(true);
    setGameplayButtons(true);
    if (auto* zoom = playerPart<ViewZoom>()) zoom->setEnabled(true);
}

void InteractionManager::lamp() {
    playMyAudio();
    Lamp& l = RaycastedLamp.need("RaycastedLamp");
    l.object().sendMessage(l.isOn ? "SwitchOff" : "SwitchOn");
}

void InteractionManager::playAudioObject() {
    playMyAudio();
    world().log("i m here");
    Telephonering.need("Telephonering").setActive(false);
    // Set in creationSteps and cleared here, so later presses skip the cutscene but still clear
    // the objectives.
    if (ZombieCutcseneBool) {
        ZombieComing.need("ZombieComing").play();
        ZombieCutcseneBool = false;
    }
    ClearObjectives();
    SceneObject& o = *hit.object;
    AudioSource* sound = o.getComponent<AudioSource>();
    if (!sound || !sound->isPlaying()) o.sendMessage("PlaySound");
}

void InteractionManager::securityCam() {
    playMyAudio();
    // A reference to the shared flag: the toggle below is seen by other code at once, and every
    // later line reads the new state.
    bool& using_ = flags(world()).UsingSecurityCam;
    SecurityMonitor& monitor = nl::require<SecurityMonitor>(*hit.object);
    using_ = !using_;
    setMovement(!using_);
    if (Player)
        for (MouseLook* look : Player->getComponentsInChildren<MouseLook>(true)) look->setEnabled(!using_);
    if (using_) {
        monitor.Enter();
    } else {
        monitor.Leave();
        if (auto* zoom = playerPart<ViewZoom>()) zoom->setEnabled(true);
    }
}

void InteractionManager::doorOrDrawer() {
    SceneObject& o = *hit.object;
    if (o.getComponent<DraggableDoor>()) {
        furnitureRaycasted = "DraggableDoor";  // the kit's draggable door follows the hand
    } else if (Door* door = o.getComponent<Door>()) {
        furnitureRaycasted = "NormalDoor";
        // Tests the held button, so normalDoor runs on every frame of a long press, while a drawer
        // reacts once per press. Code added to normalDoor must tolerate being repeated.
        if (world().input().getButton("Interact")) normalDoor(*door);
    } else if (Drawer* d = o.getComponent<Drawer>()) {
        furnitureRaycasted = "Drawer";
        if (world().input().getButtonDown("Interact")) drawer(*d);
    }
}

void InteractionManager::tellHowToUseHeldKey(const SceneObject& door) {
    // The player carries what opens this door: the Items screen, its slot, Use, here.
    if (!Inventory) return;
    const auto& slots = Inventory->slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        // Matches the very door object stored as the item's target, not its name, and stops at the
        // first slot that fits.
        if (slots[i].empty() || slots[i].target.get() != &door) continue;
        std::string name = slots[i].name;
        // toupper is undefined for negative values, which a plain char can hold, hence the cast.
        // An item "Garage Key" at index 2 is announced as GARAGE KEY with the keys I, 3 and U.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // the exact keys, then the buttons they stand for (a touch player taps those)
        const std::string n = std::to_string(i + 1);
        showText("YOU HAVE THE <color=green>" + name + "</color>: PRESS I, THEN " + n + ", THEN U (ITEMS, SLOT " + n + ", USE)");
        return;
    }
}

void InteractionManager::normalDoor(Door& door) {
    if (Inventory) Inventory->CloseInventory();
    playMyAudio();
    SceneObject& o = door.object();
    const StoryObject* row = storyObject(o.name);
    if (row && row->kind != StoryObject::Kind::Door) row = nullptr;
    // Any id other than the door ids compared below would do. It lets those comparisons fail
    // without a null test, and a match on one of them proves that row is set.
    const StoryId id = row ? row->id : StoryId::Drawer;  // Drawer: no door of the story
    switch (door.lockState) {
    case LockState::Locked:
        showText("IT'S LOCKED");
        o.sendMessage("PlayAudioClip", Arg{DoorGrab.lockedSound});
        // The door's own message follows at once and replaces the first on screen.
        if (row && id != StoryId::Escapedoor && !row->text.empty()) showText(std::string(row->text));  // the key it needs
        if (id == StoryId::MainDoor) {
            setActive(trunkSpark, true);
            if (row->gate(*this)) {
                showMarker(MainDoorKey, true);
                ShowObjective(row->prompt);
            }
            FlashText = false;
        } else if (id == StoryId::SecondWingDoor) {
            // SecondKey turns empty once the key is gone, so the trigger is switched on only while
            // that key is still in the level.
            if (HUDTrigger01 && SecondKey) HUDTrigger01->setActive(true);
        }
        // Runs last so that, when the player already holds the key, the instructions replace the
        // locked messages shown above.
        tellHowToUseHeldKey(o);
        break;
    case LockState::Jammed:
        if (id == StoryId::Escapedoor) {
            showText(std::string(row->text));
            o.sendMessage("PlayAudioClip", Arg{DoorGrab.lockedSound});
            // Makes the gun available that storyChecks waits for; taking it sets the companion
            // following again.
            setActive(PoliceGun, true);
            setCompanion(prisoner, false);
            StayHere.need("StayHere").play();
            POLICE.need("POLICE");
            showMarker(POLICE, true);
        } else {
            showText("IT'S JAMMED, Find something to open it");
            o.sendMessage("PlayAudioClip", Arg{DoorGrab.lockedSound});
        }
        break;
    case LockState::Open:
        // Keeps a held button from sending the action again while the door is still swinging.
        if (!door.isMoving) o.sendMessage("PerformAction");
        break;
    }
}

void InteractionManager::drawer(Drawer& d) {
    playMyAudio();
    SceneObject& o = d.object();
    // The row stores which spark field of this class belongs to the drawer. It is used without a
    // null test, so every row of kind Drawer must name one.
    if (const StoryObject* row = storyObject(o.name); row && row->kind == StoryObject::Kind::Drawer)
        (this->*(row->spark)).need(row->sparkField).setActive(false);
    switch (d.lockState) {
    case LockState::Locked:
        showText("IT'S LOCKED, YOU NEED A KEY");
        o.sendMessage("PlayAudioClip", Arg{DoorGrab.lockedSound});
        break;
    case LockState::Jammed:
        showText("IT'S JAMMED");
        o.sendMessage("PlayAudioClip", Arg{DoorGrab.lockedSound});
        break;
    case LockState::Open:
        if (!d.isMoving) o.sendMessage("PerformAction");
        break;
    }
}

}  // namespace nl
