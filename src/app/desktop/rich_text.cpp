/*
 * Turns tagged message text into runs of characters that share one style. A single pass keeps
 * stacks of the open colours and sizes and a count of open bolds, and ends the current run
 * whenever a tag may change one of them. The colour reader also decides whether a colour tag
 * counts as a tag, since one it cannot read stays in the text. The plain form comes from the same
 * parse with the styles dropped, so both agree on what is a tag.
 */
#include "app/desktop/rich_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace nl::desktop {

namespace {

// One byte in gives one byte out, so offsets into the lowered copy also fit the source. The cast
// matters because tolower is undefined for negative char values.
std::string lower(std::string_view s) {
    std::string o(s);
    for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
}

// Strips spaces and both kinds of quote in any mix, so `"red"` and `'red'` read as red. The result
// is a view into the caller's text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<Color> parseColor(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s[0] == '#') {
        const std::string hex(s.substr(1));
        // The digits are checked first because strtol would quietly stop at a bad one and return a
        // partial value.
        if ((hex.size() != 6 && hex.size() != 8) ||
            !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        // Two hex digits become 0 to 1: "80" is 128, or about 0.502.
        auto byte = [&](size_t i) { return static_cast<float>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)) / 255.0f; };
        return Color{byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 1.0f};
    }
    static const struct {
        const char* name;
        Color c;
    } kNames[] = {
        {"red", {1, 0, 0, 1}},          {"green", {0, 0.5f, 0, 1}},      {"lime", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},         {"yellow", {1, 0.92f, 0.016f, 1}}, {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},        {"orange", {1, 0.65f, 0, 1}},    {"cyan", {0, 1, 1, 1}},
        {"aqua", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}},       {"purple", {0.5f, 0, 0.5f, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"brown", {0.65f, 0.16f, 0.16f, 1}},
        {"silver", {0.75f, 0.75f, 0.75f, 1}}, {"maroon", {0.5f, 0, 0, 1}}, {"navy", {0, 0, 0.5f, 1}},
        {"olive", {0.5f, 0.5f, 0, 1}},  {"teal", {0, 0.5f, 0.5f, 1}},
    };
    const std::string n = lower(s);
    for (const auto& k : kNames)
        if (n == k.name) return k.c;
    return std::nullopt;
}

std::vector<TextRun> parseRichText(std::string_view text) {
    std::vector<TextRun> runs;
    // Stacks let a closing tag bring back the enclosing colour or size.
    std::vector<std::optional<Color>> colors;
    std::vector<float> sizes;
    int bold = 0;
    std::string cur;
    // Must run before a style changes, because the run takes whatever style is in force at this
    // moment. With no text gathered it adds no run, so "<b></b>" yields nothing.
    auto flush = [&] {
        if (cur.empty()) return;
        runs.push_back({cur, colors.empty() ? std::nullopt : colors.back(), sizes.empty() ? 0.0f : sizes.back(), bold > 0});
        cur.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                const std::string tag = lower(text.substr(i + 1, close - i - 1));
                const std::string_view raw = text.substr(i + 1, close - i - 1);
                bool known = true;
                if (tag.rfind("color=", 0) == 0) {
                    if (auto c = parseColor(raw.substr(6))) {
                        flush();
                        colors.push_back(c);
                    } else {
                        known = false;
                    }
                } else if (tag == "/color") {
                    flush();
                    if (!colors.empty()) colors.pop_back();
                } else if (tag.rfind("size=", 0) == 0) {
                    flush();
                    // Text that is no number gives 0, which selects the label's own size.
                    sizes.push_back(static_cast<float>(std::atof(tag.c_str() + 5)));
                } else if (tag == "/size") {
                    flush();
                    if (!sizes.empty()) sizes.pop_back();
                } else if (tag == "b") {
                    flush();
                    ++bold;
                } else if (tag == "/b") {
                    flush();
                    // The floor at 0 keeps a stray closing tag from cancelling a later "<b>".
                    bold = std::max(0, bold - 1);
                } else if (tag == "i" || tag == "/i") {
                    // no italic face: the text is drawn upright
                } else {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unknown tag gives up only its "<" here and the scan goes on inside it, so "<x<b>"
        // keeps "<x" as text and still turns bold on.
        cur += text[i++];
    }
    flush();
    return runs;
}

std::string plainText(std::string_view text) {
    std::string out;
    for (const TextRun& r : parseRichText(text)) out += r.text;
    return out;
}

}  // namespace nl::desktop
