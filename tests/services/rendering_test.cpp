/*
 * Checks quality levels, post-processing profiles, materials, the sky, cameras and HUD indicators
 * through a live world. Each test makes its own TestWorld and calls services and components
 * directly, without stepping a frame. Scenes come from inline JSON, while quality files are
 * written to a temporary content folder. Where state should outlast a scene, or should not, a
 * second scene is loaded into the same world and the value is read again.
 */
#include "fixtures.h"
#include "platform/markers.h"
#include "platform/rendering.h"
#include "platform/sky.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

TEST(Quality, LevelsAreAppliedFromAFile) {
    // The folder is declared before the world, so it is removed only after the world that reads
    // from it is gone.
    Content c;
    c.write("quality.json", R"({"default": 0, "levels": [
        {"name": "Fast", "textureLimit": 3, "antiAliasing": 0, "anisotropic": "Disable", "bonesPerVertex": 1,
         "shadowCascades": 0, "vSyncCount": 0},
        {"name": "Pretty", "textureLimit": 0, "antiAliasing": 8, "anisotropic": "ForceEnable", "bonesPerVertex": 4,
         "shadowCascades": 4, "vSyncCount": 2}]})");
    TestWorld w(1, "", c.options());
    Rendering& r = w->service<Rendering>();
    // A part set before anything asks for the levels is not undone by reading the file.
    r.setAntiAliasing(2);
    EXPECT_EQ(r.qualityNames(), (std::vector<std::string>{"Fast", "Pretty"}));
    // Level 0 in the file has antiAliasing 0, so a 2 here can only be the value set by hand before
    // the levels were read.
    EXPECT_EQ(r.current().antiAliasing, 2);
    r.setAntiAliasing(0);
    EXPECT_EQ(r.qualityLevel(), 0);
    EXPECT_EQ(r.current().textureLimit, 3);
    r.setQualityLevel(1);
    const QualityLevel& q = r.current();
    EXPECT_EQ(q.name, "Pretty");
    EXPECT_EQ(q.antiAliasing, 8);
    EXPECT_EQ(q.anisotropic, AnisotropicMode::ForceEnable);
    EXPECT_EQ(q.bonesPerVertex, 4);
    EXPECT_EQ(q.shadowCascades, 4);
    EXPECT_EQ(q.vSyncCount, 2);
    // Parts set one by one hold until the next level is applied.
    r.setAntiAliasing(2);
    r.setVSyncCount(0);
    EXPECT_EQ(r.current().antiAliasing, 2);
    // Setting a part changes the current values and not the table of levels: current() gives 2
    // while entry 1 still holds 8. That is what lets a later setQualityLevel bring the 8 back.
    EXPECT_EQ(r.qualityLevels()[1].antiAliasing, 8);
    // With two levels, 7 becomes index 1, which is already the current level. Applying it again
    // still drops the antiAliasing of 2 set above.
    r.setQualityLevel(7);  // clamped to the last level
    EXPECT_EQ(r.qualityLevel(), 1);
    EXPECT_EQ(r.current().antiAliasing, 8);
}

TEST(Quality, ShippedLevelsAreLowMediumHighAndDamagedFilesAreRefused) {
    TestWorld w;
    EXPECT_EQ(w->service<Rendering>().qualityNames(), (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_FALSE(w.logged("rendering:"));

    // Each text has one defect, and the message is a fragment that the exception has to contain.
    // For example, antiAliasing 3 must be reported with its level and value, and default 4 fails
    // because one level leaves only index 0.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"levels": []})", "non-empty"},
        {R"({"levels": [{"name": "A", "antiAliasing": 3}]})", "level A: antiAliasing: is 3"},
        {R"({"levels": [{"name": "A", "anisotropic": "Sometimes"}]})", "anisotropic"},
        {R"({"levels": [{"textureLimit": 1}]})", "needs a \"name\""},
        {R"({"default": 4, "levels": [{"name": "A"}]})", "default: names no level"},
        {R"({"levels": [{"name": "A"}], "profiles": {"P": {"glow": true}}})", "profile P: glow: is not an effect"},
    };
    // All cases load into the same world, so a load that replaced the levels before it failed
    // would show in the count after the loop.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        Content c;
        c.write("q.json", k.json);
        try {
            w->service<Rendering>().loadQuality(c.dir.path + "/q.json");
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
        }
    }
    // A damaged file leaves the levels that were there.
    EXPECT_EQ(w->service<Rendering>().qualityLevels().size(), 3u);
}

TEST(PostProcessingTest, ProfilesAreSharedByNameAndTheBehaviourGatesThem) {
    TestWorld w;
    // Two objects name the same profile. The test writes through one and reads through the other,
    // so a copy per component would fail.
    w.load(R"({"objects": [
        {"name": "Camera", "components": [{"type": "Camera"}, {"type": "PostProcessing", "profile": "Menu"}]},
        {"name": "Other", "components": [{"type": "PostProcessing", "profile": "Menu"}]}]})");
    auto& a = w.get<PostProcessing>("Camera");
    auto& b = w.get<PostProcessing>("Other");
    // effect() reads the stored switch, and effectActive() also needs the behaviour to be enabled.
    // Each pass ends with the switch on and b enabled, so the next effect starts from the same
    // state.
    for (const std::string& e : PostProfile::effectNames()) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(a.setEffect(e, false));
        EXPECT_FALSE(b.effect(e));
        a.setEffect(e, true);
        EXPECT_TRUE(b.effectActive(e));
        b.setEnabled(false);
        EXPECT_FALSE(b.effectActive(e));
        EXPECT_TRUE(b.effect(e));  // switching the behaviour off keeps the switches
        b.setEnabled(true);
    }
    EXPECT_FALSE(a.setEffect("glow", true));
    EXPECT_EQ(w.countLogged("unknown effect 'glow'"), 1) << w.logText();
    // The switches outlive the scene, as an asset's do.
    a.setEffect("motionBlur", false);
    // The new scene replaces both earlier objects and names the same profile. Only motionBlur was
    // left off, so bloom is still expected on.
    w.load(R"({"objects": [{"name": "Cam2", "components": [{"type": "PostProcessing", "profile": "Menu"}]}]})");
    EXPECT_FALSE(w.get<PostProcessing>("Cam2").effect("motionBlur"));
    EXPECT_TRUE(w.get<PostProcessing>("Cam2").effect("bloom"));
}

TEST(Materials, RendererCopyIsItsOwnAndSharedMaterialsAreShared) {
    TestWorld w;
    w.load(R"({"objects": [
        {"name": "Web", "components": [{"type": "Renderer", "material": "web", "color": [0.5, 0.5, 0.5, 1]}]},
        {"name": "Web2", "components": [{"type": "Renderer", "material": "web"}]}]})");
    auto& r1 = w.get<Renderer>("Web");
    auto& r2 = w.get<Renderer>("Web2");
    // Both renderers name the material web, so a write through the shared one of r1 shows in what
    // r2 draws.
    r1.sharedMaterial().setFloat("_Progress", 0.25f);
    EXPECT_FLOAT_EQ(r2.drawnMaterial().getFloat("_Progress"), 0.25f);
    // The fractions are 235/255 and 4/255, written out because the colour is compared exactly and
    // not within a tolerance.
    const Color yellow{1, 0.92156863f, 0.015686275f, 1};
    // material() gives the renderer a copy of its own, and from then on that copy is what it
    // draws. The emission colour therefore never reaches r2, and the copy keeps the grey that the
    // scene gave r1.
    r1.material().setColor("_EmissionColor", yellow);
    EXPECT_EQ(r1.drawnMaterial().getColor("_EmissionColor"), yellow);
    EXPECT_FALSE(r2.drawnMaterial().hasProperty("_EmissionColor"));
    EXPECT_EQ(r1.material().color(), (Color{0.5f, 0.5f, 0.5f, 1}));
    // Assigning another material by name also drops the renderer's own copy, so the emission
    // colour written to it is gone.
    r1.setMaterial("burnt");
    EXPECT_EQ(r1.drawnMaterial().name(), "burnt");
    EXPECT_FALSE(r1.drawnMaterial().hasProperty("_EmissionColor"));
}

TEST(SkyTest, SkyMaterialStartsFromTheSceneAndKeepsWhatTheGameWrites) {
    TestWorld w;
    w.load(R"({"settings": {"sky.atmosphereThickness": 0.8}, "objects": []})");
    Sky& sky = w->service<Sky>();
    EXPECT_FLOAT_EQ(sky.atmosphereThickness(), 0.8f);
    // The sky reads its thickness back from the material, so a write there takes effect at once.
    // Zero counts as a real value and does not fall back to the scene's 0.8.
    w->service<Rendering>().skyMaterial().setFloat("_AtmosphereThickness", 0);
    EXPECT_FLOAT_EQ(sky.atmosphereThickness(), 0.0f);
    EXPECT_EQ(sky.skyColor(), (Color{0.02f, 0.03f, 0.08f, 1}));
    // Unlike the profile switches, the sky material starts afresh with each scene: without a
    // setting the thickness is 1, not the 0 written before.
    w.load(R"({"objects": []})");
    EXPECT_FLOAT_EQ(sky.atmosphereThickness(), 1.0f);
}

TEST(CameraTest, MainCameraAndProjectionRoundTrip) {
    TestWorld w;
    // The inactive camera has the highest depth and the other untagged one the lowest, so choosing
    // by depth alone without looking at active would pick Off.
    w.load(R"({"objects": [
        {"name": "Off", "components": [{"type": "Camera", "active": false, "depth": 5}]},
        {"name": "Low", "components": [{"type": "Camera", "depth": -1}]},
        {"name": "Main", "tag": "MainCamera", "position": [1, 2, 3], "rotation": [10, 30, 0],
         "components": [{"type": "Camera", "fieldOfView": 60}]}]})");
    Camera* cam = Camera::main(w.world());
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->name(), "Main");
    w->service<Screen>().setSize(800, 600);
    // The point is a quarter of the way across and up an 800 by 600 screen, at depth 5. Being off
    // centre and seen by a moved and turned camera, it comes back right only if both directions
    // use the same projection.
    const Vec3 world = cam->screenToWorldPoint({200, 150, 5});
    const Vec3 back = cam->worldToScreenPoint(world);
    EXPECT_NEAR(back.x, 200, 1e-2);
    EXPECT_NEAR(back.y, 150, 1e-2);
    EXPECT_NEAR(back.z, 5, 1e-3);
    // (400, 300) is the centre of the screen, so the ray must run along the camera's forward axis,
    // where the dot product of two unit vectors is 1.
    const Camera::Ray ray = cam->screenPointToRay({400, 300});
    EXPECT_NEAR(glm::dot(ray.direction, cam->transform().forward()), 1.0f, 1e-4);
}

TEST(Markers, IndicatorProjectsOverItsObjectWithTheDistance) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "Door", "position": [0, 0, 10],
        "components": [{"type": "HudIndicator", "icon": "exit"}]}]})");
    auto& h = w.get<HudIndicator>("Door");
    // The viewer stands at the origin with the identity rotation and looks along +z. A door at z =
    // 10 is then straight ahead, at the centre (400, 300) of the screen and 10 m away.
    auto p = h.project({0, 0, 0}, Quat{1, 0, 0, 0}, 60, 800, 600);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->screen.x, 400, 1e-3);
    EXPECT_NEAR(p->screen.y, 300, 1e-3);
    EXPECT_EQ(p->label, "10 m");
    EXPECT_FALSE(h.project({0, 0, 20}, Quat{1, 0, 0, 0}, 60, 800, 600));  // behind the view
    // Without the distance the indicator still projects, and just its label is empty.
    h.showDistance = false;
    EXPECT_EQ(h.project({0, 0, 0}, Quat{1, 0, 0, 0}, 60, 800, 600)->label, "");
    h.hide();
    EXPECT_FALSE(h.project({0, 0, 0}, Quat{1, 0, 0, 0}, 60, 800, 600));
    // Shown again first, so that the disabled state alone accounts for visible() being false.
    h.show();
    h.setEnabled(false);
    EXPECT_FALSE(h.visible());
}

}  // namespace
}  // namespace nl::test
