// The positioned JSON tree every content file is read into: the shape and order of what was
// written, the byte offsets messages are made from, and the refusals.
#include "engine/json_dom.h"

#include <gtest/gtest.h>

#include <string>

namespace nl {
namespace {

using jdom::Value;
using Type = Value::Type;

TEST(JsonTree, KeepsShapeOrderAndOffsetsOfNestedContainers) {
    const std::string text = R"({"b": [1, [2.5, "x"], {"k": null}], "a": {"deep": [true, []]}, "z": -3})";
    Value root;
    jdom::ParseError e;
    ASSERT_TRUE(jdom::parse(text, root, e)) << e.message;
    ASSERT_EQ(root.type, Type::Object);
    ASSERT_EQ(root.members.size(), 3u);
    EXPECT_EQ(root.members[0].key, "b");  // file order, not sorted
    EXPECT_EQ(root.members[1].key, "a");
    EXPECT_EQ(root.members[2].key, "z");
    EXPECT_EQ(root.members[1].offset, text.find("\"a\""));

    const Value& b = root.members[0].value;
    ASSERT_EQ(b.type, Type::Array);
    ASSERT_EQ(b.items.size(), 3u);
    EXPECT_EQ(b.offset, text.find('['));
    EXPECT_EQ(b.items[0].i, 1);
    ASSERT_EQ(b.items[1].items.size(), 2u);
    EXPECT_DOUBLE_EQ(b.items[1].items[0].d, 2.5);
    EXPECT_EQ(b.items[1].items[1].s, "x");
    EXPECT_EQ(b.items[1].items[1].offset, text.find("\"x\""));
    ASSERT_NE(b.items[2].get("k"), nullptr);
    EXPECT_EQ(b.items[2].get("k")->type, Type::Null);

    const Value* deep = root.get("a")->get("deep");
    ASSERT_NE(deep, nullptr);
    ASSERT_EQ(deep->items.size(), 2u);
    EXPECT_TRUE(deep->items[0].b);
    EXPECT_EQ(deep->items[1].type, Type::Array);
    EXPECT_TRUE(deep->items[1].items.empty());
    EXPECT_EQ(root.get("z")->i, -3);
}

TEST(JsonTree, RefusesARepeatedKeyInSmallAndLargeObjects) {
    // Short objects and long ones (thirty keys) check repeats differently: both refuse,
    // at the repeat, and a key repeated in another object is no repeat.
    std::string many = "{";
    for (int k = 0; k < 30; ++k) many += "\"k" + std::to_string(k) + "\": " + std::to_string(k) + ", ";
    struct Case {
        std::string text;
        std::string repeated;  // empty: parses
    };
    const Case cases[] = {
        {R"({"a": 1, "b": {"a": 2}, "c": [{"a": 3}, {"a": 4}]})", ""},
        {R"({"a": 1, "b": 2, "a": 3})", "a"},
        {many + "\"k3\": 0}", "k3"},
        {many + "\"k29\": 0}", "k29"},
        {many + "\"in\": " + many + "\"last\": 1}, \"k0\": 1}", "k0"},
        {many + "\"in\": " + many + "\"k7\": 1}}", "k7"},
        {many + "\"fine\": 1}", ""},
    };
    for (const Case& c : cases) {
        Value root;
        jdom::ParseError e;
        const bool ok = jdom::parse(c.text, root, e);
        if (c.repeated.empty()) {
            EXPECT_TRUE(ok) << c.text << ": " << e.message;
            continue;
        }
        ASSERT_FALSE(ok) << c.text;
        EXPECT_EQ(e.message, "the key \"" + c.repeated + "\" is given twice in one object");
        EXPECT_EQ(e.offset, c.text.rfind("\"" + c.repeated + "\"")) << c.text;
    }
}

TEST(JsonTree, RefusesNestingPastTheBound) {
    std::string deep(jdom::kMaxDepth + 1, '[');
    deep += std::string(jdom::kMaxDepth + 1, ']');
    Value root;
    jdom::ParseError e;
    EXPECT_FALSE(jdom::parse(deep, root, e));
    EXPECT_NE(e.message.find("nested more than"), std::string::npos);
    std::string fine(jdom::kMaxDepth, '[');
    fine += std::string(jdom::kMaxDepth, ']');
    EXPECT_TRUE(jdom::parse(fine, root, e)) << e.message;
}

}  // namespace
}  // namespace nl
