// What the front end hands the renderer for a world: an engine-made box without a collider (an
// armed enemy's sight volume) is a haze of light that stops at the first wall along its depth;
// a glint is drawn as one.
#include "app/desktop/scene_view.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::desktop;

namespace {

const DrawItem* itemAt(const FrameScene& f, Shape shape, const Vec4& color) {
    for (const DrawItem& it : f.items)
        if (it.shape == shape && it.color == color) return &it;
    return nullptr;
}

// A wall 4 m ahead of a volume box that reaches 10 m along +z from z = 0.
void placeVolume(test::TestWorld& w, bool withCollider) {
    SceneObject* box = createPrimitive(w.world(), PrimitiveShape::Box, "Soldier sight volume");
    if (!withCollider)  // as the armed enemies do: gone at the end of the frame
        for (Collider* c : box->getComponents<Collider>()) w->destroy(*c);
    box->transform().setLocalScale({0.3f, 0.5f, 10.0f});
    box->transform().setPosition({0, 1, 5});
}

}  // namespace

TEST(SceneView, ASightVolumeIsAHazeOfLightOnlyUpToTheFirstWallAlongItsDepth) {
    const char* scene = R"({"objects": [
        {"name": "Wall", "position": [0, 1, 4.1], "scale": [6, 3, 0.2],
         "components": [{"type": "BoxCollider"}, {"type": "Renderer", "shape": "Box"}]},
        {"name": "View", "position": [3, 1.6, -2], "components": [{"type": "Camera"}]}]})";
    const Vec4 tint(kPrimitiveColor.r, kPrimitiveColor.g, kPrimitiveColor.b, kPrimitiveColor.a);
    {  // without a collider: a cone from the near end (z = 0) along +z, stopped at the wall's face (z = 4)
        test::TestWorld w;
        w.load(scene);
        placeVolume(w, false);
        w.step();
        FrameScene f;
        gatherScene(w.world(), ViewOptions{}, f);
        EXPECT_EQ(itemAt(f, Shape::Box, tint), nullptr) << "no red box is drawn";
        const DrawItem* v = nullptr;
        for (const DrawItem& it : f.items)
            if (it.shape == Shape::Haze) v = &it;
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(glm::length(Vec3(v->model[1])), 4.0f, 0.02f);
        EXPECT_NEAR(Vec3(v->model[1]).z, 4.0f, 0.02f) << "it opens along the look";
        EXPECT_NEAR(v->model[3].z, 0.0f, 0.02f) << "its tip at the eye";
        EXPECT_NEAR(v->model[3].y, 1.0f, 0.02f);
        EXPECT_FALSE(v->castShadows);
        EXPECT_LT(v->color.a, 0.2f) << "faint";
    }
    {  // with a collider it is a body, drawn whole as the box it is
        test::TestWorld w;
        w.load(scene);
        placeVolume(w, true);
        w.step();
        FrameScene f;
        gatherScene(w.world(), ViewOptions{}, f);
        const DrawItem* v = itemAt(f, Shape::Box, tint);
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(glm::length(Vec3(v->model[2])), 10.0f, 0.02f);
        EXPECT_NEAR(glm::length(Vec3(v->model[0])), 0.3f, 1e-4f);
    }
}

TEST(SceneView, AGlintIsHandedOnAsAGlowThatCastsNoShadow) {
    test::TestWorld w;
    w.load(R"({"objects": [
        {"name": "Spark", "position": [0, 1, 2], "scale": [0.1, 0.1, 0.1],
         "components": [{"type": "Renderer", "shape": "Glint", "color": [1, 0.9, 0.3, 1], "castShadows": false}]},
        {"name": "View", "position": [0, 1.6, -2], "components": [{"type": "Camera"}]}]})");
    w.step();
    FrameScene f;
    gatherScene(w.world(), ViewOptions{}, f);
    const DrawItem* g = itemAt(f, Shape::Glint, Vec4(1, 0.9f, 0.3f, 1));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->castShadows);
}
