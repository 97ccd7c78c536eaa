#pragma once
// Helpers the services share for their asset files under content/: the asset-name guard, and
// the reader every asset file of theirs goes through (the position-keeping JSON tree), so that
// a problem names the file, the line and column, the entry and the field, as a level's do.
#include "platform/asset_file.h"
#include "platform/json_tree.h"
#include "platform/value.h"
#include "platform/world.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nl::services {

/// The asset-name guard (platform/asset_file.h).
inline bool validAssetName(const std::string& name) { return nl::validAssetName(name); }
/// content/<folder>/<name>.json, or nothing when the name is not valid.
inline std::optional<std::string> assetPath(const World& w, const std::string& folder, const std::string& name) {
    return nl::assetFilePath(w, folder, name);
}

/// Parses `text` as the file `file` (the name messages show); throws std::runtime_error
/// "file:line:column: why" when it is not JSON, gives a key twice in one object or nests too
/// deep.
jdom::Document parseDocument(std::string_view text, const std::string& file);
/// Reads and parses the file at `path`, shown as `shown` (default: the path); throws as
/// parseDocument does, or "file: cannot read the file".
jdom::Document readDocument(const std::string& path, const std::string& shown = "");

/// Reads the fields of one document. Every refusal throws std::runtime_error in the form a
/// level's problems take: "file:line:column: entry: field: why" (without the entry or the field
/// when there is none). Numbers are checked against the type they land in (toFloat, toInt).
class FileReader {
public:
    using Value = jdom::Value;
    explicit FileReader(const jdom::Document& doc) : doc_(doc) {}
    const jdom::Document& doc() const { return doc_; }
    const Value& root() const { return doc_.root; }

    /// At a byte offset of the text (a member's key: `jdom::Member::offset`), or at a value.
    [[noreturn]] void fail(uint32_t offset, const std::string& entry, const std::string& field, const std::string& why) const;
    [[noreturn]] void fail(const Value& at, const std::string& entry, const std::string& field, const std::string& why) const {
        fail(at.offset, entry, field, why);
    }
    /// Fails unless `v` is an object; `what` says what it is ("an animation set is an object").
    void expectObject(const Value& v, const std::string& entry, const std::string& field, const std::string& what) const;

    /// Members of object `o` by key: `fallback` when absent, refused when of the wrong kind.
    float number(const Value& o, const char* key, float fallback, const std::string& entry) const;
    int integer(const Value& o, const char* key, int fallback, const std::string& entry) const;
    bool boolean(const Value& o, const char* key, bool fallback, const std::string& entry) const;
    std::string text(const Value& o, const char* key, const std::string& fallback, const std::string& entry) const;
    /// The list or object member `key`, or null when absent.
    const Value* list(const Value& o, const char* key, const std::string& entry) const;
    const Value* object(const Value& o, const char* key, const std::string& entry) const;
    /// Three numbers [x, y, z].
    Vec3 vec3(const Value& o, const char* key, Vec3 fallback, const std::string& entry) const;
    /// An event argument: none (absent or null), an int, a float, a bool, a string or three
    /// numbers.
    Arg arg(const Value& o, const char* key, const std::string& entry) const;

    /// Values themselves (an element of a list): `field` names them in messages.
    float number(const Value& v, const std::string& entry, const std::string& field) const;
    Vec3 vec3(const Value& v, const std::string& entry, const std::string& field) const;

    /// The keys of one kind of object, kept next to the code that reads it: `thing` names the
    /// kind in messages ("a state"), `names` is every key that code reads, in reading order.
    struct Keys {
        const char* thing;
        std::vector<std::string_view> names;
    };
    class Fields;
    /// Object `o` of the kind `keys` describes: refuses its first key that is not one of them,
    /// as the level files do, "file:line:column: entry: key: unknown key (a state has name,
    /// length and loop)"; then reads its members through the returned view.
    Fields fields(const Value& o, const Keys& keys, const std::string& entry) const;
    /// How messages name object `o`: "<kind> <name>" when it has a non-empty string "name"
    /// ("state Walk"), else `otherwise` (its place in a list, say).
    static std::string entryName(const Value& o, const std::string& kind, const std::string& otherwise);

private:
    const jdom::Document& doc_;
};

/// The members of one object, read by key as FileReader reads them. A key the object's list
/// does not have is never read: asking for one is a fault of the code (std::logic_error), so
/// a field cannot be read without being known.
class FileReader::Fields {
public:
    const Value& value() const { return o_; }
    const jdom::Member* member(const char* key) const { return o_.member(known(key)); }
    float number(const char* key, float fallback, const std::string& entry) const { return r_.number(o_, known(key), fallback, entry); }
    int integer(const char* key, int fallback, const std::string& entry) const { return r_.integer(o_, known(key), fallback, entry); }
    bool boolean(const char* key, bool fallback, const std::string& entry) const { return r_.boolean(o_, known(key), fallback, entry); }
    std::string text(const char* key, const std::string& fallback, const std::string& entry) const {
        return r_.text(o_, known(key), fallback, entry);
    }
    const Value* list(const char* key, const std::string& entry) const { return r_.list(o_, known(key), entry); }
    const Value* object(const char* key, const std::string& entry) const { return r_.object(o_, known(key), entry); }
    Vec3 vec3(const char* key, Vec3 fallback, const std::string& entry) const { return r_.vec3(o_, known(key), fallback, entry); }
    Arg arg(const char* key, const std::string& entry) const { return r_.arg(o_, known(key), entry); }

private:
    friend class FileReader;
    Fields(const FileReader& r, const Value& o, const Keys& keys) : r_(r), o_(o), keys_(keys) {}
    const char* known(const char* key) const;
    const FileReader& r_;
    const Value& o_;
    const Keys& keys_;
};

}  // namespace nl::services
