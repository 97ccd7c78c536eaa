#pragma once
// ObjectivePrompt: rules a level puts on one of its objective prompts (the objects of the
// interaction manager's `objective` list, or any prompt it switches on by other means), so that
// what the prompt says stays true:
//   step        the prompts' order in the story: once a later step has shown, an earlier one
//               that comes on again goes off and the latest shown comes back (the story never
//               steps back, whichever event switched the old prompt on);
//   unlessHeld  items (by name or by kind) that make the prompt needless: while the player
//               carries one, the prompt goes off and `instead` comes on (a prompt that says
//               "find the key" while the key is in the bag);
//   doneWhenOpen a door (or drawer) the prompt asks the player to open: once it stands open, the
//               prompt goes off and `instead` comes on;
//   countFrom   a text on the screen holding a number (the charges left): "{left}" and
//               "{done}" in the prompt's own text become that number and `countTotal` less it,
//               "{Left}", "{Done}" the same as capitalised words ("Two"), "{left_w}",
//               "{done_w}" as small words, so the prompt never disagrees with the count;
//   parts       the pieces of a job the prompt asks for (the parts fitted on a car), each an
//               object that comes on when its piece is done, named in `partNames`: "{remaining}"
//               in the text becomes the names of those not done yet ("the jack and water"),
//               and once all are done the prompt goes off and `instead` comes on.
// The checks run while the prompt is shown (it is active), once a frame.
#include "platform/ui.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

class ObjectivePrompt : public Behaviour {
    NL_BINDING(ObjectivePrompt)
public:
    int step = -1;                          ///< order in the story; -1: unordered
    std::vector<std::string> unlessHeld;    ///< item names or kind names
    Ref<SceneObject> instead;               ///< shown in its place while one is held; may be empty
    Ref<SceneObject> doneWhenOpen;          ///< a door: open, the prompt has been done
    Ref<Text> countFrom;                    ///< a text holding a number
    int countTotal = 0;                     ///< what the number counts down from
    std::vector<Ref<SceneObject>> parts;    ///< each on once its piece of the job is done
    std::vector<std::string> partNames;     ///< what "{remaining}" calls each part

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    /// The latest step shown in this world, -1 before any.
    static int reachedStep(World& w);
    /// The text with the count's words put in (public for tests).
    static std::string withCount(const std::string& text, int left, int total);
    /// Names in a sentence: "a", "a and b", "a, b and c" (public for tests).
    static std::string listed(const std::vector<std::string>& names);

private:
    std::string template_;
    bool holdsNeedlessItem() const;
    bool doorDone() const;
    std::vector<std::string> remainingParts() const;
    void fillText();  // the count and the parts left put in the words
};

}  // namespace nl
