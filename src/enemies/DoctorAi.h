#pragma once
// The doctor: the zombie navigation logic in a variant of its own (no voice, strict detection,
// walking near any destination, re-aiming only on arrival), and a one-time appearance in smoke
// at one of several spots.
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"
#include "src/enemies/AgentCourse.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "src/enemies/AiPlayerHealth.h"
#include "src/enemies/AnimState.h"
#include "src/enemies/GameLinks.h"

namespace nw {

class DoctorAi : public Component {
public:
    EnemyBehaviour behaviour = EnemyBehaviour::FollowTarget;
    Ref<NavAgent> agent;               // found on this object if unset
    Ref<Animator> animator;            // found on this object if unset
    float runSpeed = 0;
    float walkSpeed = 0;
    Ref<GameObject> drBody;            // switched off when the appearance starts
    std::vector<Ref<GameObject>> pos;  // spots the doctor may appear at
    Ref<ParticleEffect> smokeParticel;
    float attackDistance = 0;          // also the agent's stopping distance
    float walkDistance = 0;
    float playerDetectRange = 0;
    Ref<GameObject> target;
    Ref<AiPlayerHealth> healthManager; // looked up at start
    bool canMovement = true;
    Ref<PlayerController> playerController;  // taken from the hub at start
    bool Canspawn = true;              // the appearance may still run

    void Start() override;
    void Update() override;

    void SetTarget();
    void MovementControl();
    void AnimationControl();
    void UpdateAnimation(AnimState animState);
    Ref<GameObject> GetRandomPatrolPoint();
    void Respawn();
    Routine DrEffect();

    // The state last shown (the doctor keeps no enemyState); its contact damage reads it.
    AnimState shownState() const { return shownState_; }

private:
    GameObject* PlayerBody() const;
    AgentCourse course_;
    AnimState shownState_ = AnimState::Idle;
    bool reportedNoHealth_ = false;
    bool reportedNoPatrol_ = false;
};

}  // namespace nw
