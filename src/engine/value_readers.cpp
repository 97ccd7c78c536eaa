/*
 * Turns number text and parsed JSON values into floats, vectors, colours and arguments. Text
 * passes parseNumberText() first and then a range check; JSON numbers are already parsed and go
 * straight to the range check. readVec3() and readArg() leave `why` untouched when a value has the
 * wrong shape and fill it when a number is out of range, so a caller has to cope with an empty
 * reason. readColor() reports only success or failure.
 */
#include "engine/value_readers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace nl {

using jdom::Value;
using Type = jdom::Value::Type;

// `d` may be written even when the result is false: "1e" is read as 1 and then refused for the
// leftover letter.
bool parseNumberText(std::string_view t, double& d, bool& isInteger) {
    if (t.empty() || t.size() > 64) return false;
    std::string s(t);
    if (s[0] == '+') s.erase(0, 1);
    if (s.empty()) return false;
    // strtod alone would also take leading spaces, "inf", "nan" and hexadecimal such as "0x10";
    // this filter keeps them out.
    for (char ch : s)
        if (!((ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == 'e' || ch == 'E' || ch == '+')) return false;
    char* end = nullptr;
    errno = 0;
    d = std::strtod(s.c_str(), &end);  // sets ERANGE on overflow (±HUGE_VAL) and underflow, never throws
    if (end != s.c_str() + s.size()) return false;
    isInteger = s.find_first_of(".eE") == std::string::npos;
    return true;
}

bool readNumber(std::string_view text, double& out, std::string& why) {
    double d = 0;
    bool isInteger = false;
    if (!parseNumberText(text, d, isInteger)) {
        why = "expected a number, not " + quoteValue(text);
        return false;
    }
    float f = 0;
    // `f` serves only as the range check; `out` keeps the double, so "0.1" is not rounded to a
    // float.
    if (!toFloat(d, f, why)) return false;
    out = static_cast<double>(f) == 0.0 ? 0.0 : d;  // what a float cannot tell from 0 is 0
    return true;
}

bool readNumber(std::string_view text, double lo, double hi, std::string_view what, double& out, std::string& why) {
    double d = 0;
    if (!readNumber(text, d, why) || d < lo || d > hi) {
        // to_string prints six decimals: 0.5 arrives as "0.500000" and shows as "0.5", and 10
        // shows as "10".
        auto trim = [](std::string s) {
            if (s.find('.') != std::string::npos) {
                while (s.back() == '0') s.pop_back();
                if (s.back() == '.') s.pop_back();
            }
            return s;
        };
        why = quoteValue(text) + " is not " + std::string(what) + " (" + trim(std::to_string(lo)) + " to " +
              trim(std::to_string(hi)) + ")";
        return false;
    }
    out = d;
    return true;
}

bool readVec3(const Value& v, Vec3& out, std::string* why) {
    if (v.type != Type::Array || v.items.size() != 3) return false;
    // Elements are written as they are read: when the third is too large, the first two of `out`
    // have already changed.
    for (int i = 0; i < 3; ++i) {
        if (!v.items[static_cast<size_t>(i)].isNumber()) return false;
        std::string w;
        if (!toFloat(v.items[static_cast<size_t>(i)].number(), out[i], w)) {
            if (why) *why = w;
            return false;
        }
    }
    return true;
}

bool readColor(const Value& v, Color& c) {
    if (v.type == Type::String && (v.s.size() == 7 || v.s.size() == 9) && v.s[0] == '#') {
        // Reads two digits, so "80" gives 8 * 16 + 0 = 128; -1 marks a bad digit, which no valid
        // pair can produce.
        auto hex = [&](size_t i) -> int {
            int x = 0;
            for (size_t k = i; k < i + 2; ++k) {
                char ch = v.s[k];
                x *= 16;
                if (ch >= '0' && ch <= '9') x += ch - '0';
                else if (ch >= 'a' && ch <= 'f') x += ch - 'a' + 10;
                else if (ch >= 'A' && ch <= 'F') x += ch - 'A' + 10;
                else return -1;
            }
            return x;
        };
        int r = hex(1), g = hex(3), b = hex(5), a = v.s.size() == 9 ? hex(7) : 255;
        if (r < 0 || g < 0 || b < 0 || a < 0) return false;
        c = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return true;
    }
    if (v.type != Type::Array || (v.items.size() != 3 && v.items.size() != 4)) return false;
    // Alpha stays 1 when the array has three numbers. Unlike the "#" form, the numbers are not
    // limited to 0 to 1.
    float f[4] = {0, 0, 0, 1};
    std::string why;
    for (size_t i = 0; i < v.items.size(); ++i)
        if (!v.items[i].isNumber() || !toFloat(v.items[i].number(), f[i], why)) return false;
    c = {f[0], f[1], f[2], f[3]};
    return true;
}

bool readArg(const Value& v, ArgKind k, Arg& out, std::string& why) {
    switch (k) {
    case ArgKind::None: return v.type == Type::Null;
    case ArgKind::Int:
        // A JSON number of another type is refused even when it is whole, whereas argFromText()
        // takes "3.0" for an int.
        if (v.type != Type::Int) return false;
        return argFromNumber(static_cast<double>(v.i), true, k, out, why);
    case ArgKind::Float:
        if (!v.isNumber()) return false;
        return argFromNumber(v.number(), v.type == Type::Int, k, out, why);
    case ArgKind::Bool:
        if (v.type != Type::Bool) return false;
        out = v.b;
        return true;
    case ArgKind::String:
        if (v.type != Type::String) return false;
        out = v.s;
        return true;
    case ArgKind::Vec3: {
        Vec3 x;
        if (!readVec3(v, x, &why)) return false;
        out = x;
        return true;
    }
    case ArgKind::Object: return false;  // handled by the caller (a path)
    }
    return false;
}

std::string quoteValue(std::string_view text) {
    // Past this test text[kQuotedMax] exists, so the loop below can look at it. If a two-byte
    // character covers bytes 199 and 200, the cut moves back from 200 to 199.
    if (text.size() <= kQuotedMax) return "'" + std::string(text) + "'";
    // cut on a character's first byte, so the message stays UTF-8
    size_t cut = kQuotedMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return "'" + std::string(text.substr(0, cut)) + "...' (" + std::to_string(text.size()) + " characters)";
}

}  // namespace nl
