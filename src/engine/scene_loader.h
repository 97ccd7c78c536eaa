#pragma once
// Level files: the build list, scenes, prefabs. Loading builds the objects off to the side
// ("staged") and hands them to the world only when the whole file was good, so a bad file
// leaves nothing behind. Every check made at load is also made by lint, which reports all
// problems instead of stopping at the first.
#include "engine/content_files.h"
#include "engine/json_dom.h"
#include "platform/world.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nl {

enum class LoadMode { StopAtFirst, Collect };

struct StagedScene {
    std::string name;
    std::map<std::string, double, std::less<>> settings;
    std::vector<std::unique_ptr<SceneObject>> objects;  ///< owns every staged object
    std::vector<SceneObject*> roots;
};

class SceneLoader {
public:
    SceneLoader(World& world, LoadMode mode);
    ~SceneLoader();

    /// A scene document. StopAtFirst throws LoadError on the first problem; Collect gathers
    /// them all (see problems()) and returns what it could build, which the caller discards.
    StagedScene load(std::string_view text, const std::string& file);
    /// A prefab file (one object and its children) as a staged tree with one root.
    StagedScene loadPrefab(const std::string& file);
    /// The same from text (lint), with messages naming `file`.
    StagedScene loadPrefabText(std::string_view text, const std::string& file);
    /// lint: also warns about required references a level leaves unset.
    void setCheckRequired(bool on) { checkRequired_ = on; }
    const std::vector<Problem>& problems() const { return problems_; }
    /// lint (setCheckRequired): where `field` of a component the load built was given (its
    /// component's entry when the field was not), into `out`'s file, line and column.
    bool placeOf(const Component& c, const std::string& field, Problem& out) const;

    /// Sets one field of a live component from JSON text (the runner's `set`); object paths
    /// resolve against the world's scene. Text that is not JSON is taken as a string.
    static bool assign(World& world, Component& c, const FieldInfo& f, std::string_view text, std::string& error);

private:
    struct Doc;
    struct Ctx;
    struct PendingComponent;
    struct PendingOverride;

    StagedScene loadPrefabDoc(Doc* d);
    Doc* openDoc(const std::string& file, uint32_t refOffset, Doc* from, const std::string& objectPath);
    /// Keeps `text` as a document of the load and parses it; a syntax error is reported and
    /// gives null.
    Doc* parseDoc(std::string text, const std::string& file);
    SceneObject* build(const jdom::Value& node, Doc& doc, SceneObject* parent, const std::string& parentPath,
                       const std::string& base, StagedScene& out);
    void attachComponents(const jdom::Member& comps, Doc& doc, const std::string& base, SceneObject& obj);
    void addOverride(SceneObject& instance, const jdom::Member& entry, Doc& doc, const std::string& base);
    void applyFields();
    bool setField(Component& c, const FieldInfo& f, const jdom::Value& v, const Ctx& ctx, std::string& error);
    bool setEvent(Event& e, const jdom::Value& v, const Ctx& ctx, std::string& error);
    SceneObject* resolve(const std::string& path, const Ctx& ctx, std::string& error);
    void report(const Doc* doc, uint32_t offset, std::string object, std::string component, std::string field,
                std::string message, bool warning = false);
    void finish(StagedScene& s);

    World& world_;
    LoadMode mode_;
    bool checkRequired_ = false;
    bool useWorld_ = false;
    std::vector<Problem> problems_;
    std::vector<std::unique_ptr<Doc>> docs_;
    std::unordered_map<std::string, Doc*> prefabCache_;  // by resolved path
    std::unordered_map<std::string, Doc*> prefabByName_;  // by the name a level gives (no look at the disk)
    std::unordered_map<std::string, SceneObject*> paths_;  // null: more than one object
    std::vector<PendingComponent> pending_;
    std::vector<PendingOverride> overrides_;
    /// Where an override gave a component's field, for the checks made once fields are set.
    std::map<std::pair<const Component*, std::string>, std::pair<const Doc*, uint32_t>> givenAt_;
    /// lint: every given field's place, kept past the load (placeOf).
    std::map<std::pair<const Component*, std::string>, std::pair<const Doc*, uint32_t>> places_;
    int prefabDepth_ = 0;
    std::vector<const Doc*> prefabStack_;  // prefabs being expanded, outermost first
    bool tooMany_ = false;

public:
    /// Prefabs placed in prefabs deeper than this are refused, by the loader and lint alike.
    static constexpr int kMaxPrefabDepth = 16;
    /// Objects one file may build (with its prefabs expanded).
    static constexpr size_t kMaxObjects = 100000;
};

}  // namespace nl
