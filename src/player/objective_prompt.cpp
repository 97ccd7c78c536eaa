/*
 * Keeps an on-screen prompt in step with the game. While the prompt is active, each Update first
 * settles its place in the story order, then tests for a held item, an open door and finished
 * parts, and the first test that applies switches the prompt off and returns. Only a prompt that
 * passes them all has its text refilled, from the template that Awake saved. Prompts meet through
 * one record per world: the step reached and the prompt that set it.
 */
#include "player/objective_prompt.h"

#include "platform/doors.h"
#include "platform/inventory.h"

#include <cctype>

namespace nl {

namespace {
struct ObjectiveShared {
    int reached = -1;
    Ref<SceneObject> reachedPrompt;
};

std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Zero to ten come out as words, anything else as digits: 2 gives "two" or "Two", 12 gives "12"
// either way.
std::string word(int n, bool capital) {
    static const char* words[] = {"none", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    std::string w = n >= 0 && n <= 10 ? words[n] : std::to_string(n);
    if (capital && !w.empty()) w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    return w;
}

// The search resumes after the inserted text, so a replacement that contains the token is not
// expanded again. `from` must not be empty, or the loop would never end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}
}  // namespace

NL_REGISTER(ObjectivePrompt, Behaviour)

void ObjectivePrompt::bind(Binder<ObjectivePrompt>& b) {
    b.field("step", &ObjectivePrompt::step).range(-1, 1000);
    b.field("unlessHeld", &ObjectivePrompt::unlessHeld).unit("item names or kind names");
    b.field("instead", &ObjectivePrompt::instead);
    b.field("doneWhenOpen", &ObjectivePrompt::doneWhenOpen);
    b.field("countFrom", &ObjectivePrompt::countFrom);
    b.field("countTotal", &ObjectivePrompt::countTotal).range(0, 1000);
    b.field("parts", &ObjectivePrompt::parts);
    b.field("partNames", &ObjectivePrompt::partNames);
}

int ObjectivePrompt::reachedStep(World& w) {
    const ObjectiveShared& shared = w.classState<ObjectiveShared>();
    // The stored number is reset only in a prompt's Update, so it may be stale here; it counts
    // only while the prompt that set it still exists.
    return shared.reachedPrompt.get() ? shared.reached : -1;
}

std::string ObjectivePrompt::withCount(const std::string& text, int left, int total) {
    std::string s = text;
    const int done = total - left;
    replaceAll(s, "{left}", std::to_string(left));
    replaceAll(s, "{done}", std::to_string(done));
    replaceAll(s, "{Left}", word(left, true));
    replaceAll(s, "{Done}", word(done, true));
    replaceAll(s, "{left_w}", word(left, false));
    replaceAll(s, "{done_w}", word(done, false));
    return s;
}

std::string ObjectivePrompt::listed(const std::vector<std::string>& names) {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) s += i + 1 == names.size() ? " and " : ", ";
        s += names[i];
    }
    return s;
}

std::vector<std::string> ObjectivePrompt::remainingParts() const {
    std::vector<std::string> left;
    for (size_t i = 0; i < parts.size(); ++i) {
        const SceneObject* part = parts[i].get();
        // A part whose object is gone counts as not done, so it keeps the prompt from finishing.
        if (part && part->activeSelf()) continue;
        left.push_back(i < partNames.size() ? partNames[i] : (part ? std::string(part->name) : std::string("?")));
    }
    return left;
}

void ObjectivePrompt::Awake() {
    // Filling overwrites the tokens in the shown text, so later counts can only be put into this
    // untouched copy.
    if (Text* t = getComponent<Text>()) template_ = t->text;
}

bool ObjectivePrompt::holdsNeedlessItem() const {
    if (unlessHeld.empty()) return false;
    SceneObject* player = world().find("Player");
    Inventory* inv = player ? player->getComponent<Inventory>() : nullptr;
    if (!inv) return false;
    const auto& kinds = itemKindNames();
    for (const ItemData& d : inv->slots()) {
        if (d.empty()) continue;
        const std::string name = lowerCase(d.name), kind = kinds.at(static_cast<size_t>(d.kind));
        // Item names match in any case, but a kind must be spelled exactly as itemKindNames gives
        // it.
        for (const std::string& u : unlessHeld)
            if (lowerCase(u) == name || u == kind) return true;
    }
    return false;
}

bool ObjectivePrompt::doorDone() const {
    const SceneObject* door = doneWhenOpen.get();
    const Openable* o = door ? door->getComponent<Openable>() : nullptr;
    return o && o->isOpen;
}

void ObjectivePrompt::OnEnable() { fillText(); }

void ObjectivePrompt::fillText() {
    Text* t = getComponent<Text>();
    if (!t || template_.empty() || (parts.empty() && !countFrom.get())) return;
    std::string text = template_;
    if (!parts.empty()) replaceAll(text, "{remaining}", listed(remainingParts()));
    if (const Text* count = countFrom.get()) {
        try {
            // stoi takes a leading number, so "3 left" reads as 3. When it throws, `text` still
            // has its remaining parts filled in.
            text = withCount(text, std::stoi(count->text), countTotal);
        } catch (const std::exception&) {
            // not a number yet: the prompt keeps its words
        }
    }
    if (t->text != text) t->setText(text);
}

void ObjectivePrompt::Update() {
    ObjectiveShared& shared = world().classState<ObjectiveShared>();
    // The story's place belongs to the scene: once the prompt that marked it is gone (the next
    // level, or the level loaded again), the story starts over.
    if (!shared.reachedPrompt.get()) shared.reached = -1;
    if (step >= 0) {
        // An equal step passes, so the latest prompt does not switch itself off on its next frame.
        // With 4 reached, step 2 goes off and step 4 stays.
        if (step < shared.reached) {
            // an earlier step switched on again: the latest one comes back instead
            object().setActive(false);
            world().log("objective: " + object().path() + " is behind the story; back to the latest step");
            if (SceneObject* latest = shared.reachedPrompt.get(); latest && latest != &object()) latest->setActive(true);
            return;
        }
        // Recorded before the tests below, so a prompt that turns out needless at once still moves
        // the story on.
        shared.reached = step;
        shared.reachedPrompt = Ref<SceneObject>(&object());
    }
    if (holdsNeedlessItem()) {
        object().setActive(false);
        world().log("objective: " + object().path() + " asks for what the player holds");
        if (SceneObject* next = instead.get(); next && next != &object()) next->setActive(true);
        return;
    }
    if (doorDone()) {
        object().setActive(false);
        world().log("objective: " + object().path() + " is done: its door stands open");
        if (SceneObject* next = instead.get(); next && next != &object()) next->setActive(true);
        return;
    }
    // A prompt without parts also has none remaining, so the first test keeps it from finishing
    // immediately.
    if (!parts.empty() && remainingParts().empty()) {
        object().setActive(false);
        world().log("objective: " + object().path() + " is done: all its parts are in place");
        if (SceneObject* next = instead.get(); next && next != &object()) next->setActive(true);
        return;
    }
    fillText();
}

}  // namespace nl
