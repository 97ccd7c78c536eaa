/*
 * Holds the items the player carries in a row of slots and moves pickups into it. An InventoryItem
 * packs its fields into an ItemData and hands it to Inventory::addItem, which puts it in the first
 * empty slot; refreshSlots then copies the slots and the selection to the InventorySlot components
 * for display. What using an item does is decided by a rule installed per world, and the inventory
 * only reports the outcome as text. Slots are made on first need, so methods that change them call
 * ensureSlots first. Items can also be highlighted, or held before the view and put back.
 */
#include "platform/inventory.h"

#include <cctype>

#include "platform/physics.h"
#include "platform/player.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace nl {

namespace {
// Class-wide state of the inventory, one per world (two worlds in one process share none).
struct InventoryShared {
    bool lighterInHand = false;
    // Empty until setItemUseRule is called; UseSelected then answers as if the item had no use
    // here.
    ItemUseRule useRule;
};
}  // namespace

const std::vector<std::string>& itemKindNames() {
    // Built on the first call and kept, so the returned reference stays good for later callers.
    static const std::vector<std::string> names = {
        "NONE", "Firegun", "Melee", "Ammo", "Flashlight", "FlashlightBatteries", "DigitalCamera",
        "Medikit", "Eatable", "Key", "MainDoorKey", "UpperRoomKey", "GarageKey", "BackDoorKey",
        "OnlyExamination", "lighter", "Jack", "Tyre", "WaterBottle", "C4", "BloodyHammer"};
    return names;
}

// ---------------------------------------------------------------- InventoryItem

namespace {
// The physics world reads the flag when the body joins it: the body leaves and joins again.
void setKinematic(Rigidbody& body, bool on) {
    // An unchanged flag returns here, so the body does not leave and rejoin the physics world for
    // nothing.
    if (body.isKinematic == on) return;
    body.isKinematic = on;
    // A disabled body is left alone: the off and on below would otherwise switch it on as a side
    // effect.
    if (body.enabled()) {
        body.setEnabled(false);
        body.setEnabled(true);
    }
}
}  // namespace

NL_REGISTER(InventoryItem, Behaviour)

void InventoryItem::bind(Binder<InventoryItem>& b) {
    b.field("itemName", &InventoryItem::itemName);
    b.field("information", &InventoryItem::information);
    b.enumField("kind", &InventoryItem::kind, itemKindNames());
    b.field("icon", &InventoryItem::icon);
    b.field("ammunition", &InventoryItem::ammunition).unit("rounds").range(0, 1e6f);
    b.field("weapon", &InventoryItem::weapon);
    b.field("healthValue", &InventoryItem::healthValue).unit("health points").range(0, 1e6f);
    b.field("target", &InventoryItem::target);
    b.field("known", &InventoryItem::known);
    b.field("emission", &InventoryItem::emission);
    b.field("noEmission", &InventoryItem::noEmission);
    b.field("examineDistance", &InventoryItem::examineDistance).unit("world units").range(0.05f, 10);
    b.method("Examine", &InventoryItem::Examine);
    b.method("RestorePos", &InventoryItem::RestorePos);
    b.method("Reveal", &InventoryItem::Reveal);
    b.method("RevealExamined", &InventoryItem::RevealExamined);
}

ItemData InventoryItem::data() const {
    ItemData d;
    // An item given no name of its own goes by the name of its scene object.
    d.name = itemName.empty() ? name() : itemName;
    d.information = information;
    d.kind = kind;
    d.icon = icon;
    d.ammunition = ammunition;
    d.weapon = weapon;
    d.healthValue = healthValue;
    d.target = target;
    return d;
}

// Only copies the item's data: the scene object stays as it is, and the caller acts on the result,
// where false means that nothing was stored.
bool InventoryItem::addTo(Inventory& inventory) const {
    ItemData d = data();
    return inventory.addItem(d.name, d.information, d.kind, d.icon, d.ammunition, d.weapon,
                             d.healthValue, d.target);
}

// The emission object is asked first and wins even when noEmission is set; noEmission and the
// NoEmission component only hold back the child light used in its place.
void InventoryItem::setHighlight(bool on) {
    highlighted_ = on;
    if (emission) {
        emission->setActive(on);
        return;
    }
    if (noEmission || getComponent<NoEmission>()) return;
    // No highlight object: a light among the children stands in for it.
    for (Transform* c : transform().children()) {
        // Only the first child with a Light is switched; further lights keep their state.
        if (Light* l = c->object().getComponent<Light>()) {
            l->setEnabled(on);
            return;
        }
    }
}

void InventoryItem::Examine() {
    // A second call would save the place in the hand as the place to return to, and RestorePos
    // could not bring the item back.
    if (examined_) return;
    SceneObject* view = world().findWithTag("MainCamera");
    if (!view) {
        world().log("error: Examine on " + object().path() + ": no object tagged MainCamera");
        return;
    }
    // Saved relative to the parent, so if the parent moves meanwhile the item returns to the same
    // spot on it, not to its old place in the world.
    restoreParent_ = transform().parent();
    restorePos_ = transform().localPosition();
    restoreRot_ = transform().localRotation();
    Transform& v = view->transform();
    // A loose item would fall out of the hand: it is held still while examined.
    if (auto* body = getComponent<Rigidbody>()) {
        // Remembered before the switch, so a body that was kinematic all along stays so after
        // RestorePos.
        wasKinematic_ = body->isKinematic;
        body->setVelocity(Vec3{0});
        setKinematic(*body, true);
    }
    // Held in front of the view, facing it, and carried with it while examined.
    transform().setParent(&v, true);
    transform().setLocalPosition(Vec3{0, 0, examineDistance});
    transform().setLocalRotation(math::euler(0, 180, 0));
    examined_ = true;
}

void InventoryItem::RestorePos() {
    if (!examined_) return;
    // The parent goes first, because the saved position and rotation are relative to it.
    transform().setParent(restoreParent_, false);
    transform().setLocalPosition(restorePos_);
    transform().setLocalRotation(restoreRot_);
    // Done last, so the body rejoins the physics world with the item already back in place.
    if (auto* body = getComponent<Rigidbody>()) setKinematic(*body, wasKinematic_);
    examined_ = false;
}

void InventoryItem::Reveal() { known = true; }

// A coroutine: known turns true only when the wait is over. It does not look at examined_, so the
// item is revealed even if it was put back meanwhile.
Routine InventoryItem::RevealExamined(float seconds) {
    co_await waitSeconds(seconds);
    known = true;
}

NL_REGISTER(NoEmission, Behaviour)
void NoEmission::bind(Binder<NoEmission>&) {}

// Works for objects that are not inventory items as well: an InventoryItem decides for itself, and
// anything else gets the child light treatment unless a NoEmission component opts it out.
void setAimHighlight(SceneObject& o, bool on) {
    if (auto* item = o.getComponent<InventoryItem>()) {
        item->setHighlight(on);
        return;
    }
    if (o.getComponent<NoEmission>()) return;
    for (Transform* c : o.transform().children()) {
        if (Light* l = c->object().getComponent<Light>()) {
            l->setEnabled(on);
            return;
        }
    }
}

// ---------------------------------------------------------------- InteractText, InventorySlot

NL_REGISTER(InteractText, Behaviour)
void InteractText::bind(Binder<InteractText>& b) {
    b.field("text", &InteractText::text);
    b.field("prompt", &InteractText::prompt);
}

NL_REGISTER(InventorySlot, Behaviour)
void InventorySlot::bind(Binder<InventorySlot>& b) {
    // Indices count from 0, so 31 is the last slot of the largest slotCount, 32.
    b.field("index", &InventorySlot::index).range(0, 31);
    b.field("icon", &InventorySlot::icon);
    b.field("itemName", &InventorySlot::itemName).runtime();
    b.field("selected", &InventorySlot::selected);
}

// ---------------------------------------------------------------- Inventory

NL_REGISTER(Inventory, Behaviour)

void Inventory::bind(Binder<Inventory>& b) {
    b.field("slotCount", &Inventory::slotCount).unit("slots").range(1, 32);
    b.field("slotObjects", &Inventory::slotObjects);
    b.field("panel", &Inventory::panel);
    b.field("LevelClearPanel", &Inventory::LevelClearPanel);
    b.field("DoOnce1", &Inventory::DoOnce1);
    b.field("DoOnce2", &Inventory::DoOnce2);
    b.field("DoOnce3", &Inventory::DoOnce3);
    b.field("DoOnce4", &Inventory::DoOnce4);
    b.field("bomb1", &Inventory::bomb1);
    b.field("bomb2", &Inventory::bomb2);
    b.field("bomb3", &Inventory::bomb3);
    b.field("bomb4", &Inventory::bomb4);
    b.field("bomb11", &Inventory::bomb11);
    b.field("bomb22", &Inventory::bomb22);
    b.field("bomb33", &Inventory::bomb33);
    b.field("bomb44", &Inventory::bomb44);
    b.field("Aud", &Inventory::Aud);
    b.field("count", &Inventory::count).unit("charges").range(0, 1000);
    b.field("text", &Inventory::text);
    b.field("ExplosionButton", &Inventory::ExplosionButton);
    b.method("SelectSlot", &Inventory::SelectSlot);
    b.method("UseSelected", &Inventory::UseSelected);
    b.method("OpenInventory", &Inventory::OpenInventory);
    b.method("CloseInventory", &Inventory::CloseInventory);
    b.order(-50);  // the slots exist before any behaviour's first frame adds to them
}

void Inventory::Awake() {
    ensureSlots();
    addCloseButton();
}

// A screen that can be opened can be closed: a panel without a button of its own that calls
// CloseInventory gets one, a small "x" just right of it.
void Inventory::addCloseButton() {
    SceneObject* p = panel.get();
    if (!p) return;
    // Any button whose click calls something named CloseInventory counts as a close button,
    // whichever object the call is aimed at.
    for (Button* b : p->getComponentsInChildren<Button>(true))
        for (const EventCall& c : b->onClick.calls)
            if (c.method == "CloseInventory") return;
    SceneObject* close = world().createObject("Close", p);
    auto* rt = close->addComponent<RectTransform>();
    // Equal anchors pin the button to one point, the middle of the panel's right edge, so it keeps
    // its 30 by 30 size whatever the size of the panel.
    rt->anchorMin = rt->anchorMax = Vec3(1, 0.5f, 0);
    rt->position = Vec3(22, 0, 0);
    rt->size = Vec3(30, 30, 0);
    auto* b = close->addComponent<Button>();
    b->label = "x";
    // The call is by name: "CloseInventory" must stay the same here, in bind and in the search
    // above.
    b->onClick.calls.push_back(EventCall{Ref<SceneObject>(&object()), "Inventory", "CloseInventory", Arg{}});
}

// The slots are made on first need, so an inventory on an object that starts inactive (no
// creation yet) still takes items.
void Inventory::ensureSlots() {
    if (ready_) return;
    ready_ = true;
    // slotCount is read only here, so changing it later neither adds nor removes slots.
    slots_.assign(static_cast<size_t>(slotCount), ItemData{});
    FreeSlots = slotCount;
    selectedSlot = -1;
    refreshSlots();
}

bool Inventory::addItem(const ItemData& item) {
    ensureSlots();
    if (FreeSlots < 1) return false;
    for (auto& s : slots_) {
        if (s.empty()) {
            s = item;
            --FreeSlots;
            refreshSlots();
            return true;
        }
    }
    return false;
}

// Gathers loose values into an ItemData, so that both forms store through the same path.
bool Inventory::addItem(const std::string& name, const std::string& information, ItemKind kind,
                        const std::string& icon, int ammunition, Ref<SceneObject> weapon,
                        float healthValue, Ref<SceneObject> target) {
    ItemData d;
    d.name = name;
    d.information = information;
    d.kind = kind;
    d.icon = icon;
    d.ammunition = ammunition;
    d.weapon = weapon;
    d.healthValue = healthValue;
    d.target = target;
    return addItem(d);
}

// Const, so it cannot make the slots: before the first ensureSlots the list is empty and the
// answer is -1. Empty slots are skipped because they still hold a default kind, which a search for
// that kind would match.
int Inventory::findKind(ItemKind kind) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i].empty() && slots_[i].kind == kind) return static_cast<int>(i);
    return -1;
}

void Inventory::emptySlot(int i) {
    ensureSlots();
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is
    // caught the same way.
    slots_.at(static_cast<size_t>(i)) = ItemData{};
    // An emptied slot may not stay selected.
    if (selectedSlot == i) selectedSlot = -1;
    refreshSlots();
}

// An index out of range or an empty slot clears the selection instead of failing, so
// SelectSlot(-1) is a way to deselect.
void Inventory::SelectSlot(int i) {
    ensureSlots();
    if (i < 0 || i >= static_cast<int>(slots_.size()) || slots_[static_cast<size_t>(i)].empty())
        selectedSlot = -1;
    else
        selectedSlot = i;
    refreshSlots();
}

namespace {
std::string upper(std::string s) {
    // std::toupper is undefined for most negative values, and plain char may be signed, hence the
    // step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void Inventory::UseSelected() {
    ensureSlots();
    if (selectedSlot < 0 || selectedSlot >= static_cast<int>(slots_.size()) ||
        slots_[static_cast<size_t>(selectedSlot)].empty()) {
        showText("CHOOSE AN ITEM'S SLOT FIRST, THEN USE");
        return;
    }
    // Copied before the rule runs, since the rule may empty the slot and the name is needed for
    // the message afterwards.
    const std::string name = upper(slots_[static_cast<size_t>(selectedSlot)].name);
    const TextDisplay* display = nullptr;
    if (SceneObject* p = world().find("Player")) display = p->getComponent<TextDisplay>();
    // Compared after the rule has run to learn whether it spoke: if the count goes from 7 to 8,
    // the player already has an answer and the "USED THE" line is left out.
    const int toldBefore = display ? display->received() : 0;
    // Stays so when no rule is installed, which gives the player the "can't use it here" line.
    ItemUse result = ItemUse::NotHere;
    // a copy: the rule may install another while it runs
    if (ItemUseRule rule = world().classState<InventoryShared>().useRule) result = rule(*this, selectedSlot);
    if (result == ItemUse::NotHere) showText("YOU CAN'T USE IT HERE");
    else if (result == ItemUse::NotUsable) showText("NOTHING TO DO WITH THE " + name + " HERE");
    else if (display && display->received() == toldBefore) showText("USED THE " + name);  // the rule said nothing
}

void Inventory::OpenInventory() {
    open_ = true;
    if (panel) panel->setActive(true);
}

void Inventory::CloseInventory() {
    open_ = false;
    if (panel) panel->setActive(false);
}

void Inventory::showText(const std::string& t) {
    // Marks the texts sent in this scope as the inventory's own, so a newer answer from it
    // replaces the one on show instead of waiting in TextDisplay's queue.
    TextDisplay::Sender from(world(), this);
    if (SceneObject* p = world().find("Player")) p->sendMessage("ShowTextInfo", Arg{t});
}

bool& Inventory::lighterInHand(World& w) { return w.classState<InventoryShared>().lighterInHand; }

void Inventory::setItemUseRule(World& w, ItemUseRule rule) { w.classState<InventoryShared>().useRule = std::move(rule); }

// Copies the slots out to the display objects; nothing is read back from them, so it must run
// after each change of slots_ or selectedSlot. Once slotObjects has entries the panel is not
// searched again, and slot objects added later are not picked up.
void Inventory::refreshSlots() {
    // A level that lists no slot objects has them under its inventory screen.
    if (slotObjects.empty() && panel)
        for (InventorySlot* slot : panel->getComponentsInChildren<InventorySlot>(true)) slotObjects.emplace_back(slot);
    for (auto& ref : slotObjects) {
        InventorySlot* s = ref.get();
        if (!s) continue;
        // More display objects than slots is allowed: with 8 slots, the object with index 9 shows
        // an empty icon and name.
        size_t i = static_cast<size_t>(s->index);
        s->icon = i < slots_.size() ? slots_[i].icon : std::string{};
        s->itemName = i < slots_.size() ? slots_[i].name : std::string{};
        // With nothing selected, selectedSlot is -1, which no index in range equals.
        s->selected = static_cast<int>(i) == selectedSlot;
    }
}

}  // namespace nl
