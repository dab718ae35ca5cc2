// The enemy templates load, spawn with their parts wired, and the zombie's animator knows each
// animation state as a bool.
#include "engine/anim/Animator.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneLoader.h"
#include "src/enemies/AIDog.h"
#include "src/enemies/AIPlayer.h"
#include "src/enemies/AIPlayerAnim.h"
#include "src/enemies/DamagePlayer.h"
#include "src/enemies/DoctorAi.h"
#include "src/enemies/DroidAi.h"
#include "src/enemies/EnemyContactDamage.h"
#include "src/enemies/ZombieEffect.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace nw::enemytest {
namespace {

// Spawns the enemy and scare-figure templates into an empty scene and checks the components and
// references they arrive with. Spawn turns a path into a new object, and the first test hands that
// object to the check listed beside its path. No frame is run, so the checks see the state that
// spawning alone leaves. The second test takes the list of animation states and asks the zombie's
// animator for a parameter and a state under each name.
class EnemyContent : public EnemyTest {
protected:
    // The tests load a scene before calling this, so that there is one to spawn into. A template
    // that fails to load reports its error and gives null, which the caller has to check.
    GameObject* Spawn(const std::string& path) {
        std::string error;
        auto tmpl = Assets::Load<ObjectTemplate>(path, &error);
        EXPECT_TRUE(tmpl) << error;
        return tmpl ? tmpl->Spawn() : nullptr;
    }
};

TEST_F(EnemyContent, EveryEnemyTemplateSpawnsWithItsPartsWired) {
    Load(R"({"name": "Content", "objects": []})");
    struct Case {
        const char* path;
        // Each template carries different components, so each brings its own check.
        std::function<void(GameObject*)> check;
    };
    const Case cases[] = {
        {"content/templates/zombie.json",
         [](GameObject* z) {
             auto* ai = z->GetComponent<AIPlayer>();
             // A failed assertion in here leaves only this lambda, so the loop still goes on to
             // the remaining templates.
             ASSERT_NE(ai, nullptr);
             EXPECT_EQ(ai->behaviour, EnemyBehaviour::Patrolling_Attack);
             EXPECT_TRUE(ai->agent && ai->animator && ai->healthManager && ai->sounds) << "siblings are found when enabled";
             EXPECT_TRUE(ai->healthManager->healthCanvas && ai->healthManager->hitPar && ai->healthManager->deathPar);
             EXPECT_EQ(z->GetComponentsInChildren<DamagePlayer>(true).size(), 2u) << "both hands hurt";
             for (DamagePlayer* hand : z->GetComponentsInChildren<DamagePlayer>(true))
                 EXPECT_TRUE(hand->GetComponent<Collider>()->isTrigger);
             EXPECT_GE(ai->sounds->aiSounds.size(), 5u);
         }},
        {"content/templates/zombie_follow.json",
         [](GameObject* z) { EXPECT_EQ(z->GetComponent<AIPlayer>()->behaviour, EnemyBehaviour::FollowTarget); }},
        {"content/templates/doctor.json",
         [](GameObject* d) {
             auto* doc = d->GetComponent<DoctorAi>();
             ASSERT_NE(doc, nullptr);
             // Doctor Respawn later switches this component on. A template that had it enabled
             // would set him moving before his appearance.
             EXPECT_FALSE(doc->enabled()) << "the doctor waits for his appearance";
             EXPECT_TRUE(doc->smokeParticel);
             EXPECT_EQ(d->GetComponentsInChildren<EnemyContactDamage>(true).size(), 2u);
         }},
        {"content/templates/dog.json",
         [](GameObject* d) {
             auto* dog = d->GetComponent<AIDog>();
             ASSERT_NE(dog, nullptr);
             // The dog is initialised and standing as soon as it is spawned, before its first
             // frame.
             EXPECT_TRUE(dog->isInitialized);
             EXPECT_EQ(dog->currentAnimation, AnimationType::Stand);
             EXPECT_EQ(dog->currentHealth, 60);
             // Run is not in this list: the dog's template has no clip of that type, and asking
             // for it plays nothing.
             for (const char* clip : {"Idle", "Stand", "Attack", "Hit", "Death"})
                 EXPECT_TRUE(dog->dogAnim->HasClip(clip)) << clip;
             EXPECT_TRUE(dog->dogAnim->IsPlaying("Stand"));
             EXPECT_EQ(d->GetComponentsInChildren<EnemyContactDamage>(true).size(), 1u);
         }},
        {"content/templates/droid.json", [](GameObject* d) { EXPECT_TRUE(d->GetComponent<DroidAi>()->droid); }},
        {"content/templates/scare_scream.json",
         [](GameObject* s) {
             auto* fx = s->GetComponent<ZombieEffect>();
             EXPECT_EQ(fx->startAnim, HorrorStartEnum::Scream);
             EXPECT_TRUE(fx->animator && fx->Player);
         }},
        {"content/templates/scare_flash.json",
         [](GameObject* s) { EXPECT_EQ(s->GetComponent<ZombieEffect>()->startAnim, HorrorStartEnum::LayingSeizure); }},
        {"content/templates/scare_shrink.json",
         [](GameObject* s) {
             // Switching this figure on is what starts its scream, so it has to arrive switched
             // off.
             EXPECT_FALSE(s->activeSelf()) << "the shrinking figure waits for its cue";
             EXPECT_TRUE(s->GetComponent<AIPlayerAnim>()->flickerParticlas);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Earlier objects are not removed between cases, so the checks work from the returned
        // object and don't search the scene.
        GameObject* go = Spawn(c.path);
        // Unlike an assertion inside a check, this one ends the whole test, and the templates
        // after it go untested.
        ASSERT_NE(go, nullptr);
        c.check(go);
    }
}

TEST_F(EnemyContent, TheZombieAnimatorHasABoolForEveryAnimationState) {
    Load(R"({"name": "Content", "objects": []})");
    GameObject* z = Spawn("content/templates/zombie.json");
    ASSERT_NE(z, nullptr);
    auto* animator = z->GetComponent<Animator>();
    // A state is covered only if it is in kAllAnimStates, so a new one has to be added to that
    // list as well.
    for (AnimState s : kAllAnimStates) {
        EXPECT_TRUE(animator->HasParameter(AnimStateName(s))) << AnimStateName(s);
        // The parameter and the state share one name, so renaming either in the controller breaks
        // the pair.
        EXPECT_TRUE(animator->HasState(0, AnimStateName(s))) << AnimStateName(s);
    }
}

}  // namespace
}  // namespace nw::enemytest
