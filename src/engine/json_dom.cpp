#include "engine/json_dom.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unordered_set>
#include <nlohmann/json.hpp>

namespace nl::jdom {

const Member* Value::member(std::string_view key) const {
    for (const Member& m : members)
        if (m.key == key) return &m;
    return nullptr;
}

const Value* Value::get(std::string_view key) const {
    const Member* m = member(key);
    return m ? &m->value : nullptr;
}

const char* Value::typeName() const {
    switch (type) {
    case Type::Null: return "null";
    case Type::Bool: return "a boolean";
    case Type::Int: return "an integer";
    case Type::Float: return "a number";
    case Type::String: return "a string";
    case Type::Array: return "a list";
    case Type::Object: return "an object";
    }
    return "?";
}

namespace {

// An input iterator over the text that publishes how far the lexer has read.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* p = nullptr;
    const char** cursor = nullptr;

    reference operator*() const { return *p; }
    CountingIterator& operator++() {
        ++p;
        *cursor = p;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator t = *this;
        ++*this;
        return t;
    }
    [[maybe_unused]] friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.p == b.p; }
    [[maybe_unused]] friend bool operator!=(const CountingIterator& a, const CountingIterator& b) { return a.p != b.p; }
};

// Builds the tree from the lexer's events. The children of the containers still open wait on
// two scratch stacks (one for list items, one for object members), each container's run above
// the runs of the containers it sits in; a container that closes takes its run in one exactly
// sized allocation. Values never move inside a growing container, and the containers still open
// are named by index, so nothing points into the scratch stacks while they grow.
struct Builder : nlohmann::json_sax<nlohmann::json> {
    const char* begin;
    const char** cursor;
    Value root;
    bool haveRoot = false;
    std::string pendingKey;
    uint32_t pendingKeyOffset = 0;
    ParseError* error;

    /// An open container: where its Value is (the root, or an entry of a scratch stack) and where
    /// its own run of children starts on its scratch stack.
    struct Open {
        enum class In : uint8_t { Root, Items, Members } in;
        bool array;
        size_t at;     ///< its index on the stack it sits in
        size_t first;  ///< its first child on its own scratch stack
        /// An object with many keys checks repeats with a set (a short one scans its run).
        std::unique_ptr<std::unordered_set<std::string>> keys;
    };
    std::vector<Open> open;
    std::vector<Value> items;     // children of the open lists
    std::vector<Member> members;  // children of the open objects
    static constexpr size_t kScanKeys = 16;

    // Values free their children recursively: a bound on nesting keeps that off the stack's end.
    bool tooDeep() {
        error->offset = here();
        error->message = "nested more than " + std::to_string(kMaxDepth) + " levels deep";
        return false;
    }
    uint32_t here() const { return static_cast<uint32_t>(*cursor - begin); }

    Value& valueOf(const Open& o) {
        switch (o.in) {
        case Open::In::Root: return root;
        case Open::In::Items: return items[o.at];
        case Open::In::Members: return members[o.at].value;
        }
        return root;
    }

    /// A new value in the innermost open container (or the root), of type `t`, starting at
    /// `offset`; `where` tells which stack it went on and at what index.
    Value& place(Value::Type t, uint32_t offset, Open::In* where = nullptr, size_t* at = nullptr) {
        Value* v;
        Open::In in;
        size_t index = 0;
        if (open.empty()) {
            root = Value{};
            haveRoot = true;
            v = &root;
            in = Open::In::Root;
        } else if (open.back().array) {
            index = items.size();
            v = &items.emplace_back();
            in = Open::In::Items;
        } else {
            index = members.size();
            Member& m = members.emplace_back();
            m.key = std::move(pendingKey);
            m.offset = pendingKeyOffset;
            v = &m.value;
            in = Open::In::Members;
        }
        v->type = t;
        v->offset = offset;
        if (where) *where = in;
        if (at) *at = index;
        return *v;
    }
    Value& scalar(Value::Type t, uint32_t tokenLength) {
        const uint32_t h = here();
        return place(t, h > tokenLength ? h - tokenLength : 0);
    }
    bool openContainer(bool array) {
        if (open.size() >= kMaxDepth) return tooDeep();
        Open o{};
        o.array = array;
        place(array ? Value::Type::Array : Value::Type::Object, here() ? here() - 1 : 0, &o.in, &o.at);
        o.first = array ? items.size() : members.size();
        open.push_back(std::move(o));
        return true;
    }

    bool null() override {
        scalar(Value::Type::Null, 4);
        return true;
    }
    bool boolean(bool val) override {
        scalar(Value::Type::Bool, val ? 4 : 5).b = val;
        return true;
    }
    bool number_integer(number_integer_t val) override {
        scalar(Value::Type::Int, 1).i = val;
        return true;
    }
    bool number_unsigned(number_unsigned_t val) override {
        Value& v = scalar(Value::Type::Int, 1);
        if (val > static_cast<number_unsigned_t>(INT64_MAX)) {
            v.type = Value::Type::Float;
            v.d = static_cast<double>(val);
        } else {
            v.i = static_cast<int64_t>(val);
        }
        return true;
    }
    bool number_float(number_float_t val, const string_t& text) override {
        scalar(Value::Type::Float, static_cast<uint32_t>(text.size())).d = val;
        return true;
    }
    bool string(string_t& val) override {
        scalar(Value::Type::String, static_cast<uint32_t>(val.size() + 2)).s = std::move(val);
        return true;
    }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return openContainer(false); }
    bool key(string_t& val) override {
        const uint32_t h = here();
        const uint32_t len = static_cast<uint32_t>(val.size() + 2);
        pendingKeyOffset = h > len ? h - len : 0;
        Open& o = open.back();
        bool repeated = false;
        if (o.keys) {
            repeated = !o.keys->insert(val).second;
        } else {
            for (size_t k = o.first; k < members.size() && !repeated; ++k) repeated = members[k].key == val;
            if (!repeated && members.size() - o.first >= kScanKeys) {
                o.keys = std::make_unique<std::unordered_set<std::string>>();
                for (size_t k = o.first; k < members.size(); ++k) o.keys->insert(members[k].key);
                o.keys->insert(val);
            }
        }
        if (repeated) {
            error->offset = pendingKeyOffset;
            error->message = "the key \"" + val + "\" is given twice in one object";
            return false;
        }
        pendingKey = std::move(val);
        return true;
    }
    template <class T>
    static void takeRun(std::vector<T>& scratch, size_t first, std::vector<T>& into) {
        into.reserve(scratch.size() - first);
        into.assign(std::make_move_iterator(scratch.begin() + static_cast<std::ptrdiff_t>(first)),
                    std::make_move_iterator(scratch.end()));
        scratch.erase(scratch.begin() + static_cast<std::ptrdiff_t>(first), scratch.end());
    }
    bool end_object() override {
        const Open& o = open.back();
        takeRun(members, o.first, valueOf(o).members);
        open.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return openContainer(true); }
    bool end_array() override {
        const Open& o = open.back();
        takeRun(items, o.first, valueOf(o).items);
        open.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) override {
        error->offset = static_cast<uint32_t>(position > 0 ? position - 1 : 0);
        std::string m = ex.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
        auto colon = m.find(": ", m.find("parse error"));
        error->message = colon == std::string::npos ? m : m.substr(colon + 2);
        return false;
    }
};

}  // namespace

bool parse(std::string_view text, Value& out, ParseError& error) {
    const char* cursor = text.data();
    Builder b;
    b.begin = text.data();
    b.cursor = &cursor;
    b.error = &error;
    CountingIterator first{text.data(), &cursor}, last{text.data() + text.size(), &cursor};
    const bool ok = nlohmann::json::sax_parse(first, last, &b, nlohmann::json::input_format_t::json, true, true);
    if (!ok) return false;
    out = std::move(b.root);
    return true;
}

std::string Document::place(uint32_t offset) const {
    auto [l, c] = lineColumn(text, offset);
    return file + ":" + std::to_string(l) + ":" + std::to_string(c);
}

bool readDocument(const std::string& path, Document& out, std::string& error, const std::string& shown) {
    out.file = shown.empty() ? path : shown;
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    if (std::filesystem::is_directory(path, ec) || !in) {
        error = out.file + ": cannot read the file";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        error = out.file + ": cannot read the file";
        return false;
    }
    out.text = ss.str();
    ParseError pe;
    if (!parse(out.text, out.root, pe)) {
        error = out.place(pe.offset) + ": " + pe.message;
        return false;
    }
    return true;
}

std::pair<int, int> lineColumn(std::string_view text, uint32_t offset) {
    int line = 1, col = 1;
    const size_t end = std::min<size_t>(offset, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

}  // namespace nl::jdom
