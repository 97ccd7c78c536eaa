#pragma once
// The objects a level's story hands to the interaction manager by name (or by tag): what each
// does, the objective prompt it shows, its sparkle, the text it shows and the manager's
// references it needs. The manager's steps look a name up here and its lint walks the rows,
// so a name, its prompt number and its references stand in this one table
// (story_objects.cpp); adding a story object is a row, and a case where the manager acts on it.
#include <string>
#include <string_view>
#include <vector>

namespace nl {

class InteractionManager;
class SceneObject;
template <class T>
class Ref;

/// Which row: the manager's steps switch on this, never on the name.
enum class StoryId {
    // named interactions (an "Interact" press on the object)
    Trunk, UpLadder, Hole, Car, Web,
    // items examined and taken
    FirstAIDKit, SpareFirstAIDKit, WaterBottle, Lighter, Tyre, Jack, C4Charge, MainDoorKey, Flashlight,
    UpperRoomKey, GarageKey, BackDoorKey,
    // items taken by their own button
    SecondWingKey, Cell003Key, Cell002Key,
    // doors and drawers
    MainDoor, BackDoor, GarageDoor, UpperRoomDoor, SecondWingDoor, Escapedoor, Drawer,
    // by tag
    PlayAudioTag, LighterTag, WeaponTag, BatteryTag,
};

/// A reference of the manager's that a row needs: its field name and whether the level set it.
struct StoryNeed {
    std::string_view field;
    bool (*isSet)(const InteractionManager&) = nullptr;
};

struct StoryObject {
    enum class Kind { Named, Item, Door, Drawer, Tag };
    StoryId id = StoryId::Trunk;
    Kind kind = Kind::Named;
    std::string_view name;  ///< the object's name, or the tag (Kind::Tag)
    std::string_view what;  ///< how lint names it: "the item \"Lighter\""
    int prompt = -1;        ///< the objective prompt it shows (examined, taken, locked, burnt)
    std::vector<int> morePrompts;  ///< other prompts it may show (lint counts them)
    Ref<SceneObject> InteractionManager::*spark = nullptr;  ///< its sparkle, switched off when handled
    const char* sparkField = "";
    Ref<SceneObject> InteractionManager::*marker = nullptr;  ///< its marker, hidden when examined
    std::string_view text;  ///< what it shows when taken, or (a door) when found locked or jammed
    bool interactButton = false;  ///< aimed at, the Interact button shows (the car parts, the charge)
    std::vector<StoryNeed> needs;  ///< references it always needs
    /// The story reference that makes its prompt and `gatedNeeds` count (null: always).
    bool (*gate)(const InteractionManager&) = nullptr;
    std::vector<StoryNeed> gatedNeeds;
    std::string_view with;  ///< another object that must be in the level too ("Jack" with "Tyre")
};

/// Every row, in the order lint reports them.
const std::vector<StoryObject>& storyObjects();
/// The row of the object named `name` (name rows only), or null.
const StoryObject* storyObject(std::string_view name);
const StoryObject& storyObject(StoryId id);

}  // namespace nl
