/*
 * Turns asset files into checked values, finds those files under the content folder, and keeps
 * tables of asset kinds and checkers. Text is parsed into a document that holds both the text and
 * its tree; a FileReader then reads typed values from the tree and throws at the first problem,
 * with its position. Code that reads an object first makes sure that it is one, then has fields()
 * check its keys, then reads through the returned Fields. The name tests run before a path is
 * built, and those functions report failure by return value instead of throwing. Registrations
 * made without a world go into shared defaults, which each world copies.
 */
#include "engine/services/asset_files.h"

#include "engine/scene_loader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace nl::services {

jdom::Document parseDocument(std::string_view text, const std::string& file) {
    jdom::Document doc;
    doc.file = file;
    // The tree is parsed from this copy, not from the caller's view, so the offsets in it refer to
    // text that lives as long as the document.
    doc.text = std::string(text);
    jdom::ParseError pe;
    if (!jdom::parse(doc.text, doc.root, pe)) throw std::runtime_error(doc.place(pe.offset) + ": " + pe.message);
    return doc;
}

// Turns the error string of the jdom reader into an exception, so callers have one way of failing
// whether they start from a path or from text.
jdom::Document readDocument(const std::string& path, const std::string& shown) {
    jdom::Document doc;
    std::string error;
    if (!jdom::readDocument(path, doc, error, shown)) throw std::runtime_error(error);
    return doc;
}

// Joins the parts that are not empty: entry "event Roar" and field "time" give "<place>: event
// Roar: time: why", while two empty strings give "<place>: why".
void FileReader::fail(uint32_t offset, const std::string& entry, const std::string& field, const std::string& why) const {
    std::string s = doc_.place(offset) + ": ";
    if (!entry.empty()) s += entry + ": ";
    if (!field.empty()) s += field + ": ";
    throw std::runtime_error(s + why);
}

// Call this before fields(), which goes through the members without looking at the type of the
// value.
void FileReader::expectObject(const Value& v, const std::string& entry, const std::string& field, const std::string& what) const {
    if (v.type != Value::Type::Object) fail(v, entry, field, what + ", not " + v.typeName());
}

namespace {
std::string expected(const char* what, const jdom::Value& v) { return std::string("expected ") + what + ", not " + v.typeName(); }
}  // namespace

// The fallback stands in for an absent key alone. A key that is there with null or a string is
// refused, at the position of the key.
float FileReader::number(const Value& o, const char* key, float fallback, const std::string& entry) const {
    const jdom::Member* m = o.member(key);
    if (!m) return fallback;
    if (!m->value.isNumber()) fail(m->offset, entry, key, expected("a number", m->value));
    float x = 0;
    std::string why;
    if (!toFloat(m->value.number(), x, why)) fail(m->offset, entry, key, why);
    return x;
}

int FileReader::integer(const Value& o, const char* key, int fallback, const std::string& entry) const {
    const jdom::Member* m = o.member(key);
    if (!m) return fallback;
    if (!m->value.isNumber()) fail(m->offset, entry, key, expected("an integer", m->value));
    int i = 0;
    std::string why;
    // Passes on whether the parser typed the number as an integer, so toInt can judge a fractional
    // form as well as the range.
    if (!toInt(m->value.number(), m->value.type == Value::Type::Int, i, why)) fail(m->offset, entry, key, why);
    return i;
}

// There is no conversion: 1 or "true" in the file is refused.
bool FileReader::boolean(const Value& o, const char* key, bool fallback, const std::string& entry) const {
    const jdom::Member* m = o.member(key);
    if (!m) return fallback;
    if (m->value.type != Value::Type::Bool) fail(m->offset, entry, key, expected("true or false", m->value));
    return m->value.b;
}

std::string FileReader::text(const Value& o, const char* key, const std::string& fallback, const std::string& entry) const {
    const jdom::Member* m = o.member(key);
    if (!m) return fallback;
    if (m->value.type != Value::Type::String) fail(m->offset, entry, key, expected("a string", m->value));
    return m->value.s;
}

// The result points into the document's tree, so it must not outlive the document. An empty list
// gives a valid pointer, which tells it apart from an absent one.
const jdom::Value* FileReader::list(const Value& o, const char* key, const std::string& entry) const {
    const jdom::Member* m = o.member(key);
    if (!m) return nullptr;
    if (m->value.type != Value::Type::Array) fail(m->offset, entry, key, expected("a list", m->value));
    return &m->value;
}

const jdom::Value* FileReader::object(const Value& o, const char* key, const std::string& entry) const {
    const jdom::Member* m = o.member(key);
    if (!m) return nullptr;
    if (m->value.type != Value::Type::Object) fail(m->offset, entry, key, expected("an object", m->value));
    return &m->value;
}

// A list element has no key, so the error is placed at the value itself.
float FileReader::number(const Value& v, const std::string& entry, const std::string& field) const {
    if (!v.isNumber()) fail(v, entry, field, expected("a number", v));
    float x = 0;
    std::string why;
    if (!toFloat(v.number(), x, why)) fail(v, entry, field, why);
    return x;
}

// Each element goes through number(), so a bad one is reported at its own position in the list.
Vec3 FileReader::vec3(const Value& v, const std::string& entry, const std::string& field) const {
    if (v.type != Value::Type::Array || v.items.size() != 3) fail(v, entry, field, "expected [x, y, z], three numbers");
    Vec3 out;
    for (int i = 0; i < 3; ++i) out[i] = number(v.items[static_cast<size_t>(i)], entry, field);
    return out;
}

// Unlike the overload for bare values, this one reports every problem at the key, whichever
// element is wrong.
Vec3 FileReader::vec3(const Value& o, const char* key, Vec3 fallback, const std::string& entry) const {
    const jdom::Member* m = o.member(key);
    if (!m) return fallback;
    const Value& v = m->value;
    if (v.type != Value::Type::Array || v.items.size() != 3) fail(m->offset, entry, key, "expected [x, y, z], three numbers");
    Vec3 out;
    for (size_t i = 0; i < 3; ++i) {
        std::string why;
        if (!v.items[i].isNumber()) fail(m->offset, entry, key, "expected [x, y, z], three numbers");
        if (!toFloat(v.items[i].number(), out[static_cast<int>(i)], why)) fail(m->offset, entry, key, why);
    }
    return out;
}

// The kind of argument follows the type in the file. Null counts as absent here, unlike in the
// other readers.
Arg FileReader::arg(const Value& o, const char* key, const std::string& entry) const {
    const jdom::Member* m = o.member(key);
    if (!m || m->value.type == Value::Type::Null) return std::monostate{};
    const Value& v = m->value;
    switch (v.type) {
    case Value::Type::Bool: return v.b;
    case Value::Type::String: return v.s;
    case Value::Type::Int:
    case Value::Type::Float: {
        // A number typed Int by the parser becomes an int argument and one typed Float a float
        // argument; neither is turned into the other kind.
        const bool whole = v.type == Value::Type::Int;
        Arg a;
        std::string why;
        if (!argFromNumber(v.number(), whole, whole ? ArgKind::Int : ArgKind::Float, a, why)) fail(m->offset, entry, key, why);
        return a;
    }
    case Value::Type::Array:
        // The member is known to exist, so the zero fallback is not used. A list of another length
        // leaves the switch and meets the shared refusal below.
        if (v.items.size() == 3) return vec3(o, key, Vec3(0), entry);
        break;
    default: break;
    }
    fail(m->offset, entry, key, "an argument is none, a number, true or false, a string or three numbers");
}

FileReader::Fields FileReader::fields(const Value& o, const Keys& keys, const std::string& entry) const {
    for (const jdom::Member& m : o.members) {
        if (std::find(keys.names.begin(), keys.names.end(), m.key) != keys.names.end()) continue;
        std::string known;
        // Joins the names as a sentence would: "", then ", ", then " and " before the last, as in
        // "length, camera and events".
        for (size_t i = 0; i < keys.names.size(); ++i)
            known += (i == 0 ? "" : i + 1 == keys.names.size() ? " and " : ", ") + std::string(keys.names[i]);
        fail(m.offset, entry, m.key, std::string("unknown key (") + keys.thing + " has " + known + ")");
    }
    // The view holds references to this reader, the object and the key list, so all three must
    // outlive it. That is why key lists are static or namespace constants and not temporaries.
    return Fields(*this, o, keys);
}

// Runs before the name has been checked, so a name of the wrong type gives otherwise here instead
// of an error.
std::string FileReader::entryName(const Value& o, const std::string& kind, const std::string& otherwise) {
    const Value* name = o.get("name");
    return name && name->type == Value::Type::String && !name->s.empty() ? kind + " " + name->s : otherwise;
}

// Returns the key so that it can wrap an argument. The test is against the list and not the
// object, so a key missing from the list throws even when the file doesn't use it.
const char* FileReader::Fields::known(const char* key) const {
    if (std::find(keys_.names.begin(), keys_.names.end(), key) == keys_.names.end())
        throw std::logic_error(std::string("reads \"") + key + "\", which is not one of the keys " + keys_.thing + " has");
    return key;
}

}  // namespace nl::services

namespace nl {

// With no '/' or '\' among the allowed characters and ".." refused, a name can't add a folder or
// climb out of one: "walk.1" passes, "a/b" doesn't. Plain ranges keep the result independent of
// the locale.
bool validAssetName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.find("..") != std::string::npos) return false;
    for (char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                        ch == '_' || ch == '-' || ch == '.' || ch == ' ';
        if (!ok) return false;
    }
    return true;
}

bool validContentPath(std::string_view path) {
    if (path.empty() || path.size() > 512 || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (!validAssetName(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// Tests the name but not whether the file exists; folder is joined as given.
std::optional<std::string> assetFilePath(const World& w, const std::string& folder, const std::string& name) {
    if (!validAssetName(name)) return std::nullopt;
    return w.options().contentDir + "/" + folder + "/" + name + ".json";
}

bool readAssetDocument(const World& w, const std::string& folder, const std::string& name, jdom::Document& out,
                       std::string& error) {
    const std::string shown = folder + "/" + name + ".json";
    auto path = assetFilePath(w, folder, name);
    if (!path) {
        error = "'" + name + "' is not an asset name (letters, digits, '_', '-', '.', ' '; no \"..\")";
        return false;
    }
    return jdom::readDocument(*path, out, error, shown);
}

bool readAssetText(const World& w, const std::string& folder, const std::string& name, std::string& text,
                   std::string& error) {
    auto path = assetFilePath(w, folder, name);
    if (!path) {
        error = "'" + name + "' is not an asset name (letters, digits, '_', '-', '.', ' '; no \"..\")";
        return false;
    }
    std::error_code ec;
    // Opening a directory can succeed on some systems, so it is ruled out first. The error_code
    // form doesn't throw; if the query fails, readFile decides.
    if (std::filesystem::is_directory(*path, ec) || !readFile(*path, text)) {
        error = folder + "/" + name + ".json: cannot read the file";
        return false;
    }
    return true;
}

namespace {
// Defaults, filled at static initialisation only; each world copies them on first use.
struct Tables {
    std::map<std::string, AssetExists> kinds;
    std::map<std::string, AssetChecker> checkers;
};
// A local static is built on first call, so registrations from the static initialisers of other
// files work in whatever order those run.
Tables& defaults() {
    static Tables t;
    return t;
}
// The copy is made when the world's state is constructed. Defaults registered after that don't
// reach this world.
Tables& of(World& w) {
    struct PerWorld {
        Tables t;
        PerWorld() : t(defaults()) {}
    };
    return w.classState<PerWorld>().t;
}
}  // namespace

void registerAssetKind(const std::string& kind, AssetExists exists) { defaults().kinds[kind] = std::move(exists); }
// Changes this world's table and leaves the defaults alone; a kind registered again replaces the
// earlier entry.
void registerAssetKind(World& w, const std::string& kind, AssetExists exists) { of(w).kinds[kind] = std::move(exists); }
// Uses find, since operator[] would add an empty entry for an unknown kind. The pointer stays
// valid as other kinds are added, because map nodes don't move.
const AssetExists* assetKind(World& w, const std::string& kind) {
    auto& k = of(w).kinds;
    auto it = k.find(kind);
    return it == k.end() ? nullptr : &it->second;
}
void registerAssetChecker(const std::string& folder, AssetChecker check) { defaults().checkers[folder] = std::move(check); }
void registerAssetChecker(World& w, const std::string& folder, AssetChecker check) {
    of(w).checkers[folder] = std::move(check);
}
const AssetChecker* assetChecker(World& w, const std::string& folder) {
    auto& k = of(w).checkers;
    auto it = k.find(folder);
    return it == k.end() ? nullptr : &it->second;
}

}  // namespace nl
