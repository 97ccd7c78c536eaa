#pragma once
// PlayerHealth: the player's health. Any damage kills: the health drops to 0, a dead body
// replaces the player, and 2 s of game time later the level controller's GameOver runs. The
// health comes back to 100 8 s after the death, so a continue finds the player whole.
#include "levelflow/player_controls.h"
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

class gamecontroller;

class PlayerHealth : public Behaviour, public PlayerHealthPart {
    NL_BINDING(PlayerHealth)
public:
    bool DieOnce = false;              ///< when set, damage no longer starts the death (no logic sets it)
    Ref<Component> raycastManager;     ///< the interaction manager
    Ref<SceneObject> lighter;
    bool RunOnlyOneTime = false;
    Ref<Image> healthBar;
    bool usedFAK = false;              ///< a first-aid kit has been used
    Ref<SceneObject> FAK;
    Ref<CutscenePlayer> AfterHealthKit;
    Ref<nl::gamecontroller> gamecontroller;  ///< the level controller
    Ref<SceneObject> BloodCam;         ///< the view's blood overlay
    float Health = 100;
    float maxHealth = 100;
    bool Regeneration = false;
    float RegenerationSpeed = 0;
    Ref<AudioSource> Falling_audioSource;
    float FallingDamageMultiplier = 1;
    std::string HeartSound;            ///< clip
    Ref<AudioSource> Heart_audioSource;
    std::vector<std::string> HurtsSounds;  ///< clips; one is picked at random per hit
    Ref<AudioSource> Hurts_audioSource;
    float Hurts_volume = 1;
    /// The LIVING player's object, switched off at death (this object when the level leaves it
    /// empty). The name is the level data's: on the level controller the same name holds the
    /// dead body (gamecontroller::DeadPlayer), and both bindings keep it.
    Ref<SceneObject> DeadPlayer;
    std::string deadReplacement;       ///< prefab file of the dead body, under content/

    void Awake() override;

    void TakeDamage(float damage) override;
    float health() const override { return Health; }
    void noteKiller(SceneObject& enemy) override { noted_ = &enemy; }
    void noteCause(const std::string& cause) override { notedCause_ = cause; }
    std::string deathCause() const override { return cause_; }
    /// The enemy that made the last kill (empty: none known).
    SceneObject* killer() const { return killer_.get(); }
    /// The death screen's line for a kill by `enemy`: the verb by what it is (a wolf bites, an
    /// armed enemy shoots, the rest catch), the noun by its name, else by its kind: "Bitten by
    /// a wolf", "Shot by a guard", "Caught by the monster".
    static std::string killLine(const SceneObject& enemy);
    /// The enemy most likely to have dealt a blow to a player at `at` now: of the enemies
    /// that could hurt him, the nearest within reach (3 m: a blow, a bite, a grab), else the
    /// nearest armed one hunting him (a shot); null when none (a trap).
    static SceneObject* likelyKiller(World& world, const Vec3& at);
    void Die();
    void CamEffectOff();
    void GameOverFun();
    void UpdateHealth();

private:
    std::string notedCause_;  // the next damage's cause when no enemy deals it (noteCause)
    SceneObject& livingPlayer();
    Ref<SceneObject> noted_;   // noteKiller: the enemy whose blow comes next
    Ref<SceneObject> killer_;  // the last kill's enemy
    std::string cause_;        // its line
};

}  // namespace nl
