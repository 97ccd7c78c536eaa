/*
 * Turns the JSON text of a scene or prefab into staged objects with their components and fields
 * set, collecting problems with their file, line and column. The work has two phases: build walks
 * the tree, creating objects and bare components and noting their JSON in pending_ and overrides_.
 * finish then has applyFields read the values, and runs the checks that classes make themselves.
 * Fields wait because a reference may name an object that comes later in the text. The parsed
 * documents stay in docs_, since the pending records and the remembered places point into them. In
 * StopAtFirst mode the first error throws out of report; in Collect mode the load goes on and
 * errors add up.
 */
#include "engine/scene_loader.h"

#include "engine/value_readers.h"
#include "platform/asset_file.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nl {

namespace fs = std::filesystem;
using jdom::Member;
using jdom::Value;
using Type = jdom::Value::Type;

// One parsed file. Pending records hold pointers to nodes under root, and problems and places_
// turn byte offsets into lines through text, so neither may change once parsing is done.
struct SceneLoader::Doc {
    std::string file;
    std::string text;
    Value root;
};

// Where a value is read: its document, and the path that relative object paths start from
// (a prefab's contents name their objects from the prefab's own root).
struct SceneLoader::Ctx {
    // The document must outlive the Ctx, which only borrows it. An empty base means that relative
    // paths start at the top of the scene.
    Doc* doc;
    std::string base;
    std::string object;     // path of the object being read, for messages
    std::string component;  // class being read
};

// A component already attached to its object whose fields are still unread. Several of these can
// share one node: a prefab placed ten times gives ten components, all filled from the same JSON
// entry. That is why later bookkeeping is keyed by the component and not by the node.
struct SceneLoader::PendingComponent {
    Component* c;
    const Value* node;
    Ctx ctx;
};

// Kept in the order the instances are built, which applyFields relies on to decide which of two
// overrides for one field wins.
struct SceneLoader::PendingOverride {
    SceneObject* instance;  // the object the entry names: the instance's root or one of its children
    const Member* entry;    // "Child/Path": {"Class.field": value, "active": bool, ...}
    Ctx ctx;
};

namespace {
constexpr const char* kUnusedField = "unused: nothing in the game reads it, a level need not set it";
// A prefab file a field names ("prefabs/house/body.json"), under content/.
[[maybe_unused]] const bool kPrefabKind = [] {
    // Runs during static initialization, for its side effect alone; the bool just gives the call
    // somewhere to live. The path's shape is tested before the disk is touched, and a file system
    // error lands in ec and counts as "no such prefab" instead of throwing.
    registerAssetKind("prefab", [](World& w, const std::string& name) {
        std::error_code ec;
        return validContentPath(name) && fs::is_regular_file(fs::path(w.options().contentDir) / name, ec);
    });
    return true;
}();
}  // namespace

SceneLoader::SceneLoader(World& world, LoadMode mode) : world_(world), mode_(mode) {}
// Defaulted here and not in the header because docs_ owns Doc objects through unique_ptr, and
// destroying those needs the full definition of Doc.
SceneLoader::~SceneLoader() = default;

// Every problem of a load goes through here. With a null doc the file, line and column stay unset.
// In StopAtFirst mode an error does not return to the caller, while a warning does in both modes;
// callers must therefore still return or continue by themselves after reporting, as Collect mode
// carries on from there.
void SceneLoader::report(const Doc* doc, uint32_t offset, std::string object, std::string component,
                         std::string field, std::string message, bool warning) {
    Problem p;
    if (doc) {
        p.file = doc->file;
        auto [l, c] = jdom::lineColumn(doc->text, offset);
        p.line = l;
        p.column = c;
    }
    p.object = std::move(object);
    p.component = std::move(component);
    p.field = std::move(field);
    p.message = std::move(message);
    p.warning = warning;
    if (mode_ == LoadMode::StopAtFirst && !warning) throw LoadError(p.text());
    problems_.push_back(std::move(p));
}

namespace {
// Objects built so far are discarded if a load does not finish.
struct StageGuard {
    // The destructor also runs when report throws, which is how a stopped load gets rid of its
    // half-built objects. Declare the guard after the scene it refers to, so that it is destroyed
    // first and the reference is still good.
    World& world;
    StagedScene& scene;
    bool keep = false;
    ~StageGuard() {
        if (!keep) world.discardStaged(scene.objects);
    }
};

// Scene settings are numbers and true/false, by dotted key; `bad` gets the entries that are not.
void flatten(const Value& v, const std::string& prefix, std::map<std::string, double, std::less<>>& out,
             std::vector<const Member*>* bad) {
    // Nested objects become dotted keys: {"a": {"b": 2, "c": true}} gives a.b = 2 and a.c = 1. An
    // empty nested object adds nothing, and a number that is not finite counts as a bad entry.
    // With a null `bad`, entries of other types are dropped silently.
    for (const Member& m : v.members) {
        const std::string key = prefix.empty() ? m.key : prefix + "." + m.key;
        if (m.value.type == Type::Object) flatten(m.value, key, out, bad);
        else if (m.value.isNumber() && std::isfinite(m.value.number())) out[key] = m.value.number();
        else if (m.value.type == Type::Bool) out[key] = m.value.b ? 1 : 0;
        else if (bad) bad->push_back(&m);
    }
}

}  // namespace

// Reads the keys in whatever order the text has them, since finish, which needs the whole tree,
// runs after the loop. A wrong key or value is reported and the rest is still read, so one pass in
// Collect mode can show many problems.
StagedScene SceneLoader::load(std::string_view text, const std::string& file) {
    StagedScene out;
    StageGuard guard{world_, out};
    Doc* d = parseDoc(std::string(text), file);
    if (!d) return out;
    const Value& root = d->root;
    if (root.type != Type::Object) {
        report(d, root.offset, "", "", "", "a scene is an object with \"objects\": [...]");
        return out;
    }
    // The default when the text gives no name: a file "levels/house.json" is called "house".
    out.name = fs::path(file).stem().string();
    for (const Member& m : root.members) {
        if (m.key == "name") {
            if (m.value.type == Type::String) out.name = m.value.s;
            else report(d, m.offset, "", "", "name", "expected a string");
        } else if (m.key == "settings") {
            std::vector<const Member*> bad;
            if (m.value.type == Type::Object) flatten(m.value, "", out.settings, &bad);
            else report(d, m.offset, "", "", "settings", "expected an object");
            for (const Member* b : bad)
                report(d, b->offset, "", "", "settings." + b->key, std::string("a scene setting is a number or true/false, not ") + b->value.typeName());
        } else if (m.key == "objects") {
            if (m.value.type != Type::Array) {
                report(d, m.offset, "", "", "objects", "expected a list of objects");
                continue;
            }
            // A null from build means that the entry was reported and left out; the entries after
            // it are still built.
            for (const Value& o : m.value.items)
                if (SceneObject* r = build(o, *d, nullptr, "", "", out)) out.roots.push_back(r);
        } else {
            report(d, m.offset, "", "", m.key, "unknown key (a scene has name, settings and objects)");
        }
    }
    // Covers just the missing key; an "objects" of the wrong type was reported in the loop above.
    if (!root.get("objects")) report(d, root.offset, "", "", "objects", "a scene needs a list of objects");
    finish(out);
    // In StopAtFirst mode, getting this far means that no error was reported, as it would have
    // thrown. In Collect mode a single error rejects the whole scene, while warnings let it
    // through.
    guard.keep = mode_ == LoadMode::StopAtFirst || problems_.empty() ||
                 std::all_of(problems_.begin(), problems_.end(), [](const Problem& p) { return p.warning; });
    // A rejected scene is emptied here, so the caller gets no roots that point to discarded
    // objects. Setting keep afterwards stops the guard from discarding the same objects a second
    // time.
    if (!guard.keep) world_.discardStaged(out.objects), out.roots.clear(), guard.keep = true;
    return out;
}

// There is no referring document, so a missing file is reported without a line or column.
StagedScene SceneLoader::loadPrefab(const std::string& file) { return loadPrefabDoc(openDoc(file, 0, nullptr, "")); }

// The file name serves for messages only: nothing is read from disk, and the document does not
// enter the prefab caches. A root that is not an object is turned into a null document, which
// loadPrefabDoc takes as "already reported".
StagedScene SceneLoader::loadPrefabText(std::string_view text, const std::string& file) {
    Doc* d = parseDoc(std::string(text), file);
    if (d && d->root.type != Type::Object) {
        report(d, 0, "", "", "", "a prefab is one object");
        d = nullptr;
    }
    return loadPrefabDoc(d);
}

StagedScene SceneLoader::loadPrefabDoc(Doc* d) {
    StagedScene out;
    StageGuard guard{world_, out};
    if (d) {
        // The prefab's own paths start at its root, as they do for an instance in a scene.
        const Value* name = d->root.get("name");
        // With a root named "House", the path "Door" inside the prefab resolves to "House/Door",
        // the very key build enters in paths_. A missing or wrongly typed name gives an empty base
        // here and is reported by build.
        const std::string base = name && name->type == Type::String ? name->s : "";
        if (SceneObject* r = build(d->root, *d, nullptr, "", base, out)) out.roots.push_back(r);
        finish(out);
    }
    guard.keep = problems_.empty();
    return out;
}

// Finds a prefab by the name as written, then by its resolved path, and reads the disk when both
// fail. The second cache makes two spellings of one path share a Doc, which build needs: it
// detects a prefab placing itself by comparing Doc pointers. from and refOffset say where the
// reference stands, for the "missing prefab" message.
SceneLoader::Doc* SceneLoader::openDoc(const std::string& file, uint32_t refOffset, Doc* from,
                                       const std::string& objectPath) {
    // A level places the same few prefabs many times: the name it gives finds the document
    // without asking the disk where the file is again.
    if (auto it = prefabByName_.find(file); it != prefabByName_.end()) return it->second;
    const std::string path = resolveContentPath(world_.options().contentDir, file);
    if (auto it = prefabCache_.find(path); it != prefabCache_.end()) return prefabByName_[file] = it->second;
    std::string text;
    if (!readFile(path, text)) {
        report(from, refOffset, objectPath, "", "prefab", "missing prefab " + quoteValue(file));
        return nullptr;
    }
    Doc* d = parseDoc(std::move(text), file);
    if (!d) return nullptr;
    if (d->root.type != Type::Object) {
        report(d, 0, "", "", "", "a prefab is one object");
        return nullptr;
    }
    // Cached after the checks, so the caches hold only documents whose root is an object. A broken
    // prefab is read and reported again at each place that names it.
    prefabCache_[path] = d;
    prefabByName_[file] = d;
    return d;
}

// The document goes into docs_ before it is parsed, because a syntax error is itself reported with
// a position in its text. The caller gets a borrowed pointer, or null once the error has been
// reported. Later additions to docs_ leave that pointer good, as they move the unique_ptr and not
// the Doc.
SceneLoader::Doc* SceneLoader::parseDoc(std::string text, const std::string& file) {
    auto doc = std::make_unique<Doc>();
    doc->file = file;
    doc->text = std::move(text);
    Doc* d = doc.get();
    docs_.push_back(std::move(doc));  // kept: reports point into its text
    jdom::ParseError pe;
    if (!jdom::parse(d->text, d->root, pe)) {
        report(d, pe.offset, "", "", "", pe.message);
        return nullptr;
    }
    return d;
}

// Creates one object and then, depth first, everything below it. It returns null when the object
// itself cannot be made: a wrong type, a bad prefab reference, no usable name or too many objects.
// A bad tag, layer or transform value is reported but the object is still built without it.
// Parents enter out.objects before their children.
SceneObject* SceneLoader::build(const Value& node, Doc& doc, SceneObject* parent, const std::string& parentPath,
                                const std::string& base, StagedScene& out) {
    if (node.type != Type::Object) {
        report(&doc, node.offset, parentPath, "", "", "an object entry must be {\"name\": ..., ...}");
        return nullptr;
    }
    // A prefab instance: the prefab's definition, with the instance's own keys over it.
    const Value* def = &node;
    Doc* defDoc = &doc;
    const Member* prefab = node.member("prefab");
    if (prefab) {
        if (prefab->value.type != Type::String) {
            report(&doc, prefab->offset, parentPath, "", "prefab", "expected a prefab file name");
            return nullptr;
        }
        if (!validContentPath(prefab->value.s)) {
            report(&doc, prefab->offset, parentPath, "", "prefab",
                   quoteValue(prefab->value.s) + " is not a prefab file under content/ (no \"..\", not absolute)");
            return nullptr;
        }
        // prefabDepth_ counts the prefabs whose contents are being built right now, so siblings do
        // not add up. The instance that would open one level more than the limit is refused.
        if (prefabDepth_ >= kMaxPrefabDepth) {
            report(&doc, prefab->offset, parentPath, "", "prefab",
                   "prefabs nest more than " + std::to_string(kMaxPrefabDepth) + " deep");
            return nullptr;
        }
        Doc* pd = openDoc(prefab->value.s, prefab->offset, &doc, parentPath);
        if (!pd) return nullptr;
        // Catches longer loops too: if A places B and B places A, the stack holds both when the
        // second A is met. Without this the recursion would run on until the depth limit.
        if (std::find(prefabStack_.begin(), prefabStack_.end(), pd) != prefabStack_.end()) {
            report(&doc, prefab->offset, parentPath, "", "prefab", "prefab " + quoteValue(prefab->value.s) + " places itself");
            return nullptr;
        }
        def = &pd->root;
        defDoc = pd;
    }
    // Looks a key up in the instance first and then in the prefab. The instance's value replaces
    // the prefab's as a whole: a position of [5, 0, 0] does not keep the prefab's y. The document
    // comes back with the member because its offset means something only in the file it was read
    // from.
    auto pick = [&](std::string_view key) -> std::pair<const Member*, Doc*> {
        if (const Member* m = node.member(key)) return {m, &doc};
        if (def != &node)
            if (const Member* m = def->member(key)) return {m, defDoc};
        return {nullptr, nullptr};
    };

    static const char* kKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                  "components", "children", "prefab", "overrides"};
    // Visits the instance and the prefab's root, each reported against its own document. Without a
    // prefab the two are the same node, and the break keeps its keys from being reported twice.
    for (const Value* v : {&node, def}) {
        Doc* vd = v == &node ? &doc : defDoc;
        for (const Member& m : v->members)
            if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return m.key == k; }) ==
                std::end(kKeys))
                report(vd, m.offset, parentPath, "", m.key, "unknown key of an object");
        if (def == &node) break;
    }

    auto [nameM, nameDoc] = pick("name");
    // The slash separates the steps of an object path, so a name containing one could not be told
    // apart from a parent and child.
    if (!nameM || nameM->value.type != Type::String || nameM->value.s.empty() ||
        nameM->value.s.find('/') != std::string::npos) {
        report(nameM ? nameDoc : &doc, nameM ? nameM->offset : node.offset, parentPath, "", "name",
               "every object needs a name, a non-empty string without '/'");
        return nullptr;
    }
    const std::string path = parentPath.empty() ? nameM->value.s : parentPath + "/" + nameM->value.s;
    // Counts objects over the whole load, prefab contents included. tooMany_ keeps this to one
    // report, since every further entry would fail in the same way.
    if (out.objects.size() >= kMaxObjects) {
        if (!tooMany_)
            report(nameDoc, nameM->offset, path, "", "", "more than " + std::to_string(kMaxObjects) + " objects in one file");
        tooMany_ = true;
        return nullptr;
    }

    auto owned = std::make_unique<SceneObject>(nameM->value.s);
    // The raw pointer outlives the move below: the vector takes over the unique_ptr, while the
    // object stays at the same address.
    SceneObject* obj = owned.get();
    world_.registerObject(*obj);
    out.objects.push_back(std::move(owned));
    if (parent) obj->transform().setParent(&parent->transform(), false);
    // The first object with a path claims the entry; a second or third one sets it to null. Both
    // objects are still built, and the clash becomes an error only if a reference uses that path,
    // in resolve.
    auto [it, fresh] = paths_.emplace(path, obj);
    if (!fresh) it->second = nullptr;  // two objects share this path

    if (auto [m, md] = pick("tag"); m) {
        if (m->value.type == Type::String) obj->tag = m->value.s;
        else report(md, m->offset, path, "", "tag", "expected a string");
    }
    // An integer outside 0 to 31, or any other type, is reported and leaves the object's initial
    // layer in place.
    if (auto [m, md] = pick("layer"); m) {
        if (m->value.type == Type::Int && m->value.i >= 0 && m->value.i <= 31) obj->layer = static_cast<int>(m->value.i);
        else report(md, m->offset, path, "", "layer", "expected an integer from 0 to 31");
    }
    if (auto [m, md] = pick("active"); m) {
        if (m->value.type == Type::Bool) obj->setActive(m->value.b);
        else report(md, m->offset, path, "", "active", "expected true or false");
    }
    // Shared by the three reads below, each of which uses it only after readVec3 has succeeded. An
    // empty `why` means the reader gave no reason of its own, and the general message is shown.
    Vec3 v3;
    if (auto [m, md] = pick("position"); m) {
        std::string why;
        if (readVec3(m->value, v3, &why)) obj->transform().setLocalPosition(v3);
        else report(md, m->offset, path, "", "position", why.empty() ? "expected [x, y, z] of finite numbers" : why);
    }
    if (auto [m, md] = pick("rotation"); m) {
        std::string why;
        if (readVec3(m->value, v3, &why)) obj->transform().setLocalRotation(math::euler(v3));
        else report(md, m->offset, path, "", "rotation", why.empty() ? "expected Euler angles [x, y, z] in degrees, finite" : why);
    }
    if (auto [m, md] = pick("scale"); m) {
        std::string why;
        if (readVec3(m->value, v3, &why)) obj->transform().setLocalScale(v3);
        else report(md, m->offset, path, "", "scale", why.empty() ? "expected [x, y, z] of finite numbers" : why);
    }

    // Inside a prefab, relative paths start at the instance's root.
    const std::string innerBase = prefab ? path : base;
    // The base travels with each list: if a prefab is placed as "Street/House1", "Door" in the
    // prefab's own components means "Street/House1/Door". The same word in a component that a
    // top-level scene adds to the instance means a root object "Door".
    auto addComponents = [&](const Value* owner, Doc* od, const std::string& b) {
        if (const Member* comps = owner->member("components")) attachComponents(*comps, *od, b, *obj);
    };
    auto addChildren = [&](const Value* owner, Doc* od, const std::string& b) {
        const Member* ch = owner->member("children");
        if (!ch) return;
        if (ch->value.type != Type::Array) {
            report(od, ch->offset, path, "", "children", "expected a list of objects");
            return;
        }
        for (const Value& cv : ch->value.items) build(cv, *od, obj, path, b, out);
    };
    if (prefab) {
        // Depth and stack cover the prefab's own contents only. The children an instance adds are
        // built after the pop, so an instance of a prefab may hold another instance of the same
        // prefab without counting as placing itself.
        ++prefabDepth_;
        prefabStack_.push_back(defDoc);
        addComponents(def, defDoc, innerBase);
        addChildren(def, defDoc, innerBase);
        prefabStack_.pop_back();
        --prefabDepth_;
        // The instance may add components and children of its own, read in the scene's terms.
        addComponents(&node, &doc, base);
        addChildren(&node, &doc, base);
        // Comes last because an entry can name any object in the instance's tree, added children
        // included. It also fixes the order of overrides_: instances nested in the prefab were
        // built above and have recorded theirs already, so the outer instance's entries follow and
        // win in applyFields.
        if (const Member* ov = node.member("overrides")) {
            if (ov->value.type != Type::Object) {
                report(&doc, ov->offset, path, "", "overrides", "expected {\"Child/Path\": {\"Class.field\": value}}");
            } else {
                for (const Member& e : ov->value.members) addOverride(*obj, e, doc, base);
            }
        }
    } else {
        addComponents(&node, &doc, base);
        addChildren(&node, &doc, base);
        if (const Member* ov = node.member("overrides"))
            report(&doc, ov->offset, path, "", "overrides", "overrides belong to a prefab instance");
    }
    return obj;
}

// Attaches bare components and queues their JSON; no field is read here, as the objects they refer
// to may not exist yet. A faulty entry is reported and passed over, and the others in the list are
// still attached.
void SceneLoader::attachComponents(const Member& comps, Doc& doc, const std::string& base, SceneObject& obj) {
    const std::string path = obj.path();
    if (comps.value.type != Type::Array) {
        report(&doc, comps.offset, path, "", "components", "expected a list of components");
        return;
    }
    for (const Value& cv : comps.value.items) {
        const Value* type = cv.type == Type::Object ? cv.get("type") : nullptr;
        if (!type || type->type != Type::String) {
            report(&doc, cv.offset, path, "", "type", "a component is {\"type\": \"ClassName\", ...}");
            continue;
        }
        // A class can be known to the registry and still have no create function; such a class is
        // refused just below, with its own message.
        const ClassBinding* cls = Registry::instance().find(type->s);
        if (!cls) {
            report(&doc, cv.member("type")->offset, path, type->s, "", "unknown class " + quoteValue(type->s));
            continue;
        }
        if (!cls->create) {
            report(&doc, cv.member("type")->offset, path, type->s, "", "class " + quoteValue(type->s) + " cannot be placed");
            continue;
        }
        Component* c = obj.attach(cls->create());
        // Stores the address of the entry inside the document, not a copy, so the tree must stay
        // unchanged until finish has run.
        pending_.push_back(PendingComponent{c, &cv, Ctx{&doc, base, path, cls->name}});
    }
}

// One entry of an instance's overrides, `"Child/Path": {...}`. Its object is found now, once the
// instance's whole tree is built, and the components it adds are attached now too, so that the
// level's references can reach them; its flags and fields wait for applyFields.
void SceneLoader::addOverride(SceneObject& instance, const Member& e, Doc& doc, const std::string& base) {
    SceneObject* target = &instance;
    // Both "" and "." name the instance's root; other keys are looked up below it, so
    // "Door/Handle" is the child Handle of the child Door.
    if (!e.key.empty() && e.key != ".") {
        Transform* t = instance.transform().find(e.key);
        if (!t) {
            report(&doc, e.offset, instance.path(), "", "overrides", "the prefab has no object " + quoteValue(e.key));
            return;
        }
        target = &t->object();
    }
    if (e.value.type != Type::Object) {
        report(&doc, e.offset, instance.path(), "", "overrides",
               quoteValue(e.key) + ": expected {\"Class.field\": value, \"Class.enabled\": bool, \"active\": bool, \"components\": [...]}");
        return;
    }
    // Added components are read in the scene's terms, like the instance's own.
    if (const Member* comps = e.value.member("components")) attachComponents(*comps, doc, base, *target);
    // The class is left empty because one entry can set fields of several components. As fields
    // are read after attachment, an entry can also set a field of a component that the same entry
    // adds.
    overrides_.push_back(PendingOverride{target, &e, Ctx{&doc, base, target->path(), ""}});
}

// Must run once the whole tree is built. Fields come first, because the validators, the lint
// checks and the test for required references look at the final values. pending_ has to survive
// until the end, since the checks use its nodes to find where a field was given.
void SceneLoader::finish(StagedScene& s) {
    applyFields();
    std::vector<SceneObject*> sceneObjects;  // for the lint warnings, gathered on first need
    // Checks a class makes beyond its field types.
    for (auto& p : pending_) {
        const ClassBinding& b = p.c->binding();
        std::vector<std::pair<std::string, std::string>> found;
        // Walks from the component's class up through its bases, so a derived class also gets the
        // checks of the classes it extends. Findings gather in one list and are reported
        // afterwards.
        for (const ClassBinding* k = &b; k; k = k->base)
            if (k->validate) k->validate(*p.c, world_, found);
        // A problem of a field is shown where its value was given: an instance's override, or
        // the component's own entry.
        auto place = [&](const std::string& field) -> std::pair<const Doc*, uint32_t> {
            if (auto it = givenAt_.find({p.c, field}); it != givenAt_.end()) return it->second;
            // A field given nowhere is shown at the component's entry as a whole.
            const Member* m = p.node->member(field);
            return {p.ctx.doc, m ? m->offset : p.node->offset};
        };
        for (auto& [field, msg] : found) {
            // Tests whether the message starts with the marker, which is cut off before the text
            // is reported. A message without it is an error, and throws in StopAtFirst mode.
            const bool warning = msg.rfind(kValidateWarning, 0) == 0;  // loads, but lint says so
            auto [doc, offset] = place(field);
            report(doc, offset, p.ctx.object, b.name, field, warning ? msg.substr(std::strlen(kValidateWarning)) : msg, warning);
        }
        if (checkRequired_) {
            std::vector<std::pair<std::string, std::string>> warnings;
            for (const ClassBinding* k = &b; k; k = k->base)
                if (k->lintWarnings) {
                    // Filled by the first class that has lint warnings and then reused for the
                    // remaining components. The pointers are borrowed from the staged scene.
                    if (sceneObjects.empty())
                        for (auto& o : s.objects) sceneObjects.push_back(o.get());
                    k->lintWarnings(*p.c, sceneObjects, warnings);
                }
            for (auto& [field, msg] : warnings) {
                auto [doc, offset] = place(field);
                report(doc, offset, p.ctx.object, b.name, field, msg, true);
            }
            // A reference is judged by what it holds now, so one given as null still counts as
            // unset, and so does an empty list. For other kinds the stored value cannot show
            // whether someone gave it, so the text is searched instead. A missing field is a
            // warning and does not reject the scene.
            for (const FieldInfo* f : b.fields()) {
                if (!f->required) continue;
                bool set = false;
                if (f->kind == FieldKind::Object || f->kind == FieldKind::Component)
                    set = static_cast<RefBase*>(f->addr(p.c))->exists();
                else if (f->kind == FieldKind::ObjectList || f->kind == FieldKind::ComponentList)
                    set = !f->getRefs(p.c).empty();
                else  // given here or by an override ("" for a name is refused where it is given)
                    set = p.node->member(f->name) != nullptr || givenAt_.count({p.c, f->name}) > 0;
                if (!set)
                    report(p.ctx.doc, p.node->offset, p.ctx.object, b.name, f->name, "required reference is not set",
                           true);
            }
        }
    }
    if (checkRequired_) {  // lint's later checks name the places fields were given
        for (auto& p : pending_) {
            // The empty field name stands for the component's entry itself, which placeOf falls
            // back on.
            places_[{p.c, ""}] = {p.ctx.doc, p.node->offset};
            for (const Member& m : p.node->members) places_[{p.c, m.key}] = {p.ctx.doc, m.offset};
        }
        // Runs after the loop on purpose: where an override gave a field, its place replaces the
        // one in the component's own entry.
        for (auto& [key, at] : givenAt_) places_[key] = at;
    }
    pending_.clear();
    givenAt_.clear();
}

// Answers only for components loaded with checkRequired_ on, as places_ is not filled otherwise. A
// field without a place of its own gets that of its component, and an unknown component gives
// false. Only the file, line and column of `out` are written; the caller's other fields stay.
bool SceneLoader::placeOf(const Component& c, const std::string& field, Problem& out) const {
    auto it = places_.find({&c, field});
    if (it == places_.end()) it = places_.find({&c, ""});
    if (it == places_.end() || !it->second.first) return false;
    out.file = it->second.first->file;
    std::tie(out.line, out.column) = jdom::lineColumn(it->second.first->text, it->second.second);
    return true;
}

namespace {
// "Class.field" of an override; a key without a dot is the object's own ("active", "components").
std::pair<std::string, std::string> splitOverrideKey(const std::string& key) {
    // Splits at the first dot: "Door.speed" gives "Door" and "speed", and any later dot stays in
    // the field part.
    auto dot = key.find('.');
    if (dot == std::string::npos) return {"", key};
    return {key.substr(0, dot), key.substr(dot + 1)};
}
}  // namespace

// Works in three steps: find the final override for each field, read the components' own entries,
// then read the overrides. The last two may not change places, because a replaced value is still
// written while it is checked, and the final one must land on top of it.
void SceneLoader::applyFields() {
    std::string error;
    // The last value given for a component's field (or its enabled flag) is the one that counts:
    // an instance's override over the prefab's own value, an outer instance's over an inner
    // one's. Only that one is read, so a reference the prefab leaves to its instance (or one an
    // instance replaces) is checked where it is finally given.
    using FieldKey = std::pair<const Component*, std::string>;
    std::map<FieldKey, const Member*> last;
    // overrides_ runs from inner to outer instances, so plain overwriting leaves the outermost
    // value. With 2 in the prefab, 3 from an inner instance and 5 from the outer one, `last` holds
    // the member with 5. A class the object lacks is passed over here and reported in the third
    // step.
    for (auto& o : overrides_)
        for (const Member& fm : o.entry->value.members) {
            auto [cls, field] = splitOverrideKey(fm.key);
            if (cls.empty()) continue;
            if (const Component* c = o.instance->getComponent(cls)) last[{c, field}] = &fm;
        }
    // A component's own entry passes null for `by`, so any override at all replaces it. An
    // override passes its own member and is replaced only if a different one came last.
    auto superseded = [&](const Component* c, const std::string& field, const Member* by) {
        auto it = last.find({c, field});
        return it != last.end() && it->second != by;
    };
    // A value that a later one replaces is still a value of its file: its kind and range are
    // checked (a prefab's own value that every instance overrides too). A reference is not:
    // it names objects of the place it was written for, which the final value replaces.
    auto checkReplaced = [&](Component& c, const FieldInfo& f, const Member& m, const Ctx& ctx, const std::string& where,
                             const std::string& cls) {
        switch (f.kind) {
        case FieldKind::Object:
        case FieldKind::Component:
        case FieldKind::ObjectList:
        case FieldKind::ComponentList:
        case FieldKind::Event: return;
        default: break;
        }
        // The check is made by really setting the field; the final override, read later, writes
        // over it.
        error.clear();
        // Works for both forms of key: "Door.speed" gives "speed", and for a key without a dot
        // npos + 1 wraps to 0, which keeps the whole key.
        if (!setField(c, f, m.value, ctx, error)) report(ctx.doc, m.offset, where, cls, m.key.substr(m.key.find('.') + 1), error);
    };

    for (auto& p : pending_) {
        const ClassBinding& b = p.c->binding();
        for (const Member& m : p.node->members) {
            // Already used by attachComponents to choose the class.
            if (m.key == "type") continue;
            if (m.key == "enabled") {  // every component's own flag: placed switched off
                if (m.value.type != Type::Bool)
                    report(p.ctx.doc, m.offset, p.ctx.object, b.name, m.key, "expected true or false");
                else if (!superseded(p.c, m.key, nullptr))
                    p.c->setEnabled(m.value.b);
                continue;
            }
            const FieldInfo* f = b.field(m.key);
            if (!f) {
                report(p.ctx.doc, m.offset, p.ctx.object, b.name, m.key, "unknown field");
                continue;
            }
            // Tested ahead of the two warnings below, so these are given for the value that counts
            // and not for one that is replaced.
            if (superseded(p.c, m.key, nullptr)) {
                checkReplaced(*p.c, *f, m, p.ctx, p.ctx.object, b.name);
                continue;
            }
            if (f->runtimeState)
                report(p.ctx.doc, m.offset, p.ctx.object, b.name, m.key, "runtime state: the game sets it, a level should not", true);
            if (f->unusedField)
                report(p.ctx.doc, m.offset, p.ctx.object, b.name, m.key, kUnusedField, true);
            error.clear();
            if (!setField(*p.c, *f, m.value, p.ctx, error)) report(p.ctx.doc, m.offset, p.ctx.object, b.name, m.key, error);
        }
    }
    for (auto& o : overrides_) {
        SceneObject* target = o.instance;
        const std::string where = target->path();
        for (const Member& fm : o.entry->value.members) {
            auto [cls, field] = splitOverrideKey(fm.key);
            if (cls.empty()) {
                if (field == "components") continue;  // attached when the instance was built
                // Set directly in list order, with no look at `last`, which holds class fields
                // only. The outermost instance comes last and so has the final say, also over the
                // "active" that build has set.
                if (field == "active") {
                    if (fm.value.type != Type::Bool) report(o.ctx.doc, fm.offset, where, "", field, "expected true or false");
                    else target->setActive(fm.value.b);
                    continue;
                }
                report(o.ctx.doc, fm.offset, where, "", field,
                       "unknown override (expected \"Class.field\", \"Class.enabled\", \"active\" or \"components\")");
                continue;
            }
            // The same lookup as in the first step, so it finds the same component and the keys in
            // `last` match.
            Component* c = target->getComponent(cls);
            if (!c) {
                report(o.ctx.doc, fm.offset, where, cls, field, "the object has no " + cls);
                continue;
            }
            if (field == "enabled") {  // the component's own flag, as a placed component's "enabled"
                if (fm.value.type != Type::Bool) report(o.ctx.doc, fm.offset, where, cls, field, "expected true or false");
                else if (!superseded(c, field, &fm)) c->setEnabled(fm.value.b);
                continue;
            }
            const FieldInfo* f = c->binding().field(field);
            if (!f) {
                report(o.ctx.doc, fm.offset, where, cls, field, "unknown field");
                continue;
            }
            if (superseded(c, field, &fm)) {
                checkReplaced(*c, *f, fm, o.ctx, where, cls);
                continue;
            }
            if (f->runtimeState)
                report(o.ctx.doc, fm.offset, where, cls, field, "runtime state: the game sets it, a level should not", true);
            if (f->unusedField) report(o.ctx.doc, fm.offset, where, cls, field, kUnusedField, true);
            error.clear();
            if (!setField(*c, *f, fm.value, o.ctx, error)) report(o.ctx.doc, fm.offset, where, cls, field, error);
            // Noted whether or not the value was accepted, so that a later finding about this
            // field points to the override and not to the prefab's own entry.
            givenAt_[{c, field}] = {o.ctx.doc, fm.offset};
        }
    }
    overrides_.clear();
}

// Turns a written path into an object, or returns null with the reason in error. It depends on the
// whole tree being in paths_, which is why fields are read after building.
SceneObject* SceneLoader::resolve(const std::string& path, const Ctx& ctx, std::string& error) {
    std::string full;
    // With base "Street/House1", "Door" becomes "Street/House1/Door", "" and "." become the
    // instance root itself, and "/Door" becomes "Door", counted from the top of the scene. With an
    // empty base a path without a leading slash is used as it stands.
    if (!path.empty() && path[0] == '/') full = path.substr(1);
    else if (ctx.base.empty()) full = path;
    else if (path.empty() || path == ".") full = ctx.base;
    else full = ctx.base + "/" + path;
    // Set by assign, which works on objects already in the world; its loader has built nothing, so
    // paths_ would be empty.
    if (useWorld_) {
        if (SceneObject* o = world_.findByPath(full)) return o;
        error = "no object " + quoteValue(full) + " in the scene";
        return nullptr;
    }
    auto it = paths_.find(full);
    if (it == paths_.end()) {
        error = "no object " + quoteValue(full) + " in the scene";
        return nullptr;
    }
    // build stores null when a second object takes the same path. Refusing is better than silently
    // picking whichever came first.
    if (!it->second) {
        error = "the path " + quoteValue(full) + " names more than one object";
        return nullptr;
    }
    return it->second;
}

bool SceneLoader::setEvent(Event& e, const Value& v, const Ctx& ctx, std::string& error) {
    if (v.type != Type::Array) {
        error = "expected a list of calls {\"target\", \"component\", \"method\", \"arg\"}";
        return false;
    }
    // The list replaces the calls the event holds; it does not add to them.
    e.calls.clear();
    for (const Value& cv : v.items) {
        const Value* target = cv.type == Type::Object ? cv.get("target") : nullptr;
        const Value* comp = cv.type == Type::Object ? cv.get("component") : nullptr;
        const Value* method = cv.type == Type::Object ? cv.get("method") : nullptr;
        if (!target || target->type != Type::String || !comp || comp->type != Type::String || !method ||
            method->type != Type::String) {
            error = "a call needs \"target\" (object path), \"component\" (class) and \"method\"";
            return false;
        }
        // A misspelled "arg" is thus an error, instead of a call that quietly loses its argument.
        for (const Member& m : cv.members)
            if (m.key != "target" && m.key != "component" && m.key != "method" && m.key != "arg") {
                error = "unknown key " + quoteValue(m.key) + " in a call";
                return false;
            }
        SceneObject* t = resolve(target->s, ctx, error);
        if (!t) return false;
        // Class, component and method are all checked while loading, because the call keeps the
        // class and method as plain names. A wrong name is then reported with its place in the
        // file.
        const ClassBinding* cls = Registry::instance().find(comp->s);
        if (!cls) {
            error = "a call names unknown class " + quoteValue(comp->s);
            return false;
        }
        if (!t->getComponent(comp->s)) {
            error = "a call's target " + t->path() + " has no " + comp->s;
            return false;
        }
        const MethodInfo* m = cls->method(method->s);
        if (!m) {
            error = "unknown method " + comp->s + "." + method->s;
            return false;
        }
        EventCall call{Ref<SceneObject>(t), comp->s, method->s, {}};
        const Value* arg = cv.get("arg");
        // A method without an argument accepts "arg": null as well as no "arg" at all.
        if (m->arg == ArgKind::None) {
            if (arg && arg->type != Type::Null) {
                error = comp->s + "." + method->s + " takes no argument";
                return false;
            }
        } else if (!arg) {
            // No authored argument: the event hands over its own value (a slider's value, a
            // drop-down's index, a toggle's state; see invokeWithValue in platform/ui.h).
        } else if (m->arg == ArgKind::Object) {
            // Leaving "arg" out is the way to give no argument; an explicit null is not a string
            // and is refused here.
            if (arg->type != Type::String) {
                error = comp->s + "." + method->s + " takes an object path";
                return false;
            }
            SceneObject* o = resolve(arg->s, ctx, error);
            if (!o) return false;
            call.arg = Ref<SceneObject>(o);
        } else if (std::string why; !readArg(*arg, m->arg, call.arg, why)) {
            error = comp->s + "." + method->s + (why.empty() ? std::string(" takes ") + argKindName(m->arg) + ", not " + arg->typeName()
                                                             : ": " + why);
            return false;
        }
        e.calls.push_back(std::move(call));
    }
    return true;
}

namespace {
// Why an asset file that is there does not count as one: the reader's own words (a syntax
// error, a file nested too deep), so "unknown behaviourtree" never stands without a reason.
std::string assetFileReason(World& w, const std::string& kind, const std::string& name) {
    static const std::pair<const char*, const char*> kFolders[] = {
        {"behaviourtree", "ai"}, {"animset", "animsets"}, {"cutscene", "cutscenes"}};
    for (auto [k, folder] : kFolders) {
        if (kind != k) continue;
        const auto path = assetFilePath(w, folder, name);
        std::error_code ec;
        if (!path || !fs::is_regular_file(*path, ec)) return "";
        jdom::Document doc;
        std::string error;
        if (readAssetDocument(w, folder, name, doc, error)) return "";
        return ": " + error;
    }
    return "";
}
}  // namespace

// Checks one JSON value against the field's kind and limits, then writes it. On false, error holds
// the reason and the caller does the reporting, since it knows the place. Except for an event,
// whose list is refilled in place, a refused value leaves the field as it was.
bool SceneLoader::setField(Component& c, const FieldInfo& f, const Value& v, const Ctx& ctx, std::string& error) {
    auto expect = [&] {
        error = std::string("expected ") + fieldKindName(f.kind) + ", not " + v.typeName();
        return false;
    };
    // Both limits are included: for 0 to 10, the value 10 passes and 10.5 gives "value 10.5 is
    // outside 0 to 10".
    auto inRange = [&](double d) {
        if (d < f.minValue || d > f.maxValue) {
            std::ostringstream ss;
            ss << "value " << d << " is outside " << f.minValue << " to " << f.maxValue;
            if (!f.unitText.empty()) ss << " (" << f.unitText << ")";
            error = ss.str();
            return false;
        }
        return true;
    };
    // a name that must be set is not set by ""
    auto emptyName = [&] {
        error = "required: an empty name leaves it unset";
        return false;
    };
    // Items are counted from 0: [1, 50] in a field limited to 0 to 10 gives "item 1: value 50 is
    // outside 0 to 10".
    auto itemInRange = [&](size_t i, double d) {
        if (inRange(d)) return true;
        error = "item " + std::to_string(i) + ": " + error;
        return false;
    };
    // Null clears the reference without an error. A string is resolved as an object path, also
    // when the field wants a component, which is then looked for on that object.
    auto refTo = [&](const Value& pv, RefBase& out) -> bool {
        if (pv.type == Type::Null) {
            out.reset();
            return true;
        }
        if (pv.type != Type::String) return expect();
        SceneObject* o = resolve(pv.s, ctx, error);
        if (!o) return false;
        if (f.kind == FieldKind::Object || f.kind == FieldKind::ObjectList) {
            out = RefBase(o);
            return true;
        }
        // Takes the first component that passes isA for the field's class, so where an object has
        // several that fit, their order decides.
        for (auto& comp : o->components())
            if (comp->binding().isA(*f.refType)) {
                out = RefBase(comp.get());
                return true;
            }
        error = o->path() + " has no " + f.refType->name;
        return false;
    };
    // The casts below trust the binding: the kind registered for a field must match the C++ type
    // of the member that addr points to, or the write corrupts memory.
    switch (f.kind) {
    case FieldKind::Bool:
        if (v.type != Type::Bool) return expect();
        *static_cast<bool*>(f.addr(&c)) = v.b;
        return true;
    case FieldKind::Int: {
        int i = 0;
        if (v.type != Type::Int) return expect();
        // Conversion to int and the field's own limits are separate tests, and both must pass
        // before the write.
        if (!toInt(static_cast<double>(v.i), true, i, error)) return false;
        if (!inRange(static_cast<double>(v.i))) return false;
        *static_cast<int*>(f.addr(&c)) = i;
        return true;
    }
    case FieldKind::Float: {
        float x = 0;
        // Whole numbers are accepted too. The limits are tested on the number as read, before it
        // is narrowed to float.
        if (!v.isNumber()) return expect();
        if (!toFloat(v.number(), x, error)) return false;
        if (!inRange(v.number())) return false;
        *static_cast<float*>(f.addr(&c)) = x;
        return true;
    }
    case FieldKind::String:
        if (v.type != Type::String) return expect();
        if (f.required && v.s.empty()) return emptyName();
        *static_cast<std::string*>(f.addr(&c)) = v.s;
        return true;
    case FieldKind::Asset: {
        if (v.type != Type::String) return expect();
        if (f.required && v.s.empty()) return emptyName();
        // The form of the name is checked before its existence, so that a malformed name never
        // reaches the check that may look on disk. Prefabs are named by a path with folders, other
        // kinds by a bare name. An empty name passes both tests when the field is not required.
        if (!v.s.empty() && !(f.assetKind == "prefab" ? validContentPath(v.s) : validAssetName(v.s))) {
            error = "unknown " + f.assetKind + " " + quoteValue(v.s) + ": not an asset name (letters, digits, '_', '-', '.', ' '" +
                    (f.assetKind == "prefab" ? ", folders by '/'" : "") + "; no \"..\")";
            return false;
        }
        if (!v.s.empty())
            if (auto* exists = assetKind(world_, f.assetKind); exists && !(*exists)(world_, v.s)) {
                error = "unknown " + f.assetKind + " " + quoteValue(v.s) + assetFileReason(world_, f.assetKind, v.s);
                return false;
            }
        *static_cast<std::string*>(f.addr(&c)) = v.s;
        return true;
    }
    case FieldKind::Vec3: {
        Vec3 x;
        if (!readVec3(v, x, &error)) return error.empty() ? expect() : false;
        *static_cast<Vec3*>(f.addr(&c)) = x;
        return true;
    }
    case FieldKind::Color: {
        Color k;
        if (!readColor(v, k)) return expect();
        *static_cast<Color*>(f.addr(&c)) = k;
        return true;
    }
    case FieldKind::Enum: {
        // Stays -1 unless a name or an index fits. With three names, the index 5 gives "value 5 is
        // not one of 0 to 2: expected one of" and then the names. The field is written as an int,
        // whichever form the text used.
        int value = -1;
        if (v.type == Type::String) {
            for (size_t i = 0; i < f.enumNames.size(); ++i)
                if (f.enumNames[i] == v.s) value = static_cast<int>(i);
        } else if (v.type == Type::Int && v.i >= 0 && v.i < static_cast<int64_t>(f.enumNames.size())) {
            value = static_cast<int>(v.i);
        }
        if (value < 0) {
            error = v.type == Type::Int ? "value " + std::to_string(v.i) + " is not one of 0 to " +
                                              std::to_string(static_cast<int>(f.enumNames.size()) - 1) + ": expected one of"
                                        : "expected one of";
            for (size_t i = 0; i < f.enumNames.size(); ++i) error += (i ? ", " : " ") + f.enumNames[i];
            return false;
        }
        *static_cast<int*>(f.addr(&c)) = value;
        return true;
    }
    case FieldKind::Object:
    case FieldKind::Component: return refTo(v, *static_cast<RefBase*>(f.addr(&c)));
    case FieldKind::ObjectList:
    case FieldKind::ComponentList: {
        if (v.type != Type::Array) return expect();
        // Gathered aside, so one bad item leaves the old list whole. A null item is kept as an
        // empty reference and does not shift the ones after it.
        std::vector<RefBase> refs;
        for (const Value& item : v.items) {
            RefBase r;
            if (!refTo(item, r)) return false;
            refs.push_back(r);
        }
        f.setRefs(&c, std::move(refs));
        return true;
    }
    case FieldKind::Event: return setEvent(*static_cast<Event*>(f.addr(&c)), v, ctx, error);
    case FieldKind::FloatList: {
        if (v.type != Type::Array) return expect();
        std::vector<float> out;
        for (const Value& item : v.items) {
            float x = 0;
            if (!item.isNumber()) return expect();
            if (!toFloat(item.number(), x, error)) return false;
            // out.size() is the index of the item being read, because each accepted item is pushed
            // before the next one is looked at.
            if (!itemInRange(out.size(), item.number())) return false;
            out.push_back(x);
        }
        *static_cast<std::vector<float>*>(f.addr(&c)) = std::move(out);
        return true;
    }
    case FieldKind::IntList: {
        if (v.type != Type::Array) return expect();
        std::vector<int> out;
        for (const Value& item : v.items) {
            int x = 0;
            if (item.type != Type::Int) return expect();
            if (!toInt(static_cast<double>(item.i), true, x, error)) return false;
            if (!itemInRange(out.size(), static_cast<double>(item.i))) return false;
            out.push_back(x);
        }
        *static_cast<std::vector<int>*>(f.addr(&c)) = std::move(out);
        return true;
    }
    case FieldKind::StringList: {
        if (v.type != Type::Array) return expect();
        std::vector<std::string> out;
        for (const Value& item : v.items) {
            if (item.type != Type::String) return expect();
            out.push_back(item.s);
        }
        *static_cast<std::vector<std::string>*>(f.addr(&c)) = std::move(out);
        return true;
    }
    }
    // Reached only for a kind that has no case above.
    return expect();
}

// Sets one field of a component in the world from a piece of text. It uses setField alone, so the
// class validators that finish calls do not run, and nothing is added to a problem list: the
// result is the bool and error.
bool SceneLoader::assign(World& world, Component& c, const FieldInfo& f, std::string_view text, std::string& error) {
    SceneLoader loader(world, LoadMode::Collect);
    loader.useWorld_ = true;
    auto doc = std::make_unique<Doc>();
    doc->file = "<set>";
    doc->text = std::string(text);
    jdom::ParseError pe;
    // Text that is not JSON is taken as a plain string, so House/Door works without quotes. Text
    // that is JSON keeps its type: 5 is a number, and a string field takes it only when it is
    // written with quotes.
    if (!jdom::parse(doc->text, doc->root, pe)) {
        doc->root = Value{};
        doc->root.type = Type::String;
        doc->root.s = std::string(text);
    }
    // The empty base makes paths start at the top of the scene, not at the component's object. The
    // context borrows the local document, which lives until the call returns.
    Ctx ctx{doc.get(), "", c.object().path(), c.binding().name};
    return loader.setField(c, f, doc->root, ctx, error);
}

}  // namespace nl
