#pragma once
// The checked readers for the values that come from outside: numbers written as text (an input
// script's, a `set`'s) and the vectors, colours and arguments of level files. Every number goes
// through readNumber / toFloat, so a huge, tiny or malformed one is refused with its text, never
// thrown, clipped or turned into infinity. quoteValue() shows a value in a message, cut when long.
#include "engine/json_dom.h"
#include "platform/math.h"
#include "platform/value.h"

#include <string>
#include <string_view>

namespace nl {

/// A number written in plain decimal or exponent form ("12", "-0.5", "+3", "1e-3"); `isInteger`
/// when it has neither '.' nor an exponent. Never throws: beyond a double it is ±infinity,
/// below the smallest one 0. False when the text is not such a number.
bool parseNumberText(std::string_view text, double& out, bool& isInteger);

/// A number from text that a float can hold: finite, at most about 3.4e38 either way (one too
/// small for a float reads as 0). False with `why` naming the text.
bool readNumber(std::string_view text, double& out, std::string& why);
/// The same, also from `lo` to `hi`; `what` says what the number is ("a time in seconds").
bool readNumber(std::string_view text, double lo, double hi, std::string_view what, double& out, std::string& why);

/// [x, y, z] of numbers a float can hold; `why` says which one is not (left empty when the
/// value is not three numbers at all).
bool readVec3(const jdom::Value& v, Vec3& out, std::string* why = nullptr);
/// "#rrggbb", "#rrggbbaa" or [r, g, b(, a)].
bool readColor(const jdom::Value& v, Color& out);
/// A method's argument as a level file gives it (objects by path are the caller's).
bool readArg(const jdom::Value& v, ArgKind k, Arg& out, std::string& why);

/// The longest value a message shows whole.
inline constexpr size_t kQuotedMax = 200;
/// `text` in single quotes for a message; a longer one cut to its first kQuotedMax characters,
/// with its length: 'aaaa...' (52428800 characters).
std::string quoteValue(std::string_view text);

}  // namespace nl
