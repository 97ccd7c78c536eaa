#pragma once
// The rich-text tags the game's messages use: <color=green>..</color> (names or #rrggbb[aa]),
// <b>, <i> and <size=N>, as coloured runs; unknown tags stay as text.
#include "platform/math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nl::desktop {

struct TextRun {
    std::string text;
    std::optional<Color> color;  ///< none: the label's own colour
    float size = 0;              ///< 0: the label's own size
    bool bold = false;
};

std::vector<TextRun> parseRichText(std::string_view text);
/// The text without its tags (what the front end reports it drew).
std::string plainText(std::string_view text);
/// A colour by name ("green", "red"...) or "#rrggbb" / "#rrggbbaa".
std::optional<Color> parseColor(std::string_view s);

}  // namespace nl::desktop
