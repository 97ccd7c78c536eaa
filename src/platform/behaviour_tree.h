#pragma once
// The behaviour-tree runner: a small data-driven tree ticked once a frame while the runner is
// enabled (the level controller switches the monster's tree off and on).
//
// Tree files live in content/ai/<name>.json (asset kind "behaviourtree"):
//   {"root": {"selector": [
//       {"sequence": [{"condition": "CanSeePlayer", "memory": 2},
//                     {"condition": "PlayerWithin", "range": 1.8},
//                     {"action": "Attack"}]},
//       {"sequence": [{"condition": "CanSeePlayer", "memory": 2}, {"action": "Chase"}]},
//       {"action": "Patrol", "wait": 2}]}}
// A node is one of:
//   {"sequence": [...]}   runs children in order; fails at the first failure; running stops it
//   {"selector": [...]}   runs children in order; succeeds at the first success; running stops it
//   {"invert": node}      success and failure swapped
//   {"condition": Name, params...}   success or failure, at once
//   {"action": Name, params...}      success, failure or running
// Every frame the tree is evaluated from its root again, so a sight that comes or goes changes
// the branch at once; an action that stops being chosen is told to stop (its agent resumes).
//
// The conditions and actions, with their parameters (default, unit, range), stand in one table,
// `BehaviourTreeRunner::nodeTable()` in src/kits/behaviour_tree.cpp: the reader refuses a name or
// a parameter the table does not hold, and a value out of its range, at its line and column;
// the runner calls the row's handler. Adding a node is one row and its handler.
// Conditions: CanSeePlayer (memory: seconds a lost sight still counts), PlayerWithin (range),
// HasWalkPoints, HearsPlayer (range, speed: the target moving faster than `speed` m/s within
// `range`, half of it through a wall or floor), HasClue (a place where it last saw or heard
// the target, not yet searched). Actions: Patrol (speed, wait, arrive, state, idleState), Chase
// (speed, state), Attack (state, cooldown, face), Idle (state), Roar (length, state: for
// `length` s after a first sight it stands, faces the target and plays `state`, then fails so
// the tree goes on; a chase that follows gives the target that much start), Investigate (pause, speed,
// search, arrive, state, idleState: a clue that was only heard first holds it still for `pause`
// s, facing the sound; then it goes to the clue and searches there, turning, for `search` s;
// then the clue is spent and it fails, so the tree falls back to the round). Parameters a node
// leaves out come from the table's default, which for some is one of the runner's fields.
//
// The first sight of the target after `forgetAfter` s without it plays `spottedClip` as a
// one-shot on the runner's own audio source (the roar) and `stingSource` (a sting in the head).
//
// The attack plays the runner's attack state on its object's Animator; the animation set's
// events on that state ("StartAttack", "EndAttack") call those methods by name on the
// object's behaviours, which stage the blow.
#include "platform/front_end.h"
#include "platform/world.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nl {

class NavMeshAgent;
class Animator;

enum class BtStatus { Success, Failure, Running };

class BehaviourTreeRunner;
struct BtNode;

/// One parameter of a condition or action: a number (with unit and range) or a text (a state
/// name). Its default is `number` / `text`, or the runner's field when one is named.
struct BtParamRow {
    enum class Kind { Number, Text };
    std::string_view name;
    Kind kind = Kind::Number;
    float number = 0;                                      ///< default of a number
    float BehaviourTreeRunner::*numberField = nullptr;     ///< default from the runner instead
    std::string BehaviourTreeRunner::*textField = nullptr; ///< a text's default (the runner's state name)
    std::string_view unit;                                 ///< numbers: "s of game time", "m/s", ...
    float min = 0, max = 0;                                ///< numbers: the accepted range
    std::string_view textFieldName;                        ///< texts: the name `textField` binds as
};

/// One row of the node table: a condition or an action, its parameters and its handler.
struct BtNodeRow {
    std::string_view name;
    bool condition = false;  ///< a condition (success or failure at once) or an action
    std::vector<BtParamRow> params;
    BtStatus (BehaviourTreeRunner::*handler)(const BtNode&) = nullptr;

    const BtParamRow* param(std::string_view key) const;
};

struct BtNode {
    enum class Kind { Sequence, Selector, Invert, Condition, Action };
    Kind kind = Kind::Action;
    std::string name;                                  ///< condition or action name
    std::map<std::string, float, std::less<>> params;  ///< numbers
    std::map<std::string, std::string, std::less<>> texts;  ///< strings (state names)
    std::vector<BtNode> children;
    std::string path;                                  ///< "root/selector[1]" for messages
    int id = 0;                                        ///< index in the tree, for per-node state
    const BtNodeRow* row = nullptr;                  ///< conditions and actions: their row

};

struct BehaviourTree {
    std::string name;
    BtNode root;
    int nodeCount = 0;
    /// Nodes nested deeper than this are refused (the reader recurses).
    static constexpr int kMaxDepth = 64;
    /// Parses a tree document; throws std::runtime_error naming `file`, the line and column
    /// or the node path, and the problem.
    static BehaviourTree parse(std::string_view json, const std::string& file);
    /// content/ai/<name>.json, cached per world; null (reason logged once) when missing or bad.
    static const BehaviourTree* load(World& w, const std::string& name);
    /// Reads and parses content/ai/<name>.json without caching; null with `error` set.
    static std::unique_ptr<BehaviourTree> read(World& w, const std::string& name, std::string& error);
};

class BehaviourTreeRunner : public Behaviour, public PlayerHunter {
    NL_BINDING(BehaviourTreeRunner)
public:
    std::string tree;                          ///< asset "behaviourtree"
    std::vector<Ref<SceneObject>> WalkPoints;  ///< patrol loop, visited in order, wrapping
    float walkSpeed = 1.2f;                    ///< m/s
    float runSpeed = 3.5f;                     ///< m/s
    float viewRange = 15;                      ///< world units
    float viewAngle = 120;                     ///< degrees, full cone
    float eyeHeight = 1.6f;                    ///< world units above the object's position
    float targetHeight = 0.0f;                 ///< aim point above the player's position
    float attackRange = 1.8f;                  ///< world units
    float waitAtPoint = 2;                     ///< seconds of game time
    std::string walkState = "Walk";
    std::string runState = "Run";
    std::string idleState = "Idle";
    std::string attackState = "Attack";
    std::string targetTag = "Player";
    std::string spottedClip;                   ///< asset "clip": a one-shot on its own source when it spots the target
    Ref<class AudioSource> stingSource;        ///< played when it spots the target; may be unset
    float forgetAfter = 8;                     ///< s of game time unseen before a sight is a first sight again

    void Start() override;
    void Update() override;
    void OnDisable() override;

    /// Every condition and action a tree file may name, with its parameters and handler.
    static const std::vector<BtNodeRow>& nodeTable();
    static const BtNodeRow* nodeRow(std::string_view name);

    // ---- what the tree sees (tests and the debug overlay read these) ----
    /// A ray from the eye reaches the target within range and the view cone, not blocked.
    bool canSeeTarget();
    SceneObject* target() const;
    /// The action that ran last frame ("Patrol", "Chase", "Attack", ...; "" none).
    const std::string& currentAction() const { return action_; }
    int nextWalkPoint() const { return nextPoint_; }
    bool attacking() const { return attacking_; }
    /// Where it last saw or heard the target, while that place is still to be searched.
    bool hasClue() const { return hasClue_; }
    Vec3 clue() const { return clue_; }
    /// Times it spotted the target (first sights).
    int spotted() const { return spotted_; }
    /// Chasing or striking the target.
    bool huntingPlayer() const override {
        return isActiveAndEnabled() && (attacking_ || action_ == "Chase" || action_ == "Attack" || action_ == "Roar");
    }
    bool canHurtPlayer() const override { return isActiveAndEnabled(); }

private:
    BtStatus tick(const BtNode& n);
    BtStatus runAction(const BtNode& n);
    /// A node's number or text: its own value, else its row's default.
    float num(const BtNode& n, std::string_view key) const;
    std::string txt(const BtNode& n, std::string_view key) const;
    BtStatus canSeePlayer(const BtNode& n);
    BtStatus hearsPlayer(const BtNode& n);
    BtStatus hasClueNode(const BtNode& n);
    BtStatus playerWithin(const BtNode& n);
    BtStatus hasWalkPoints(const BtNode& n);
    BtStatus patrol(const BtNode& n);
    BtStatus chase(const BtNode& n);
    BtStatus attack(const BtNode& n);
    BtStatus idle(const BtNode& n);
    BtStatus roar(const BtNode& n);
    BtStatus investigate(const BtNode& n);
    bool hearsTarget(const BtNode& n);
    void spot();
    void stopAction(const std::string& name);
    void play(const std::string& state);
    void face(const Vec3& p);

    const BehaviourTree* tree_ = nullptr;
    std::string action_, actionThisFrame_;
    int64_t sightFrame_ = -1;  // the frame of sightResult_, the tree's one sight test a frame
    bool sightResult_ = false;
    int nextPoint_ = 0;
    bool hasPatrolTarget_ = false;
    float waitLeft_ = -1;
    bool attacking_ = false;
    double attackEnds_ = 0, nextAttack_ = 0;
    double lastSeen_ = -1e9;
    // what it knows of where the target is, once out of sight
    bool hasClue_ = false, clueHeardOnly_ = false, clueReached_ = false;
    Vec3 clue_{0};
    double pauseEnds_ = -1, searchEnds_ = -1;
    float searchYaw_ = 0;
    int spotted_ = 0;
    double spottedAt_ = -1e9;  // game time of the last first sight
    int64_t hearFrame_ = -1;
    bool hearResult_ = false;
    Vec3 targetLast_{0};
    bool hasTargetLast_ = false;
};

}  // namespace nl
