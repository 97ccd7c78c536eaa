// Bullets: a bullet hitting a body sends "Damage" once, leaves its spark there and disappears.
#include "platform/rendering.h"
#include "platform/shooter.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// Fires a bullet from a template at a thin target and checks who was hurt, how often, and what
// became of the bullet. The probe sits on the shooter, the target and a box behind it, and bind
// gives its method the name "Damage", by which the hit reaches it. It keeps the amounts in a list,
// so a second hit shows up as a second entry.
class DamageProbe : public Behaviour {
    NL_BINDING(DamageProbe)
public:
    std::vector<int> hits;
    void Damage(int amount) { hits.push_back(amount); }
};
NL_REGISTER(DamageProbe, Behaviour)
void DamageProbe::bind(Binder<DamageProbe>& b) { b.method("Damage", &DamageProbe::Damage); }

TEST(Bullet, HittingABodySendsDamageOnceLeavesASparkAndDisappears) {
    for (float speed : {40.0f, 900.0f}) {  // 900 m/s crosses the thin target within one frame
        SCOPED_TRACE(speed);
        TestWorld w;
        w.load(R"({"objects": [
          {"name": "Shooter", "position": [0, 1, 0], "components": [
             {"type": "DamageProbe"}, {"type": "BoxCollider", "size": [1, 1, 1]}],
           "children": [{"name": "Muzzle", "position": [0, 0, 0.2]}]},
          {"name": "Target", "position": [0, 1, 10], "components": [
             {"type": "Rigidbody", "useGravity": false, "isKinematic": true},
             {"type": "BoxCollider", "size": [2, 2, 0.1]},
             {"type": "DamageProbe"}]},
          {"name": "Behind", "position": [0, 1, 12], "components": [
             {"type": "BoxCollider", "size": [2, 2, 0.1]}, {"type": "DamageProbe"}]},
          {"name": "Spark", "active": false, "components": [{"type": "Light", "range": 2}]},
          {"name": "BulletTemplate", "active": false, "components": [
             {"type": "Bullet", "speed": )" + std::to_string(speed) + R"(, "damage": 25, "lifetime": 3,
              "impact": "Spark"}]}]})");
        w.step();
        SceneObject* b = Bullet::fire(w.world(), w.obj("BulletTemplate"), w.obj("Shooter/Muzzle").transform(),
                                      &w.obj("Shooter"));
        ASSERT_NE(b, nullptr);
        Ref<SceneObject> bullet(b);
        w.run(1.0);
        EXPECT_EQ(w.get<DamageProbe>("Target").hits, std::vector<int>{25});
        EXPECT_TRUE(w.get<DamageProbe>("Behind").hits.empty());
        EXPECT_TRUE(w.get<DamageProbe>("Shooter").hits.empty());  // fired from inside its own box
        EXPECT_FALSE(bullet.exists());
        EXPECT_FALSE(w.obj("BulletTemplate").activeSelf());  // the template stays as it was
        // one spark, on the shooter's side of the struck face (z 9.95), none by the one behind
        std::vector<Vec3> sparks;
        for (Light* l : w.world().findObjectsOfType<Light>())
            if (l->object().activeInHierarchy()) sparks.push_back(l->transform().position());
        ASSERT_EQ(sparks.size(), 1u);
        EXPECT_NEAR(sparks[0].z, 9.9f, 0.02f);
        EXPECT_NEAR(sparks[0].y, 1.0f, 0.02f);
        EXPECT_FALSE(w.obj("Spark").activeSelf());
    }
}

}  // namespace
}  // namespace nl::test
