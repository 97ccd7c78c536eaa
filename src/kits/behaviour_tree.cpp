/*
 * Reads behaviour trees from JSON and runs them on a scene object, one walk from the root per
 * frame. The node table joins the two halves: the parser checks names and parameters against it,
 * and the runner calls the handlers it points to. Conditions do more than answer, since seeing or
 * hearing the target also writes the clue that Investigate later walks to, so a tree has to ask
 * before it acts on the answer. Movement goes through the object's NavMeshAgent, which the actions
 * share, and an action the tree drops is cleaned up after the walk.
 */
#include "platform/behaviour_tree.h"

#include "platform/animation.h"
#include "platform/asset_cache.h"
#include "platform/asset_file.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace nl {

namespace {

using jdom::Value;
using Type = jdom::Value::Type;

// Tree files are asset files of content/ai/, read through the asset-name guard.
[[maybe_unused]] const bool kRegistered = [] {
    // Runs during static initialisation; kRegistered exists only to make that happen. This check
    // asks whether the file reads as a document and drops the error text, without looking at the
    // nodes.
    registerAssetKind("behaviourtree", [](World& w, const std::string& name) {
        std::string error;
        jdom::Document doc;
        return readAssetDocument(w, "ai", name, doc, error);
    });
    // `nightlatch lint` on a tree file (content/ai/) parses it as the runner would.
    registerAssetChecker("tree", [](World&, std::string_view text, const std::string& file) {
        std::vector<AssetProblem> out;
        try {
            BehaviourTree::parse(text, file);
        } catch (const std::exception& e) {
            std::string why = e.what();  // names the file, and the place when it has one
            // Say the file is a.json and the text is "a.json:3:7: root: a node is an object".
            // Cutting the file name and its colon leaves "3:7: root: a node is an object".
            if (why.rfind(file + ":", 0) == 0) why = why.substr(file.size() + 1);
            AssetProblem p;
            // In that example sscanf reads 3 and 7 and sets n to 5, so the message becomes "root:
            // a node is an object". %n isn't counted in the result, hence the test for 2; n stays
            // 0 if the colon after the column is absent.
            if (int l = 0, c = 0, n = 0; std::sscanf(why.c_str(), "%d:%d: %n", &l, &c, &n) == 2 && n > 0) {
                p.line = l;
                p.column = c;
                why = why.substr(static_cast<size_t>(n));
            } else if (why.rfind(" ", 0) == 0) {
                // An error without a place, such as a missing "root", leaves only the space after
                // the file's colon to cut. Line and column keep their defaults.
                why = why.substr(1);
            }
            p.message = why;
            out.push_back(std::move(p));
        }
        return out;
    });
    return true;
}();

// content/ai/<name>.json; a missing file is logged too (a runner names its tree on purpose).
constexpr AssetCache<BehaviourTree>::Kind kTreeFiles{"ai", "error: behaviour tree", true};

// A type of its own, because World::classState finds a world's state by type.
struct TreeCache {
    AssetCache<BehaviourTree> trees{kTreeFiles};
};

// A tree file's text into its tree, named as the runner names it.
auto treeParser(const std::string& name) {
    // The name is captured by copy, so the parser doesn't depend on the caller's string. It
    // replaces the file name that parse puts in t.name.
    return [name](std::string_view text, const std::string& shown) {
        BehaviourTree t = BehaviourTree::parse(text, shown);
        t.name = name;
        return t;
    };
}

// " (Patrol takes speed, wait, ...)" or " (HasClue takes none)", for the unknown-parameter message.
std::string takes(const BtNodeRow& row) {
    std::string out = " (" + std::string(row.name) + " takes ";
    if (row.params.empty()) return out + "none)";
    for (size_t i = 0; i < row.params.size(); ++i) out += (i ? ", " : "") + std::string(row.params[i].name);
    return out + ")";
}

// %g drops needless zeros, so a limit of 50 reads "50"; a limit of 1000000 reads "1e+06".
std::string formatNumber(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Walks the JSON values recursively. It keeps a reference to the document to turn offsets into
// places, so it must not outlive it.
struct TreeParser {
    const jdom::Document& doc;
    int counter = 0;

    [[noreturn]] void fail(const Value& at, const std::string& path, const std::string& what) const {
        throw std::runtime_error(doc.place(at.offset) + ": " + path + ": " + what);
    }
    // Builds one node and, through itself, those below it. The path grows on the way down, as in
    // "root/selector[0]/sequence[1]", so an error says where in the tree it arose as well as where
    // in the text.
    BtNode node(const Value& j, const std::string& path, int depth) {
        // Checked before anything else, so a deeply nested file can't exhaust the stack here. The
        // root has depth 1, and a node at exactly kMaxDepth is still accepted.
        if (depth > BehaviourTree::kMaxDepth)
            fail(j, path, "the tree nests more than " + std::to_string(BehaviourTree::kMaxDepth) + " nodes deep");
        if (j.type != Type::Object) fail(j, path, "a node is an object");
        BtNode n;
        n.path = path;
        // The id is taken before the children are parsed, so a parent comes before its children: a
        // root with two leaves gets 0, 1 and 2, and the counter ends at 3, the node count.
        n.id = counter++;
        const char* kinds[] = {"sequence", "selector", "invert", "condition", "action"};
        int found = 0;
        for (const char* k : kinds)
            if (j.get(k)) ++found;
        // None and two are both refused. The code below relies on this: once sequence, selector
        // and invert are ruled out, the node must be a condition or an action.
        if (found != 1) fail(j, path, "a node has exactly one of sequence, selector, invert, condition, action");
        if (j.get("sequence") || j.get("selector")) {
            const bool seq = j.get("sequence") != nullptr;
            const char* key = seq ? "sequence" : "selector";
            const Value& list = *j.get(key);
            n.kind = seq ? BtNode::Kind::Sequence : BtNode::Kind::Selector;
            // An empty list is refused because tick would give it a fixed answer: Success for a
            // sequence, Failure for a selector.
            if (list.type != Type::Array || list.items.empty()) fail(list, path, std::string(key) + " needs a non-empty list");
            for (size_t i = 0; i < list.items.size(); ++i)
                n.children.push_back(node(list.items[i], path + "/" + key + "[" + std::to_string(i) + "]", depth + 1));
            return n;
        }
        if (const Value* inv = j.get("invert")) {
            n.kind = BtNode::Kind::Invert;
            // Exactly one child is stored, which tick relies on when it takes children.front().
            n.children.push_back(node(*inv, path + "/invert", depth + 1));
            return n;
        }
        const bool cond = j.get("condition") != nullptr;
        n.kind = cond ? BtNode::Kind::Condition : BtNode::Kind::Action;
        const Value& name = *j.get(cond ? "condition" : "action");
        if (name.type != Type::String) fail(name, path, std::string(cond ? "condition" : "action") + " names a string");
        n.name = name.s;
        const char* what = cond ? "condition" : "action";
        n.row = BehaviourTreeRunner::nodeRow(n.name);
        // The kind has to agree too: HasClue written as an action is reported as an unknown
        // action, although the table has it as a condition.
        if (!n.row || n.row->condition != cond) fail(name, path, std::string("unknown ") + what + " '" + n.name + "'");
        for (const jdom::Member& m : j.members) {
            if (m.key == "condition" || m.key == "action") continue;
            const BtParamRow* ps = n.row->param(m.key);
            if (!ps) fail(m.value, path, n.name + ": unknown parameter '" + m.key + "'" + takes(*n.row));
            if (ps->kind == BtParamRow::Kind::Number) {
                Arg a;
                std::string why;
                if (!m.value.isNumber()) fail(m.value, path, n.name + "." + m.key + " is a number (" + std::string(ps->unit) + ")");
                if (!argFromNumber(m.value.number(), m.value.type == Type::Int, ArgKind::Float, a, why))
                    fail(m.value, path, "parameter '" + m.key + "': " + why);
                const float v = std::get<float>(a);
                // Both limits are allowed. For Patrol's speed 0 and 50 pass, while 50.5 fails with
                // "Patrol.speed is 50.5, outside 0 to 50 (m/s)".
                if (v < ps->min || v > ps->max)
                    fail(m.value, path, n.name + "." + m.key + " is " + formatNumber(v) + ", outside " + formatNumber(ps->min) +
                                            " to " + formatNumber(ps->max) + " (" + std::string(ps->unit) + ")");
                // Only parameters written in the file are stored. The defaults are left to num and
                // txt at run time, because they may come from a field of the runner and differ
                // between runners sharing this tree.
                n.params[m.key] = v;
            } else if (m.value.type == Type::String) {
                // The state name is taken as it is; the parser has no animator to check it
                // against.
                n.texts[m.key] = m.value.s;
            } else {
                fail(m.value, path, n.name + "." + m.key + " is a string (a state name)");
            }
        }
        return n;
    }
};

// Climbs from the hit object to its topmost parent, so a collider on a limb counts as the target.
// A null hit gives false.
bool isTargetOrChild(const SceneObject* hit, const SceneObject* target) {
    for (const SceneObject* o = hit; o; o = o->parentObject())
        if (o == target) return true;
    return false;
}

}  // namespace

const BtParamRow* BtNodeRow::param(std::string_view key) const {
    for (const BtParamRow& p : params)
        if (p.name == key) return &p;
    return nullptr;
}

// Needs no World, so lint and the runner go through the same checks. Each failure is thrown as a
// runtime_error whose text begins with the file's place or name.
BehaviourTree BehaviourTree::parse(std::string_view text, const std::string& file) {
    jdom::Document doc;
    doc.file = file;
    doc.text = std::string(text);
    jdom::ParseError pe;
    if (!jdom::parse(doc.text, doc.root, pe)) throw std::runtime_error(doc.place(pe.offset) + ": " + pe.message);
    // A document that isn't an object is treated like one without "root", so both get the same
    // message.
    const Value* root = doc.root.type == Type::Object ? doc.root.get("root") : nullptr;
    if (!root) throw std::runtime_error(file + ": a tree file has a \"root\" node");
    for (const jdom::Member& m : doc.root.members)
        if (m.key != "root") throw std::runtime_error(doc.place(m.offset) + ": unknown key '" + m.key + "' (a tree file has \"root\")");
    BehaviourTree t;
    t.name = file;
    TreeParser p{doc};
    t.root = p.node(*root, "root", 1);
    t.nodeCount = p.counter;
    return t;
}

// The tree belongs to the world's cache, and runners naming the same file share it, so nothing
// about one runner's progress may be kept in its nodes.
const BehaviourTree* BehaviourTree::load(World& w, const std::string& name) {
    return w.classState<TreeCache>().trees.get(w, name, treeParser(name));
}

// Uses a cache object made just for this call, so the world's own cache is left alone. The caller
// owns the tree, and a failure is told through error.
std::unique_ptr<BehaviourTree> BehaviourTree::read(World& w, const std::string& name, std::string& error) {
    return AssetCache<BehaviourTree>(kTreeFiles).read(w, name, treeParser(name), error);
}

// ---------------------------------------------------------------- the runner

NL_REGISTER(BehaviourTreeRunner, Behaviour)

void BehaviourTreeRunner::bind(Binder<BehaviourTreeRunner>& b) {
    b.assetField("tree", &BehaviourTreeRunner::tree, "behaviourtree").require();
    b.field("WalkPoints", &BehaviourTreeRunner::WalkPoints);
    b.field("walkSpeed", &BehaviourTreeRunner::walkSpeed).unit("m/s").range(0, 50);
    b.field("runSpeed", &BehaviourTreeRunner::runSpeed).unit("m/s").range(0, 50);
    b.field("viewRange", &BehaviourTreeRunner::viewRange).unit("world units").range(0, 1000);
    b.field("viewAngle", &BehaviourTreeRunner::viewAngle).unit("degrees, full cone").range(0, 360);
    b.field("eyeHeight", &BehaviourTreeRunner::eyeHeight).unit("world units").range(-10, 10);
    b.field("targetHeight", &BehaviourTreeRunner::targetHeight).unit("world units").range(-10, 10);
    b.field("attackRange", &BehaviourTreeRunner::attackRange).unit("world units").range(0, 100);
    b.field("waitAtPoint", &BehaviourTreeRunner::waitAtPoint).unit("s of game time").range(0, 1000);
    b.field("walkState", &BehaviourTreeRunner::walkState);
    b.field("runState", &BehaviourTreeRunner::runState);
    b.field("idleState", &BehaviourTreeRunner::idleState);
    b.field("attackState", &BehaviourTreeRunner::attackState);
    b.field("targetTag", &BehaviourTreeRunner::targetTag);
    b.assetField("spottedClip", &BehaviourTreeRunner::spottedClip, "clip");
    b.field("stingSource", &BehaviourTreeRunner::stingSource);
    b.field("forgetAfter", &BehaviourTreeRunner::forgetAfter).unit("s of game time").range(0, 1e6f);
    // Parses the named tree again, so a bad node is reported against the field "tree". An empty
    // name is passed over, since require() already covers it.
    b.validate([](BehaviourTreeRunner& r, World& w, std::vector<std::pair<std::string, std::string>>& out) {
        std::string error;
        if (!r.tree.empty() && !BehaviourTree::read(w, r.tree, error)) out.emplace_back("tree", error);
    });
}

// ---------------------------------------------------------------- the node table

const std::vector<BtNodeRow>& BehaviourTreeRunner::nodeTable() {
    using R = BehaviourTreeRunner;
    using P = BtParamRow;
    constexpr auto N = P::Kind::Number;
    constexpr auto T = P::Kind::Text;
    constexpr float kForever = 1e6f;
    // A number's row: name, default (or the runner's field that gives it), unit, range.
    auto num = [](std::string_view name, float def, std::string_view unit, float lo, float hi) {
        return P{name, N, def, nullptr, nullptr, unit, lo, hi, ""};
    };
    // Keeps a pointer to the runner's field, not its value. One static table can then serve all
    // runners, and num reads the current value from the runner that asks.
    auto numOf = [](std::string_view name, float R::*field, std::string_view unit, float lo, float hi) {
        return P{name, N, 0, field, nullptr, unit, lo, hi, ""};
    };
    auto state = [](std::string_view name, std::string R::*field, std::string_view fieldName) {
        return P{name, T, 0, nullptr, field, "", 0, 0, fieldName};
    };
    // Parsed nodes keep pointers to these rows, which is sound because the table is static and
    // const. A parameter that a handler asks for has to be listed in its row, or num and txt
    // throw.
    static const std::vector<BtNodeRow> table = {
        // conditions
        {"CanSeePlayer", true, {num("memory", 0, "s of game time a lost sight still counts", 0, kForever)}, &R::canSeePlayer},
        {"PlayerWithin", true, {numOf("range", &R::attackRange, "world units", 0, 1000)}, &R::playerWithin},
        {"HasWalkPoints", true, {}, &R::hasWalkPoints},
        {"HearsPlayer", true,
         {num("range", 8, "world units (half through a wall)", 0, 1000), num("speed", 2.5f, "m/s the target must pass", 0, 50)},
         &R::hearsPlayer},
        {"HasClue", true, {}, &R::hasClueNode},
        // actions
        {"Patrol", false,
         {numOf("speed", &R::walkSpeed, "m/s", 0, 50), numOf("wait", &R::waitAtPoint, "s of game time", 0, 1000),
          num("arrive", 0.6f, "world units", 0, 100), state("state", &R::walkState, "walkState"), state("idleState", &R::idleState, "idleState")},
         &R::patrol},
        {"Chase", false, {numOf("speed", &R::runSpeed, "m/s", 0, 50), state("state", &R::runState, "runState")}, &R::chase},
        {"Attack", false,
         {state("state", &R::attackState, "attackState"), num("cooldown", 0.5f, "s of game time", 0, 1000),
          num("face", 1, "1 turns to the target, 0 does not", 0, 1)},
         &R::attack},
        {"Idle", false, {state("state", &R::idleState, "idleState")}, &R::idle},
        {"Roar", false,
         {num("length", 1.2f, "s of game time after the first sight", 0, 1000), state("state", &R::idleState, "idleState")},
         &R::roar},
        {"Investigate", false,
         {num("pause", 1.0f, "s of game time", 0, 1000), numOf("speed", &R::walkSpeed, "m/s", 0, 50),
          num("search", 4.0f, "s of game time", 0, 1000), num("arrive", 0.8f, "world units", 0, 100),
          state("state", &R::walkState, "walkState"), state("idleState", &R::idleState, "idleState")},
         &R::investigate},
    };
    return table;
}

const BtNodeRow* BehaviourTreeRunner::nodeRow(std::string_view name) {
    for (const BtNodeRow& s : nodeTable())
        if (s.name == name) return &s;
    return nullptr;
}

// The file's value comes first, then the runner's field, then the row's constant. A Patrol without
// parameters gets its speed from walkSpeed and its arrive from the constant 0.6. A logic_error
// means that a handler and its row disagree, not that the file is bad.
float BehaviourTreeRunner::num(const BtNode& n, std::string_view key) const {
    if (auto it = n.params.find(key); it != n.params.end()) return it->second;
    const BtParamRow* p = n.row ? n.row->param(key) : nullptr;
    if (!p || p->kind != BtParamRow::Kind::Number) throw std::logic_error(n.name + " has no number '" + std::string(key) + "'");
    return p->numberField ? this->*(p->numberField) : p->number;
}

std::string BehaviourTreeRunner::txt(const BtNode& n, std::string_view key) const {
    if (auto it = n.texts.find(key); it != n.texts.end()) return it->second;
    const BtParamRow* p = n.row ? n.row->param(key) : nullptr;
    if (!p || p->kind != BtParamRow::Kind::Text) throw std::logic_error(n.name + " has no text '" + std::string(key) + "'");
    return p->textField ? this->*(p->textField) : std::string();
}

// If the tree can't be loaded, tree_ is null and Update does nothing.
void BehaviourTreeRunner::Start() { tree_ = BehaviourTree::load(world(), tree); }

void BehaviourTreeRunner::Update() {
    if (!tree_) return;
    // Cleared first, so that a walk that reaches no action leaves it empty and the previous action
    // is then stopped. If several actions run in one walk, such as a Roar that fails and then a
    // Chase, the last one's name stays.
    actionThisFrame_.clear();
    tick(tree_->root);
    // An action that the tree stopped choosing is told so, once.
    if (!action_.empty() && action_ != actionThisFrame_) stopAction(action_);
    action_ = actionThisFrame_;
}

// The agent is halted last, because stopAction sets it moving again after an Attack, an
// Investigate or a Roar. Clearing action_ keeps the action from being stopped a second time after
// the runner is enabled again.
void BehaviourTreeRunner::OnDisable() {
    if (!action_.empty()) stopAction(action_);
    action_.clear();
    if (auto* agent = getComponent<NavMeshAgent>(); agent && agent->enabled()) agent->isStopped = true;
}

namespace {
// One look-up of the target a frame, shared by every runner of the world: a level of 200
// monsters asks the index once, not 200 times per node that needs the player.
struct SharedTarget {
    int64_t frame = -1;
    std::string tag;
    Ref<SceneObject> object;
};
}  // namespace

SceneObject* BehaviourTreeRunner::target() const {
    World& w = world();
    SharedTarget& s = w.classState<SharedTarget>();
    // Read before the tests below, which check o for null before they use it.
    SceneObject* o = s.object.get();
    // Looked up again on a new frame, for another tag, or when what was found has gone or
    // been switched off or retagged meanwhile (a null result is not kept: the player may appear later).
    if (s.frame != w.frameCount() || s.tag != targetTag || !o || !o->activeInHierarchy() || o->tag != targetTag) {
        o = w.findWithTag(targetTag);
        s.frame = w.frameCount();
        s.tag = targetTag;
        s.object = Ref<SceneObject>(o);
    }
    return o;
}

// Cheap tests come first: distance, then angle, and the ray only if both pass.
bool BehaviourTreeRunner::canSeeTarget() {
    SceneObject* t = target();
    if (!t) return false;
    Vec3 eye = transform().position() + Vec3{0, eyeHeight, 0};
    Vec3 aim = t->transform().position() + Vec3{0, targetHeight, 0};
    Vec3 d = aim - eye;
    float dist = glm::length(d);
    if (dist > viewRange) return false;
    // With the eye practically on the aim point there is no direction to measure, and the division
    // by dist for the ray would fail.
    if (dist < 1e-4f) return true;
    // viewAngle is the full cone, so 90 allows 45 degrees to either side. Height counts too, since
    // d isn't flattened.
    if (math::angleBetween(transform().forward(), d) > viewAngle * 0.5f) return false;
    RaycastHit hit;
    // The last 0.05 before the aim point doesn't block: at a distance of 10 a wall at 9.9 hides
    // the target, one at 9.97 doesn't. A ray that hits nothing means a clear view.
    if (Physics::of(world()).raycast(eye, d / dist, hit, dist)) {
        // Anything that is not the target, nearer than it, blocks the sight.
        if (!isTargetOrChild(hit.object.get(), t) && hit.distance < dist - 0.05f) return false;
    }
    return true;
}

// Starts from the first child each time and remembers no running child, so an earlier branch of a
// selector can take over in any frame. For the same reason a sequence asks its conditions again
// while its action is still running.
BtStatus BehaviourTreeRunner::tick(const BtNode& n) {
    switch (n.kind) {
    case BtNode::Kind::Sequence:
        for (const BtNode& c : n.children) {
            BtStatus s = tick(c);
            if (s != BtStatus::Success) return s;
        }
        return BtStatus::Success;
    case BtNode::Kind::Selector:
        for (const BtNode& c : n.children) {
            BtStatus s = tick(c);
            if (s != BtStatus::Failure) return s;
        }
        return BtStatus::Failure;
    case BtNode::Kind::Invert: {
        BtStatus s = tick(n.children.front());
        // Running is passed on as it is: there is no answer yet to turn round.
        if (s == BtStatus::Running) return s;
        return s == BtStatus::Success ? BtStatus::Failure : BtStatus::Success;
    }
    case BtNode::Kind::Condition: return (this->*n.row->handler)(n);
    case BtNode::Kind::Action: return runAction(n);
    }
    return BtStatus::Failure;
}

namespace {
BtStatus ok(bool b) { return b ? BtStatus::Success : BtStatus::Failure; }
}  // namespace

BtStatus BehaviourTreeRunner::canSeePlayer(const BtNode& n) {
    // One sight ray a frame: a tree asks in more than one branch, and nothing moves
    // between the asks of one tick.
    if (sightFrame_ != world().frameCount()) {
        // The stored result doesn't depend on the node, so nodes with different memory values can
        // share it. Only the last line of this method uses the parameter.
        sightFrame_ = world().frameCount();
        sightResult_ = canSeeTarget();
    }
    if (sightResult_) {
        // Must come before lastSeen_ is updated, or the difference would be 0. With forgetAfter at
        // 10, a target out of sight for 4 s comes back without a new spot, one gone for 12 s sets
        // it off again.
        if (world().time() - lastSeen_ > forgetAfter) spot();
        lastSeen_ = world().time();
        // seen: the place to search if it loses him is where he is now
        if (SceneObject* t = target()) clue_ = t->transform().position();
        // A seen clue outranks a heard one, so Investigate skips its pause. The -1 marks both
        // timers as not started, which also ends a search under way.
        hasClue_ = true, clueHeardOnly_ = false, clueReached_ = false;
        pauseEnds_ = searchEnds_ = -1;
        return BtStatus::Success;
    }
    // With memory 3, a target last seen at 20 s still counts until 23 s. With the default 0, an
    // unseen target fails at once when time has moved on.
    return ok(world().time() - lastSeen_ <= num(n, "memory"));
}

BtStatus BehaviourTreeRunner::hearsPlayer(const BtNode& n) {
    if (hearFrame_ != world().frameCount()) {
        // More than a saving: hearsTarget measures how far the target moved since its last call,
        // so a second call in the same frame would find it standing still.
        hearFrame_ = world().frameCount();
        hearResult_ = hearsTarget(n);
    }
    return ok(hearResult_);
}

BtStatus BehaviourTreeRunner::hasClueNode(const BtNode&) { return ok(hasClue_); }

BtStatus BehaviourTreeRunner::playerWithin(const BtNode& n) {
    // No target means Failure. The distance includes height.
    SceneObject* t = target();
    return ok(t && math::distance(t->transform().position(), transform().position()) <= num(n, "range"));
}

BtStatus BehaviourTreeRunner::hasWalkPoints(const BtNode&) { return ok(!WalkPoints.empty()); }

BtStatus BehaviourTreeRunner::runAction(const BtNode& n) {
    // While an attack plays out, it keeps the body: the blow lands whatever the tree says.
    if (attacking_ && n.name != "Attack") {
        if (world().time() < attackEnds_) {
            actionThisFrame_ = "Attack";
            return BtStatus::Running;
        }
        // The blow is over, so the action the tree asked for runs in this same walk. Its different
        // name makes Update stop the Attack, which lets the agent move again.
        attacking_ = false;
    }
    actionThisFrame_ = n.name;
    return (this->*n.row->handler)(n);
}

bool BehaviourTreeRunner::hearsTarget(const BtNode& n) {
    SceneObject* t = target();
    if (!t) return false;
    // The target's own speed, from where it was last frame: a running player is heard.
    const Vec3 at = t->transform().position();
    const float dt = world().deltaTime();
    // The first call has no earlier position and counts as no movement, so the target can be heard
    // from the second call on.
    Vec3 moved = hasTargetLast_ ? at - targetLast_ : Vec3(0);
    // Height is left out, so falling or riding a lift makes no sound.
    moved.y = 0;
    // Stored before the early returns below, so a target that is too slow or too far now doesn't
    // add this movement to the next measurement.
    targetLast_ = at;
    hasTargetLast_ = true;
    if (dt <= 0) return false;
    // Moving 0.1 in a frame of 0.02 s gives 5 m/s, above the default 2.5. The return above keeps a
    // frame of zero length from dividing by zero.
    const float speed = glm::length(moved) / dt;
    if (speed < num(n, "speed") || speed > 50) return false;  // faster than that: a teleport
    const float range = num(n, "range");
    const Vec3 ear = transform().position() + Vec3{0, eyeHeight, 0};
    const float d = math::distance(ear, at);
    if (d > range) return false;
    // With range 8 the target is heard up to 4 away whatever stands between; from 4 to 8 a hit
    // more than 0.3 short of it silences it.
    if (d > range * 0.5f) {  // through a wall or a floor only half as far
        RaycastHit hit;
        const Vec3 dir = (at - ear) / d;
        if (Physics::of(world()).raycast(ear, dir, hit, d) && !isTargetOrChild(hit.object.get(), t) &&
            hit.distance < d - 0.3f)
            return false;
    }
    // A new sound: it is somewhere else than the clue it was going to.
    if (!hasClue_ || math::distance(clue_, at) > 1.0f) clueReached_ = false, searchEnds_ = -1;
    // A clue that came from sight keeps that rank when a sound moves it, so Investigate goes on
    // without the suspicious pause.
    if (!hasClue_ || clueHeardOnly_) clueHeardOnly_ = true;
    clue_ = at;
    hasClue_ = true;
    return true;
}

void BehaviourTreeRunner::spot() {
    ++spotted_;
    // Roar measures its length from this moment.
    spottedAt_ = world().time();
    world().log("tree: " + object().path() + " spotted " + targetTag);
    if (!spottedClip.empty())
        if (auto* voice = getComponent<AudioSource>(); voice && voice->isActiveAndEnabled()) voice->playOneShot(spottedClip);
    if (AudioSource* sting = stingSource.get(); sting && sting->isActiveAndEnabled()) sting->play();
}

// Goes through pause, walk and search, keeping its place in the clue fields between frames. It is
// Running until the search ends, then drops the clue and fails, so that a selector moves on to its
// next branch.
BtStatus BehaviourTreeRunner::investigate(const BtNode& n) {
    auto* agent = getComponent<NavMeshAgent>();
    if (!agent || !hasClue_) return BtStatus::Failure;
    const double now = world().time();
    // Only heard: a short, suspicious stop facing the sound before it goes.
    if (clueHeardOnly_ && pauseEnds_ < 0) pauseEnds_ = now + num(n, "pause");
    // pauseEnds_ stays set once the pause is over, so the pause isn't repeated for this clue. A
    // sound at 12 s with pause 1 holds it until 13 s.
    if (clueHeardOnly_ && now < pauseEnds_) {
        agent->isStopped = true;
        face(clue_);
        play(txt(n, "idleState"));
        return BtStatus::Running;
    }
    agent->isStopped = false;
    const Vec3 here = transform().position();
    const float flat = glm::length(Vec2{clue_.x - here.x, clue_.z - here.z});
    if (!clueReached_) {
        agent->speed = num(n, "speed");
        // Set again each frame, because a new sound may have moved the clue.
        agent->setDestination(clue_);
        // there, or as near as the mesh lets it come (a clue up in the air, beyond a rail)
        if (flat > num(n, "arrive") && (agent->hasPath() ? agent->remainingDistance() > 0.3f : false)) {
            play(txt(n, "state"));
            return BtStatus::Running;
        }
        // Also reached when the agent has no path, so a clue it can't walk to is searched for from
        // where it stands.
        clueReached_ = true;
        searchEnds_ = now + num(n, "search");
        searchYaw_ = transform().eulerAngles().y;
    }
    // Searching: it stands and looks round, one way and the other.
    agent->speed = 0;
    // The angle swings up to 70 degrees to either side of searchYaw_, about 3.9 s for a full
    // swing. With 1 s left sin(1.6) is nearly 1, so it looks almost 70 degrees off; at the end the
    // angle comes back close to 0.
    const float sweep = std::sin(static_cast<float>(searchEnds_ - now) * 1.6f) * 70.0f;
    transform().setRotation(math::euler(0, searchYaw_ + sweep, 0));
    play(txt(n, "idleState"));
    if (now < searchEnds_) return BtStatus::Running;
    hasClue_ = clueHeardOnly_ = clueReached_ = false;
    pauseEnds_ = searchEnds_ = -1;
    hasPatrolTarget_ = false;  // back to its round from here
    return BtStatus::Failure;
}

void BehaviourTreeRunner::stopAction(const std::string& name) {
    auto* agent = getComponent<NavMeshAgent>();
    if (name == "Attack") {
        attacking_ = false;
        if (agent) agent->isStopped = false;
    }
    // These actions share the agent's one destination, so Patrol has to set its own again.
    // nextPoint_ is kept, and the round goes on with the same point.
    if (name == "Chase" || name == "Patrol" || name == "Investigate") hasPatrolTarget_ = false;  // re-plan the walk
    if ((name == "Investigate" || name == "Roar") && agent) agent->isStopped = false;
}

void BehaviourTreeRunner::play(const std::string& state) {
    if (state.empty()) return;
    // A state the animator lacks is passed over, so an object without that animation still walks
    // and waits.
    if (auto* anim = object().getComponentInChildren<Animator>(); anim && anim->hasState(state)) anim->play(state);
}

void BehaviourTreeRunner::face(const Vec3& p) {
    Vec3 d = p - transform().position();
    // Flattened so that the body turns only about the upright axis. A point straight above or
    // below leaves no direction, and the rotation stays as it is.
    d.y = 0;
    if (glm::length(d) > 1e-4f) transform().setRotation(math::lookRotation(d));
}

BtStatus BehaviourTreeRunner::patrol(const BtNode& n) {
    auto* agent = getComponent<NavMeshAgent>();
    if (!agent || WalkPoints.empty()) return BtStatus::Failure;
    agent->isStopped = false;
    float arrive = num(n, "arrive");
    if (!hasPatrolTarget_) {
        // Brings the index back into range if the list has become shorter: 5 with four points
        // gives 1.
        nextPoint_ %= static_cast<int>(WalkPoints.size());
        agent->setDestination(WalkPoints[static_cast<size_t>(nextPoint_)]->transform().position());
        agent->speed = num(n, "speed");
        hasPatrolTarget_ = true;
        // The -1 means that the wait at this point hasn't begun.
        waitLeft_ = -1;
    }
    Vec3 goal = WalkPoints[static_cast<size_t>(nextPoint_)]->transform().position();
    Vec3 here = transform().position();
    float flat = glm::length(Vec2{goal.x - here.x, goal.z - here.z});
    // Either measure is enough to arrive: close on the flat, or little path left when the point
    // itself lies off the mesh.
    if (flat > arrive && agent->remainingDistance() > arrive) {
        agent->speed = num(n, "speed");
        play(txt(n, "state"));
        return BtStatus::Running;
    }
    // At the point: stand for the wait, then head for the next one.
    if (waitLeft_ < 0) waitLeft_ = num(n, "wait");
    agent->speed = 0;
    play(txt(n, "idleState"));
    // With wait 0 this drops below zero at once, so it heads on without standing still.
    waitLeft_ -= world().deltaTime();
    if (waitLeft_ > 0) return BtStatus::Running;
    // Wraps from the last point to the first. The next tick sets the new destination, as
    // hasPatrolTarget_ is now false.
    nextPoint_ = (nextPoint_ + 1) % static_cast<int>(WalkPoints.size());
    hasPatrolTarget_ = false;
    return BtStatus::Success;
}

BtStatus BehaviourTreeRunner::chase(const BtNode& n) {
    auto* agent = getComponent<NavMeshAgent>();
    SceneObject* t = target();
    if (!agent || !t) return BtStatus::Failure;
    agent->isStopped = false;
    agent->speed = num(n, "speed");
    agent->setDestination(t->transform().position());
    play(txt(n, "state"));
    // Never succeeds by itself: a chase ends when the tree chooses another branch or the target is
    // gone.
    return BtStatus::Running;
}

BtStatus BehaviourTreeRunner::attack(const BtNode& n) {
    auto* agent = getComponent<NavMeshAgent>();
    SceneObject* t = target();
    double now = world().time();
    if (attacking_) {
        // Tested before the target is looked at, so a blow that has begun runs its length even if
        // the target disappears.
        if (now < attackEnds_) return BtStatus::Running;
        attacking_ = false;
        if (agent) agent->isStopped = false;
        return BtStatus::Success;
    }
    if (now < nextAttack_) return BtStatus::Running;  // catching its breath between blows
    if (!t) return BtStatus::Failure;
    if (agent) agent->isStopped = true;
    if (num(n, "face") != 0) face(t->transform().position());
    std::string state = txt(n, "state");
    // One second stands in when there is no animator, no set or no such state.
    float length = 1.0f;
    if (auto* anim = object().getComponentInChildren<Animator>()) {
        // Restarted from its beginning so that its events fire for every blow.
        anim->play(state, -1, 0);
        if (const AnimationSet* set = anim->set())
            if (const AnimState* s = set->state(state)) length = s->length;
    }
    attacking_ = true;
    attackEnds_ = now + length;
    // The cooldown counts from the end of the blow: started at 10 s with length 1.2 and cooldown
    // 0.5, it ends at 11.2 and the next can start at 11.7.
    nextAttack_ = attackEnds_ + num(n, "cooldown");
    return BtStatus::Running;
}

BtStatus BehaviourTreeRunner::roar(const BtNode& n) {
    // Just after a first sight it stands its ground, faces the target and shows itself; then
    // it fails and the tree goes on to the chase.
    if (world().time() - spottedAt_ >= num(n, "length")) return BtStatus::Failure;
    // Stays stopped until stopAction, or an action that walks, sets it moving again.
    if (auto* agent = getComponent<NavMeshAgent>()) agent->isStopped = true;
    if (SceneObject* t = target()) face(t->transform().position());
    play(txt(n, "state"));
    return BtStatus::Running;
}

BtStatus BehaviourTreeRunner::idle(const BtNode& n) {
    if (auto* agent = getComponent<NavMeshAgent>()) agent->isStopped = true;
    play(txt(n, "state"));
    // Never finishes, so branches after it in a selector aren't reached.
    return BtStatus::Running;
}

}  // namespace nl
