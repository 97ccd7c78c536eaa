#include "engine/json_dom.h"

#include <filesystem>
#include <fstream>
#include <iterator>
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

struct Builder : nlohmann::json_sax<nlohmann::json> {
    const char* begin;
    const char** cursor;
    Value root;
    std::vector<Value*> stack;
    bool haveRoot = false;
    std::string pendingKey;
    uint32_t pendingKeyOffset = 0;
    ParseError* error;

    std::vector<std::unordered_set<std::string>> keys;  // of each open object

    // Values free their children recursively: a bound on nesting keeps that off the stack's end.
    bool tooDeep() {
        error->offset = here();
        error->message = "nested more than " + std::to_string(kMaxDepth) + " levels deep";
        return false;
    }
    uint32_t here() const { return static_cast<uint32_t>(*cursor - begin); }

    Value* place(Value v) {
        if (stack.empty()) {
            root = std::move(v);
            haveRoot = true;
            return &root;
        }
        Value* top = stack.back();
        if (top->type == Value::Type::Array) {
            top->items.push_back(std::move(v));
            return &top->items.back();
        }
        top->members.push_back(Member{std::move(pendingKey), pendingKeyOffset, std::move(v)});
        return &top->members.back().value;
    }
    Value scalar(Value::Type t, uint32_t tokenLength) {
        Value v;
        v.type = t;
        const uint32_t h = here();
        v.offset = h > tokenLength ? h - tokenLength : 0;
        return v;
    }

    bool null() override {
        place(scalar(Value::Type::Null, 4));
        return true;
    }
    bool boolean(bool val) override {
        Value v = scalar(Value::Type::Bool, val ? 4 : 5);
        v.b = val;
        place(std::move(v));
        return true;
    }
    bool number_integer(number_integer_t val) override {
        Value v = scalar(Value::Type::Int, 1);
        v.i = val;
        place(std::move(v));
        return true;
    }
    bool number_unsigned(number_unsigned_t val) override {
        Value v = scalar(Value::Type::Int, 1);
        if (val > static_cast<number_unsigned_t>(INT64_MAX)) {
            v.type = Value::Type::Float;
            v.d = static_cast<double>(val);
        } else {
            v.i = static_cast<int64_t>(val);
        }
        place(std::move(v));
        return true;
    }
    bool number_float(number_float_t val, const string_t& text) override {
        Value v = scalar(Value::Type::Float, static_cast<uint32_t>(text.size()));
        v.d = val;
        place(std::move(v));
        return true;
    }
    bool string(string_t& val) override {
        Value v = scalar(Value::Type::String, static_cast<uint32_t>(val.size() + 2));
        v.s = std::move(val);
        place(std::move(v));
        return true;
    }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        if (stack.size() >= kMaxDepth) return tooDeep();
        Value v;
        v.type = Value::Type::Object;
        v.offset = here() ? here() - 1 : 0;
        stack.push_back(place(std::move(v)));
        keys.emplace_back();
        return true;
    }
    bool key(string_t& val) override {
        const uint32_t h = here();
        const uint32_t len = static_cast<uint32_t>(val.size() + 2);
        pendingKeyOffset = h > len ? h - len : 0;
        if (!keys.back().insert(val).second) {
            error->offset = pendingKeyOffset;
            error->message = "the key \"" + val + "\" is given twice in one object";
            return false;
        }
        pendingKey = std::move(val);
        return true;
    }
    bool end_object() override {
        stack.pop_back();
        keys.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        if (stack.size() >= kMaxDepth) return tooDeep();
        Value v;
        v.type = Value::Type::Array;
        v.offset = here() ? here() - 1 : 0;
        stack.push_back(place(std::move(v)));
        return true;
    }
    bool end_array() override {
        stack.pop_back();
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
    // Containers hold Values by value: reserve nothing, but never keep pointers across a
    // push into the same container (the stack only points at the innermost open ones).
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
