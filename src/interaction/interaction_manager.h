#pragma once
// InteractionManager: the player's hands, one per level, on the player's view.
//
// Every frame it runs the level's story checks (the second key, the police gun, the jack and
// tyre, the burning web), fades the item-name label and the examine controls, casts the aim
// ray from the view's parent along the view's forward over `distance` on
// `layerMaskInteract`, shows the crosshairs, the Interact button and the aimed item's name,
// highlights the aimed object, sorts it into one aim flag by its tag, runs the named story
// interactions on an "Interact" press (trunk, ladder, hole, car, web) and then the interaction
// of the aim flag that applies (examine and take, paper, lamp, play-audio, security monitor,
// doors and drawers). It also holds the objective prompts and the named pick-up operations
// that the level's buttons and events call.
//
// Split by concern:
//   interaction_manager.cpp   binding, creation steps, the frame's order, shared helpers
//   interaction_aim.cpp       prompt fades, the aim ray, highlight, aim flags
//   interaction_story.cpp     story checks, named interactions, paper, lamp, audio, monitor, doors
//   interaction_pickup.cpp    examining, taking, the named pick-up operations
//
// Class-wide flags (`ExaminingObject`, `ReadingPaper`, `UsingSecurityCam`, `raycastingObj`)
// live in the world's class state: InteractionManager::flags(world).
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/doors.h"
#include "platform/inventory.h"
#include "platform/physics.h"
#include "platform/player.h"
#include "platform/props.h"
#include "platform/rendering.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

class gamecontroller;
class PlayerHealth;
struct StoryObject;

class InteractionManager : public Behaviour {
    NL_BINDING(InteractionManager)
public:
    /// The flags every instance shares, one set per world.
    struct ClassFlags {
        bool ExaminingObject = false;   ///< an item is before the view
        bool ReadingPaper = false;      ///< a note's page is open
        bool UsingSecurityCam = false;  ///< the security-monitor view is on
        bool raycastingObj = false;     ///< the aim ray rests on an item or an interact text
    };
    static ClassFlags& flags(World& w);

    // ---- 1. story references (level), in declared order ----
    Ref<CutscenePlayer> StayHere;
    Ref<SceneObject> FirstCellKey, SecondKey, ThirdKey, HUDTrigger01, HUDTrigger02, c4, PoliceGun;
    bool PoliceGunOnce = false;     ///< never cleared: the companion is switched on every frame
    Ref<SceneObject> prisoner, GunHud, POLICE;
    bool level2 = false, Level04 = false, Level05 = false, Level07 = false;  ///< which level this is
    Ref<SceneObject> GunPickButton;
    Ref<InventorySlot> slots;
    Ref<nl::Inventory> Inventory;   ///< runtime: found at the first frame
    Ref<PlayerHealth> health;       ///< runtime: found at the first frame
    Ref<SceneObject> Glow, SwitchGunButton, SlotGlow, InventoryGlow, SwitchGlow, InteractGlow;
    bool HasMainKey = false;
    Ref<SceneObject> MainDoorKey, UpperRoomKey, GarageKey, BackDoorKey, trunk, trunkSpark, MainDoor,
        MainDoorSpark, BackDoor, GarageDoor, UpperRoomDoor, Torch;
    std::vector<Ref<SceneObject>> objective;  ///< the objective prompts; ShowObjective(n) shows entry n
    Ref<AudioSource> myAudio, TrunkOpen;
    bool FlashText = false;
    Ref<SceneObject> lighter;
    std::string Mat;                ///< material of the spider web (its "_Progress")
    Ref<SceneObject> Web;
    Ref<AudioSource> WebBurning;
    bool HasLighter = false, HasJack = false, HasTyre = false, HasWaterBottle = false;  ///< runtime
    Ref<SceneObject> MorningTrigger, Hood, RDoor, LDoor;
    Ref<CutscenePlayer> AfterGarageKey, LeavingGarage, ZombieComing, FinalScene;
    Ref<nl::gamecontroller> gamecontroller;
    Ref<SceneObject> Telephontrigger, Telephonering, zombie, phone, FinalDoorTrigger, jack, tyre,
        WaterBottle, DestinationCar, InventoryButton;
    bool hasUpperRoomKey = false;
    Ref<SceneObject> gun;
    bool UseJack = false, UseTyre = false, UseWaterBottle = false;  ///< set by using the items
    Ref<SceneObject> FAKspark, LighterSpark, BatterySpark, JackSpark, TyreSpark, DrawrSpark;
    bool ZombieCutcseneBool = false;  ///< set at the first frame; cleared by the first play-audio use

    // ---- 2. aiming (level) ----
    Ref<SceneObject> normal_Crosshair, interact_Crosshair, InteractButton, PickButton;
    float distance = 2;             ///< world units the aim ray reaches
    int layerMaskInteract = static_cast<int>(Physics::kDefaultRaycastLayers);  ///< layers the ray sees
    Color RayGizmoColor{1, 0, 0, 1};
    /// Degrees off the crosshair within which an item in reach counts as aimed at though the
    /// ray misses it (small things on a table); 0: the ray alone.
    float aimTolerance = 7;
    /// World units within which an aimed item, door or text that is out of reach answers an
    /// Interact or Submit2 press with "Too far".
    static constexpr float kTooFarReach = 8;
    static constexpr const char* kTooFarText = "TOO FAR";

    // ---- 4. sounds (level) ----
    std::vector<std::string> ItemPickup, PaperInteract, ExaminedReveal;  ///< clips, one drawn at random
    std::string InventoryFull;      ///< clip
    float pickupVolume = 1, revealVolume = 1;

    // ---- 6. runtime state ----
    Ref<SceneObject> Player;        ///< the object named "Player"
    bool hasFlashlight = false;
    Ref<Note> targetPaperNote;      ///< the aimed note (its page fades in)
    Ref<SceneObject> raycasted_obj; ///< the aimed object
    Ref<Lamp> RaycastedLamp;        ///< the aimed lamp
    Ref<SceneObject> ExamineObjectInfoGUI, InteractInfoGui;  ///< "examineControls", "interactControl"
    bool ShowExaminingInfoGui = false;
    float RevealWait = 1;           ///< seconds of game time before an examined item is known
    Ref<SceneObject> ItemNameText;  ///< "itemName", with a Text
    bool FadeInteractInfoGUI = false;
    Ref<SceneObject> examineEyeIcon;  ///< "icon_examining"
    bool hasPeak = false, hasHBob = false;
    Ref<WeaponsManager> weaponManager;
    bool examining = false;
    Ref<Light> examinationLight;    ///< on "ExaminationLight"
    Ref<Camera> playerCam;          ///< on "Camera"
    std::string furnitureRaycasted;
    std::vector<Ref<SceneObject>> gameplaybuttons;  ///< the on-screen action buttons
    DoorGrabSettings DoorGrab;
    float maxDistanceGrab = 4;      ///< world units
    Ray playerAim;
    Ref<SceneObject> objectHeld;
    bool isObjectHeld = false, tryPickupObject = false;

    // ---- callbacks ----
    void Start() override;
    void Update() override;
    void OnDisable() override;

    // ---- objective prompts ----
    /// Sets every entry of `objective` inactive, then entry n active (a list too short for n
    /// ends the running step with a fault line).
    void ShowObjective(int n);
    /// Sets every entry inactive.
    void ClearObjectives();

    // ---- named operations (buttons and events) ----
    void FirstKey();
    void Key();
    void C4();
    void Health();
    void Food();
    void FlashLightBattery();
    void Lighter();
    void Ammo();
    void Gun();
    void FlashLight();
    void Gun05();
    void timee();
    void leve2();
    void level6();
    void LevelClearWithDelay();
    /// The note page's close button.
    void ClosePaper();

    // ---- read by tests and other behaviours ----
    struct AimFlags {
        bool OnTagKey = false, OnTagFlashlight = false, OnTagFlashlightBattery = false, OnTagDoor = false,
             OnTagPaper = false, OnTagTelecamera = false, OnTagLamp = false, OnTagPlayAudio = false,
             OnTagSecurityCam = false, OnTagFood = false, OnTagWeapon = false, OnTagAmmo = false,
             OnTagExamination = false, OnTagTrunk = false, OnTagLighter = false, OnTagMedKit = false,
             OnTagC4 = false;
    };
    const AimFlags& aimFlags() const { return aim_; }
    float webTimer() const { return timer; }
    bool secondKeyPending() const { return secondkeyOnce; }

    // ---- tags (fixed at creation) ----
    const std::string KeyTag = "Key", FlashlightTag = "Flashlight", FlashlightBatteryTag = "FlashlightBattery",
                      DoorTag = "Door", PaperTag = "Paper", TelecameraTag = "Telecamera", LampTag = "Lamp",
                      PlayAudioTag = "PlayAudio", SecurityCamTag = "SecurityCamera", FoodTag = "Food",
                      WeaponTag = "Weapon", AmmoTag = "Ammo", ExamineTag = "Examine", TrunkTag = "Trunk",
                      LighterTag = "TheLighter", MedkitTag = "MedKit", BombTag = "C4";

private:
    std::string interactPromptText_;  ///< the interact prompt's own text, from the first frame
    bool secondkeyOnce = true;
    float timer = 0;                ///< web burning, 0..1 over 10 s of game time
    RaycastHit hit;
    AimFlags aim_;
    bool hitThisFrame_ = false;     ///< the aim ray hit something this frame
    bool tooFarUp_ = false;         ///< "TOO FAR" was said and may still be on screen
    struct WasSet {
        bool SecondKey = false, PoliceGun = false, ThirdKey = false, c4 = false;
    } set_;                         ///< story objects the level set, read at the first frame
    std::vector<RefBase> removed_;  ///< objects this manager took (gone at the end of the frame)
    std::vector<RefBase> examined_; ///< items whose examine story step has run

    bool taken(const Ref<SceneObject>& o, bool wasSet) const;
    /// Takes an object out of the level: switched off at once, destroyed at the end of the frame.
    void removeFromLevel(SceneObject& o);
    void setMovement(bool on);
    /// A component of the player's (the "Player" object and its children), or null.
    template <class T>
    T* playerPart() const {
        return Player ? Player->getComponentInChildren<T>(true) : nullptr;
    }

    // interaction_lint.cpp
    static void lint(InteractionManager& m, const std::vector<SceneObject*>& scene,
                     std::vector<std::pair<std::string, std::string>>& out);

    // interaction_manager.cpp
    void showText(const std::string& text);
    void playMyAudio();
    void playRandom(const std::vector<std::string>& clips, float volume);
    void playInventoryFull();
    void setGameplayButtons(bool on);
    void examinationLightOff();
    static void setActive(const Ref<SceneObject>& o, bool on);
    static void showMarker(const Ref<SceneObject>& o, bool on);

    // interaction_aim.cpp
    void fadePrompts();
    /// The aim on nothing to act on: normal crosshair, no prompt, no highlight.
    void aimAtNothing();
    void aimRay();
    /// An item within `reach` and `aimTolerance` degrees of the aim that the view sees (nothing
    /// between), the nearest to the aim's line; null when none.
    SceneObject* itemNearAim(const Ray& aim, float reach) const;
    /// Interact or Submit2 pressed with nothing in reach: an item, door or text farther along
    /// the aim says "Too far".
    void tooFar();
    void setAimFlags();
    void highlight(SceneObject& o, bool on);

    // interaction_story.cpp
    void storyChecks();
    void namedInteractions();
    void interactByFlag();
    void paper();
    void lamp();
    void playAudioObject();
    void securityCam();
    void doorOrDrawer();
    /// A locked door whose key the player carries: tells him how to use it.
    void tellHowToUseHeldKey(const SceneObject& door);
    void normalDoor(Door& door);
    void drawer(Drawer& drawer);

    // interaction_pickup.cpp
    void creationSteps();
    bool pickUpFlagSet() const;
    void examineStep();
    void takeStep();
    void endExamining();
    /// An examined item's sparkle goes out (`required`: an unset sparkle is a fault).
    void sparkOff(const std::string& name, bool required);
    /// The story step of a first look at an item (its marker off, its objective shown).
    void examinedStory(SceneObject& o);
    void revealSound();
    void pickupSound();
    /// An item with its own pick-up button is taken by pressing it; false when it has none.
    bool takeByOwnButton(SceneObject& o);
    /// Out of the level with the pick-up sound, into the inventory first when `toInventory`.
    void pickUp(SceneObject& o, bool toInventory);
    /// The take of the aimed item by its aim flag (its tag).
    void takeByTag(SceneObject& o, const StoryObject* row);
    /// "TheLighter" items: the flashlight, and the car parts and the water bottle after it.
    void takeTorchTagged(SceneObject& o, const StoryObject* row);
    void takeWeapon(SceneObject& o);
    void takeKey(const StoryObject& key);
    bool inventoryFull(const char* message);
    void takeButtonItem(const char* fullText, const char* gotText, bool reveal);
    SceneObject* aimedObject() const;
};

}  // namespace nl
