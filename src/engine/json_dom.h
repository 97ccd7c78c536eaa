#pragma once
// A JSON document that remembers where each key and value stood, so that a level file's
// problems can name file:line:column. nlohmann-json does the lexing; its SAX events build this
// tree, with byte offsets read off a counting input iterator.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nl::jdom {

struct Value;
struct Member;

struct Value {
    enum class Type : uint8_t { Null, Bool, Int, Float, String, Array, Object };
    Type type = Type::Null;
    bool b = false;
    int64_t i = 0;
    double d = 0;
    uint32_t offset = 0;  ///< byte offset where the value starts (approximately, for scalars)
    std::string s;
    std::vector<Value> items;     ///< Array
    std::vector<Member> members;  ///< Object, in file order

    bool isNumber() const { return type == Type::Int || type == Type::Float; }
    double number() const { return type == Type::Int ? static_cast<double>(i) : d; }
    const Value* get(std::string_view key) const;
    const Member* member(std::string_view key) const;
    const char* typeName() const;
};

struct Member {
    std::string key;
    uint32_t offset = 0;  ///< byte offset of the key's opening quote
    Value value;
};

struct ParseError {
    uint32_t offset = 0;
    std::string message;
};

/// Parses `text`; false with `error` set when it is not JSON.
bool parse(std::string_view text, Value& out, ParseError& error);

/// 1-based line and column of a byte offset.
std::pair<int, int> lineColumn(std::string_view text, uint32_t offset);

}  // namespace nl::jdom
