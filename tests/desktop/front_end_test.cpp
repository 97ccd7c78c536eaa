// The front end's pure parts: the colour tags of the game's messages and the clip synthesis.
#include "app/desktop/rich_text.h"
#include "app/desktop/synth_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace nl;
using namespace nl::desktop;

// Checks the message parser and the clip synthesiser as plain functions, with no world, window or
// sound device. Marked-up text goes in and comes back as runs with an optional colour, or as plain
// text without its tags; a clip description and a sample rate go in and a buffer of samples comes
// back.
TEST(RichText, TheGameMessagesSplitIntoColouredRuns) {
    const auto runs = parseRichText("YOU GOT<color=green> JACK</color>");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "YOU GOT");
    EXPECT_FALSE(runs[0].color.has_value());
    EXPECT_EQ(runs[1].text, " JACK");
    ASSERT_TRUE(runs[1].color.has_value());
    EXPECT_EQ(*runs[1].color, (Color{0, 0.5f, 0, 1}));

    const auto many = parseRichText("You have to find <color=green> Car Jack </color>,<color=green> Tyre </color> and <color=green> WATER </color>");
    // Three coloured runs and the three plain pieces before them; the closing tag at the very end
    // adds no empty run.
    ASSERT_EQ(many.size(), 6u);
    EXPECT_EQ(plainText("You have to find <color=green> Car Jack </color>,<color=green> Tyre </color> and <color=green> WATER </color>"),
              "You have to find  Car Jack , Tyre  and  WATER ");
}

TEST(RichText, TagsNestHexColoursParseAndUnknownTagsStayText) {
    // In the nosuch case the opening tag stays as text, yet its closing tag is still removed.
    struct Case {
        const char* in;
        const char* plain;
    } cases[] = {
        {"IT'S LOCKED, YOU NEED <color=green> BACKDOOR KEY</color>", "IT'S LOCKED, YOU NEED  BACKDOOR KEY"},
        {"<b>bold</b> <size=40>big</size>", "bold big"},
        {"a <3 b", "a <3 b"},
        {"<color=nosuch>x</color>", "<color=nosuch>x"},  // an unknown colour is not a tag
        {"<unknown>x", "<unknown>x"},
        {"unclosed <color=red", "unclosed <color=red"},
    };
    for (const Case& c : cases) EXPECT_EQ(plainText(c.in), c.plain) << c.in;

    // Eight hex digits carry alpha last: 80 is 128 of 255, about 0.5.
    const auto runs = parseRichText("<color=#ff000080>a<color=blue>b</color>c</color>d");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_NEAR(runs[0].color->a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(*runs[1].color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(runs[2].color->r, 1.0f);  // back to the outer colour
    EXPECT_FALSE(runs[3].color.has_value());
    EXPECT_FALSE(parseColor("#12345").has_value());
    EXPECT_FALSE(parseColor("#zzzzzz").has_value());
}

TEST(Synthesis, EveryKindFillsTheClipAndFadesOutAtItsEnd) {
    for (const char* kind : {"tone", "noise", "sweep", "pulse"}) {
        AudioClipInfo clip;
        clip.name = kind;
        clip.length = 0.5f;
        clip.synth.kind = kind;
        clip.synth.frequency = 300;
        clip.synth.frequencyEnd = 900;
        clip.synth.pulseRate = 4;
        // 0.5 s at 48000 samples a second gives 24000.
        const auto s = synthesise(clip, 48000);
        ASSERT_EQ(s.size(), 24000u) << kind;
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f) << kind << " is silent";
        EXPECT_LE(peak, 1.0f) << kind;
        EXPECT_LT(std::fabs(s.back()), 1e-3f) << kind << " ends with a click";
        // Compared sample for sample, so even noise has to come out the same for the same clip.
        EXPECT_EQ(s, synthesise(clip, 48000)) << kind << " differs between runs";
    }
}

TEST(Synthesis, AbsurdLengthsAreBounded) {
    AudioClipInfo clip;
    clip.name = "x";
    clip.length = -3;
    EXPECT_FALSE(synthesise(clip, 8000).empty());
    clip.length = 1e9f;
    // The low rate keeps the buffer small: 120 s at 100 samples a second is 12000, where the
    // length asked for would need 100 billion.
    EXPECT_EQ(synthesise(clip, 100).size(), 12000u);  // two minutes at most
}
