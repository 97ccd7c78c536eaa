// The story objects' table (see story_objects.h).
#include "interaction/story_objects.h"

#include "interaction/interaction_manager.h"

#include <stdexcept>

namespace nl {

namespace {
// Two overloads let one NL_NEED body serve both kinds of field: a reference counts as set when it
// exists, a string when it isn't empty.
bool isSet(const RefBase& r) { return r.exists(); }
bool isSet(const std::string& s) { return !s.empty(); }
}  // namespace

// A reference the row needs, by its field's name.
#define NL_NEED(field) StoryNeed{#field, [](const InteractionManager& m) { return isSet(m.field); }}
// The story reference that switches a row's prompt on.
#define NL_GATE(field) [](const InteractionManager& m) { return static_cast<bool>(m.field); }

// The lambda builds the table once, on the first call, and it is const from then on, which is why
// storyObject can hand out pointers and references into it. Row order matters to the look-ups:
// they take the first match.
const std::vector<StoryObject>& storyObjects() {
    using I = InteractionManager;
    using K = StoryObject::Kind;
    using S = StoryId;
    static const std::vector<StoryObject> table = [] {
        std::vector<StoryObject> t;
        // The returned reference points into the growing vector, so it holds only until the next
        // row call, which may move the rows. Finish one row before adding another, as the small
        // blocks below do. Fields not set here keep the header's defaults.
        auto row = [&](S id, K kind, std::string_view name, std::string_view what) -> StoryObject& {
            StoryObject& r = t.emplace_back();
            r.id = id;
            r.kind = kind;
            r.name = name;
            r.what = what;
            return r;
        };
        // ---- named interactions: an "Interact" press on the object
        row(S::Trunk, K::Named, "Muscle_2_Trunk", "the object").needs = {NL_NEED(trunk), NL_NEED(trunkSpark)};
        row(S::UpLadder, K::Named, "UpLadder", "the way out");
        row(S::Hole, K::Named, "Hole", "the way out");
        row(S::Car, K::Named, "Example_Assembly", "the car").needs = {NL_NEED(FinalScene)};
        {
            StoryObject& web = row(S::Web, K::Named, "web", "the spider web");
            web.prompt = 9;              // burnt
            web.morePrompts = {22, 8};   // "use the lighter"; "find the lighter" once the kit is used
            web.needs = {NL_NEED(Mat), NL_NEED(Web), NL_NEED(WebBurning)};
        }
        // ---- by tag
        row(S::PlayAudioTag, K::Tag, "PlayAudio", "an object tagged").needs = {NL_NEED(Telephonering), NL_NEED(ZombieComing)};
        {
            // every item of this tag is taken as the flashlight first (the jack and the tyre too)
            StoryObject& torch = row(S::LighterTag, K::Tag, "TheLighter", "an item tagged");
            torch.text = "YOU GOT<color=yellow> FLASHLIGHT</color>";
            torch.needs = {NL_NEED(Glow)};
        }
        {
            StoryObject& gun = row(S::WeaponTag, K::Tag, "Weapon", "an item tagged");
            gun.prompt = 11;
            gun.text = "YOU GOT<color=red> COLT.357</color>";
            gun.needs = {NL_NEED(SwitchGunButton), NL_NEED(SwitchGlow), NL_NEED(Telephontrigger), NL_NEED(phone)};
        }
        {
            StoryObject& battery = row(S::BatteryTag, K::Tag, "FlashlightBattery", "an item tagged");
            battery.prompt = 11;  // switched off when the battery is taken
            battery.text = "YOU GOT<color=yellow> FLASHLIGHT BATTERY</color>";
        }
        // ---- items examined and taken
        auto item = [&](S id, std::string_view name, Ref<SceneObject> I::*spark, const char* sparkField) -> StoryObject& {
            // A pointer to a member can't be turned back into its name, so the name is passed
            // beside it as text. Keep the two alike, as in &I::TyreSpark with "TyreSpark"; the
            // compiler doesn't compare them.
            StoryObject& r = row(id, K::Item, name, "the item");
            r.spark = spark;
            r.sparkField = sparkField;
            return r;
        };
        {
            StoryObject& kit = item(S::FirstAIDKit, "FirstAIDKit", &I::FAKspark, "FAKspark");
            kit.prompt = 6;
            kit.text = "YOU GOT<color=yellow> FIRST AID KIT</color>";
        }
        // Both spares share one StoryId, so a look-up by id gives the first, while a look-up by
        // name tells them apart. The second name begins with a space, and names are compared
        // exactly, so the space has to stay.
        for (std::string_view spare : {"First AID Kit (1)", " First AID Kit (2)"})
            row(S::SpareFirstAIDKit, K::Item, spare, "the item").text = "YOU GOT<color=yellow> FIRST AID KIT</color>";
        {
            StoryObject& water = item(S::WaterBottle, "WaterBottle", &I::BatterySpark, "BatterySpark");
            water.prompt = 21;
            water.text = "YOU GOT<color=green> WATER BOTTLE </color>";
            water.interactButton = true;
        }
        {
            StoryObject& lighter = item(S::Lighter, "Lighter", &I::LighterSpark, "LighterSpark");
            lighter.prompt = 19;
            lighter.text = "YOU GOT<color=green> LIGHTER</color>";
            lighter.needs = {NL_NEED(InventoryButton)};
        }
        {
            StoryObject& tyre = item(S::Tyre, "Tyre", &I::TyreSpark, "TyreSpark");
            tyre.text = "YOU GOT<color=green> TYRE</color>";
            tyre.interactButton = true;
            tyre.prompt = 16;  // with the jack: the back-door key shows
            tyre.with = "Jack";
        }
        {
            StoryObject& jack = item(S::Jack, "Jack", &I::JackSpark, "JackSpark");
            jack.text = "YOU GOT<color=green> JACK</color>";
            jack.interactButton = true;
        }
        // row returns a reference, so a row with one extra field can set it in the same statement.
        // The charge's text stays empty and its prompt -1.
        row(S::C4Charge, K::Item, "c4", "the item").interactButton = true;
        {
            StoryObject& key = row(S::MainDoorKey, K::Item, "MainDoorkey", "the item");
            key.prompt = 4;  // when examined
            // I::MainDoorKey is the manager's reference and S::MainDoorKey the row's id. The
            // object's own name is "MainDoorkey", with a small k, and the exact comparison depends
            // on that.
            key.marker = &I::MainDoorKey;
            key.text = "YOU GOT<color=green> MAINDOOR KEY</color>";
            key.needs = {NL_NEED(InventoryButton)};
        }
        {
            StoryObject& torch = row(S::Flashlight, K::Item, "Flashlight", "the item");
            torch.prompt = 1;  // when examined
            torch.marker = &I::Torch;
        }
        {
            StoryObject& key = row(S::UpperRoomKey, K::Item, "upperRoomKey", "the item");
            key.prompt = 13;
            // Prompt 13 counts only in a level where the manager's UpperRoomKey reference is set.
            key.gate = NL_GATE(UpperRoomKey);
            key.text = "YOU GOT<color=green> UPPER BEDROOM KEY</color>";
        }
        {
            StoryObject& key = row(S::GarageKey, K::Item, "GarageKey", "the item");
            key.prompt = 14;
            key.gate = NL_GATE(GarageKey);
            key.text = "YOU GOT<color=green> GARAGE KEY</color>";
        }
        {
            StoryObject& key = row(S::BackDoorKey, K::Item, "BackDoorKey", "the item");
            key.prompt = 17;
            key.gate = NL_GATE(BackDoorKey);
            key.text = "YOU GOT<color=green> BACKDOOR KEY</color>";
            key.needs = {NL_NEED(Hood), NL_NEED(LDoor), NL_NEED(RDoor)};
            // Hood, LDoor and RDoor are needed whatever the gate says, while these two count only
            // when BackDoorKey is set.
            key.gatedNeeds = {NL_NEED(MorningTrigger), NL_NEED(LeavingGarage)};
        }
        // ---- items taken by their own button (InteractionManager::Key)
        row(S::SecondWingKey, K::Item, "2nd Key", "the item").text = "YOU GOT<color=green> 2ND WING KEY</color>";
        row(S::Cell003Key, K::Item, "3rd Key", "the item").text = "YOU GOT<color=green> CELL 003 KEY</color>";
        row(S::Cell002Key, K::Item, "FirstCellKey", "the item").text = "YOU GOT<color=green> CELL 002 KEY</color>";
        // ---- doors and drawers
        {
            StoryObject& door = row(S::MainDoor, K::Door, "MainDoor", "the locked door");
            door.prompt = 3;
            // The gate is the key's reference, not one of the door's own, so prompt 3 counts only
            // where the level sets that key.
            door.gate = NL_GATE(MainDoorKey);
        }
        // This door and the next three set no prompt, so it stays at -1 and the text alone tells
        // which key is missing.
        row(S::BackDoor, K::Door, "BackDoor", "the locked door").text = "IT'S LOCKED, YOU NEED <color=green> BACKDOOR KEY</color>";
        row(S::GarageDoor, K::Door, "GarageDoor", "the locked door").text =
            "IT'S LOCKED, YOU NEED <color=green> GARAGEDOOR KEY</color>";
        row(S::UpperRoomDoor, K::Door, "UpperRoomDoor", "the locked door").text =
            "IT'S LOCKED, YOU NEED <color=green> UPPER BEDROOM KEY</color>";
        row(S::SecondWingDoor, K::Door, "SecondWingDoor", "the locked door").text =
            "IT'S LOCKED, YOU NEED <color=green> SECOND WING KEY</color>";
        {
            StoryObject& door = row(S::Escapedoor, K::Door, "Escapedoor", "the jammed door");
            door.text = "IT'S JAMMED, YOU NEED <color=green> GUN</color>";
            door.needs = {NL_NEED(prisoner), NL_NEED(StayHere), NL_NEED(POLICE)};
        }
        {
            StoryObject& drawer = row(S::Drawer, K::Drawer, "Drawer", "the drawer");
            // Set by hand rather than through item, which would make the row Kind::Item instead of
            // Kind::Drawer.
            drawer.spark = &I::DrawrSpark;
            drawer.sparkField = "DrawrSpark";
        }
        return t;
    }();
    return table;
}

#undef NL_NEED
#undef NL_GATE

// Scans for an exact, case-sensitive match. Tag rows are skipped because their name is a tag, not
// an object's name: "Weapon" gives null, "Lighter" gives its row.
const StoryObject* storyObject(std::string_view name) {
    for (const StoryObject& r : storyObjects())
        if (r.kind != StoryObject::Kind::Tag && r.name == name) return &r;
    return nullptr;
}

const StoryObject& storyObject(StoryId id) {
    for (const StoryObject& r : storyObjects())
        if (r.id == id) return r;
    // Reached only when a StoryId has no row. That is a slip in the table and not in a level, so
    // it throws instead of returning null; a new enum value needs its row.
    throw std::logic_error("no story object row");
}

}  // namespace nl
