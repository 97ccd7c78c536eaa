#pragma once
// A JSON document that remembers where each key and value stood, so that a file's problems can
// name file:line:column: the one way the runtime and the kits read a file with line and column
// (levels, the build list, animation sets, cutscenes, behaviour trees). The lexer underneath
// builds this tree from its events, with byte offsets read off a counting input iterator.
// Parsing refuses a key given twice in one object and nesting beyond kMaxDepth.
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
    uint32_t offset = 0;  ///< byte offset where the value starts (approximately, for scalars)
    int64_t i = 0;
    double d = 0;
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

/// Containers nested deeper than this are refused: freeing and reading them recurses.
constexpr size_t kMaxDepth = 200;

/// Parses `text`; false with `error` set when it is not JSON, repeats a key in one object or
/// nests more than kMaxDepth deep.
bool parse(std::string_view text, Value& out, ParseError& error);

/// 1-based line and column of a byte offset.
std::pair<int, int> lineColumn(std::string_view text, uint32_t offset);

/// A file read and parsed, with the name its messages use.
struct Document {
    std::string file;  ///< as shown in messages
    std::string text;
    Value root;
    /// "file:line:column" of a byte offset in the text.
    std::string place(uint32_t offset) const;
};
/// Reads `path` and parses it; false with `error` ("file:line:column: why" or "file: cannot
/// read the file") when it cannot. `shown` names the file in messages (default: the path).
bool readDocument(const std::string& path, Document& out, std::string& error, const std::string& shown = "");

}  // namespace nl::jdom
