/*
 * Turns paths into file contents, and the text of build.json into a list whose positions are the
 * scene indexes. The strict route reads and parses the list and throws LoadError at the first
 * fault, while a caller that passes a problem vector gets the faults collected and parsing carries
 * on where it can. The check of a single entry uses the collecting route, then looks on disk for
 * that entry's scene file. Positions travel as byte offsets into the parsed text and become a line
 * and column when a message is built.
 */
#include "engine/content_files.h"

#include "engine/value_readers.h"
#include "platform/asset_file.h"

#include <filesystem>
#include <fstream>

namespace nl {

namespace fs = std::filesystem;
using jdom::Member;
using jdom::Value;
using Type = jdom::Value::Type;

namespace {
// A name in a message (an object's path, a class, a field, which may all come from the file):
// a long one cut as quoteValue() cuts a value.
std::string shown(const std::string& name) {
    if (name.size() <= kQuotedMax) return name;
    const std::string q = quoteValue(name);
    // The cut text lies between the opening quote at position 0 and the "...'" that ends it, hence
    // a start of 1 and a length of find - 1. The number added is the full length of the name.
    return q.substr(1, q.find("...'") - 1) + "... (" + std::to_string(name.size()) + " characters)";
}
}  // namespace

std::string Problem::text() const {
    const std::string object = shown(this->object), component = shown(this->component), field = shown(this->field);
    std::string s = file;
    if (line > 0) s += ":" + std::to_string(line) + ":" + std::to_string(column);
    s += ": ";
    if (warning) s += "warning: ";
    if (!object.empty()) s += object + ": ";
    if (!component.empty()) s += component + (field.empty() ? "" : "." + field) + ": ";
    else if (!field.empty()) s += field + ": ";
    s += message;
    return s;
}

bool readFile(const std::string& path, std::string& out) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return false;
    // Opened at its end so that tellg() gives the size. Binary mode keeps that size equal to the
    // bytes read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    // An empty file skips the read and still succeeds, with out empty. After a failed read out has
    // already been resized, so its contents mean nothing when false is returned.
    if (size > 0 && !in.read(out.data(), size)) return false;
    return true;
}

std::string resolveContentPath(const std::string& contentDir, const std::string& file) {
    fs::path p(file);
    if (p.is_absolute()) return file;
    fs::path under = fs::path(contentDir) / p;
    std::error_code ec;
    // The content folder wins over a path relative to the working directory. When neither exists
    // the content path is returned, so a later error names the place where the file was expected.
    if (fs::exists(under, ec)) return under.string();
    if (fs::exists(p, ec)) return file;
    return under.string();
}

std::vector<BuildEntry> parseBuildList(std::string_view text, const std::string& file, std::vector<Problem>* problems) {
    auto fail = [&](uint32_t offset, bool placed, const std::string& why) {
        Problem p{file, 0, 0, "", "", "scenes", why, false};
        if (placed) std::tie(p.line, p.column) = jdom::lineColumn(text, offset);
        // Without a problem list this throws, so the code after a fail() call runs only when
        // problems are being collected.
        if (!problems) throw LoadError(p.text());
        problems->push_back(std::move(p));
    };
    std::vector<BuildEntry> out;
    Value root;
    jdom::ParseError pe;
    if (!jdom::parse(text, root, pe)) {
        fail(pe.offset, true, pe.message);
        return out;
    }
    const Value* scenes = root.type == Type::Object ? root.get("scenes") : nullptr;
    if (!scenes || scenes->type != Type::Array) {
        fail(0, false, "expected {\"scenes\": [...]}, a list of scene files");
        return out;
    }
    for (const Member& m : root.members)
        if (m.key != "scenes") fail(m.offset, true, "unknown key " + quoteValue(m.key) + " (the build list has \"scenes\")");
    for (const Value& v : scenes->items) {
        BuildEntry e;
        e.offset = v.offset;
        // A null entry still takes a slot, as does a rejected one below: dropping either would
        // shift the index of each scene after it.
        if (v.type == Type::Null) {  // no scene at this index
            out.push_back(std::move(e));
            continue;
        }
        const Value* f = v.type == Type::String ? &v : v.type == Type::Object ? v.get("file") : nullptr;
        if (!f || f->type != Type::String || !validContentPath(f->s)) {
            fail(v.offset, true, "a build entry is a scene file under content/ or {\"file\": ..., \"name\": ...}");
            out.push_back(std::move(e));
            continue;
        }
        e.file = f->s;
        if (v.type == Type::Object)
            if (const Value* n = v.get("name"); n && n->type == Type::String) e.name = n->s;
        // With no name given, "scenes/intro.json" is called "intro".
        if (e.name.empty()) e.name = fs::path(e.file).stem().string();
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<BuildEntry> readBuildList(const std::string& contentDir) {
    const std::string file = (fs::path(contentDir) / "build.json").string();
    std::string text;
    if (!readFile(file, text)) throw LoadError(file + ": cannot read the build list");
    return parseBuildList(text, file, nullptr);
}

std::string buildEntryProblem(const std::string& contentDir, int index) {
    const std::string file = (fs::path(contentDir) / "build.json").string();
    std::string text;
    if (!readFile(file, text)) return file + ": cannot read the build list";
    // Collected rather than thrown, so that a fault in another entry doesn't hide the answer about
    // this one.
    std::vector<Problem> problems;
    const std::vector<BuildEntry> build = parseBuildList(text, file, &problems);
    // The range is tested before the list is indexed. An empty file name covers both null entries
    // and rejected ones.
    if (index < 0 || index >= static_cast<int>(build.size()) || build[static_cast<size_t>(index)].file.empty())
        return file + ": scene " + std::to_string(index) + " is not in the build list (it has " +
               std::to_string(build.size()) + " scenes)";
    const BuildEntry& e = build[static_cast<size_t>(index)];
    std::error_code ec;
    if (fs::is_regular_file(resolveContentPath(contentDir, e.file), ec)) return "";
    Problem p{file, 0, 0, "", "", "scenes", "missing scene file '" + e.file + "'", false};
    std::tie(p.line, p.column) = jdom::lineColumn(text, e.offset);
    return p.text();
}

}  // namespace nl
