// The alternate menu scene (build index 7): the options panel follows the quality settings and
// edits them, and the camera rig drifts with the pointer.
#include "menu/orv_menu.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace nl::test {
namespace {

using menu::Orv_MenuManager;

// The constructor also runs one frame, so the tests start from components that have already taken
// their starting values from the scene.
struct AltMenu {
    TestWorld w;
    AltMenu() {
        w.loadBuild(7);
        w.step();
    }
    Orv_MenuManager& manager() { return w.get<Orv_MenuManager>("MenuManager"); }
    Rendering& rendering() { return w->service<Rendering>(); }
    void openOptions() { w.obj("Canvas/OptionsPanel").setActive(true); }
};

// One dropdown of the options panel. `set` and `get` go straight to the rendering service, past
// the menu, so each direction of the menu's mapping can be checked against an independent value.
struct Row {
    const char* control;
    const char* operation;
    std::function<void(Rendering&, int)> set;
    std::function<int(Rendering&)> get;
    // The setting comes first and the dropdown index second: {4, 2} in the AA row means 4 samples
    // are entry 2.
    std::vector<std::pair<int, int>> settingToControl;
};

// Control and operation names are stored separately because they can differ, as with GeometryLevel
// and BlendWeight. Texture quality runs backwards: limit 0 is entry 2 and limit 2 is entry 0.
const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"TextureQuality", "TextureQuality", [](Rendering& q, int v) { q.setTextureLimit(v); },
         [](Rendering& q) { return q.current().textureLimit; }, {{0, 2}, {1, 1}, {2, 0}}},
        {"AA", "MSAALevel", [](Rendering& q, int v) { q.setAntiAliasing(v); },
         [](Rendering& q) { return q.current().antiAliasing; }, {{0, 0}, {2, 1}, {4, 2}, {8, 3}}},
        {"AS", "UpdateAnisotropic", [](Rendering& q, int v) { q.setAnisotropic(static_cast<AnisotropicMode>(v)); },
         [](Rendering& q) { return static_cast<int>(q.current().anisotropic); }, {{0, 0}, {1, 1}, {2, 2}}},
        {"GeometryLevel", "BlendWeight", [](Rendering& q, int v) { q.setBonesPerVertex(v); },
         [](Rendering& q) { return q.current().bonesPerVertex; }, {{1, 0}, {2, 1}, {4, 2}}},
        {"ShadowsCascades", "ShadowsCascades", [](Rendering& q, int v) { q.setShadowCascades(v); },
         [](Rendering& q) { return q.current().shadowCascades; }, {{0, 0}, {2, 1}, {4, 2}}},
    };
    return r;
}

TEST(AltMenu, OptionsFollowTheQualitySettingsAndSetThem) {
    AltMenu m;
    m.openOptions();
    for (const Row& row : rows()) {
        Dropdown& d = m.w.get<Dropdown>(std::string("Canvas/OptionsPanel/") + row.control);
        for (auto [setting, control] : row.settingToControl) {
            SCOPED_TRACE(std::string(row.control) + " setting " + std::to_string(setting));
            row.set(m.rendering(), setting);
            // The manager copies settings to controls during a frame, so the dropdown is stale
            // until this step.
            m.w.step();
            EXPECT_EQ(d.value, control) << "the control follows the setting";
        }
        for (auto [setting, control] : row.settingToControl) {
            SCOPED_TRACE(std::string(row.control) + " control " + std::to_string(control));
            // No frame may run between this write and the call: it would copy the old setting back
            // over the control. After the first loop AA holds 8 samples, so choosing entry 0 would
            // be reset to 3.
            d.value = control;
            // The argument stays 0 for every entry, which shows that the operation takes its value
            // from the dropdown: entry 3 of AA must still give 8 samples.
            m.w->callMethod(m.manager(), row.operation, 0);
            EXPECT_EQ(row.get(m.rendering()), setting) << "the operation reads its control";
        }
    }
}

TEST(AltMenu, ValuesOutsideTheTableLeaveControlAndSettingAlone) {
    AltMenu m;
    m.openOptions();
    Dropdown& aa = m.w.get<Dropdown>("Canvas/OptionsPanel/AA");
    // Starting from a listed value puts the control at 3, away from 0, so a fallback to the first
    // entry would be noticed.
    m.rendering().setAntiAliasing(8);
    m.w.step();
    ASSERT_EQ(aa.value, 3);
    m.rendering().setAntiAliasing(16);
    m.w.step(3);
    EXPECT_EQ(aa.value, 3) << "16 samples are not in the table";

    Toggle& vsync = m.w.get<Toggle>("Canvas/OptionsPanel/VSyncToogle");
    m.rendering().setVSyncCount(1);
    m.w.step();
    ASSERT_TRUE(vsync.isOn);
    m.rendering().setVSyncCount(2);
    m.w.step(3);
    EXPECT_TRUE(vsync.isOn) << "a count of 2 leaves the toggle";
    // The setting is checked too, as the menu must not write its own idea of the value back: a
    // count of 2 stays 2 and is not reduced to 1.
    EXPECT_EQ(m.rendering().current().vSyncCount, 2);
    vsync.setIsOn(false);  // through the scene's value-changed event
    // Checked before any step, so the change must come from the event and not from a frame's
    // update. The next frame then finds count 0 and keeps the toggle off.
    EXPECT_EQ(m.rendering().current().vSyncCount, 0);
    m.w.step();
    EXPECT_FALSE(vsync.isOn);
}

// The difference is wrapped into -180 to 180 before its size is taken, so 359.5 and 0.5 are 1
// degree apart, not 359.
float angleBetween(float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)); }

TEST(AltMenu, CameraRigSettlesBackAtTheScreenCentre) {
    AltMenu m;
    auto& rig = m.w.get<menu::Orv_CameraSmoothLookAround>("CameraRig");
    Transform& body = m.w.obj("CameraRig").transform();
    Transform& camera = m.w.obj("CameraRig/Camera").transform();
    // The scene places the rig at yaw 15 and the camera at pitch 8; the first frame took them.
    const float yaw = 15, pitch = 8;
    EXPECT_NEAR(rig.defaultX, yaw, 1e-3);
    EXPECT_NEAR(rig.defaultY, pitch, 1e-3);

    Vec2 pointer{1280, 0};
    // The pointer is captured by reference and fed in each frame, so assigning to the variable
    // later moves the pointer without installing a new source.
    m.w->inputSource = [&](World& w) { w.input().setPointer(pointer, false); };
    m.w.run(3);
    // The turn is split: yaw goes to the rig and pitch to its child camera. The last check holds
    // the rig's own pitch at 0.
    EXPECT_GT(angleBetween(body.localEulerAngles().y, yaw), 1.0f) << "the rig turned toward the pointer";
    EXPECT_GT(angleBetween(camera.localEulerAngles().x, pitch), 0.5f);

    pointer = {640, 360};
    // The rig eases back, so it gets ten seconds to come within 0.01 degrees of the captured
    // defaults; a drifting default would show up here.
    m.w.run(10);
    EXPECT_LT(angleBetween(body.localEulerAngles().y, yaw), 0.01f);
    EXPECT_LT(angleBetween(camera.localEulerAngles().x, pitch), 0.01f);
    EXPECT_NEAR(body.localEulerAngles().x, 0, 1e-3);
}

}  // namespace
}  // namespace nl::test
