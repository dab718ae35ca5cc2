#pragma once
// The brain of a zombie. Every frame it picks where the zombie goes (the player, or a patrol
// point of the zombie group), how fast (walk or run) and which animation state is on, and it
// reports that state in enemyState: the player's health takes damage from this zombie's hands
// only while it reads Attack.
//
// Following zombies chase from the start; patrolling ones walk between random patrol points and
// turn on the player inside playerDetectRange. The player and the patrol points are reached
// through GameManager::Instance.
#include "engine/anim/Animator.h"
#include "engine/base/Math.h"
#include "engine/nav/NavAgent.h"
#include "src/enemies/AgentCourse.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "src/enemies/AiPlayerHealth.h"
#include "src/enemies/AiPlayerSounds.h"
#include "src/enemies/AnimState.h"

namespace nw {

class AIPlayer : public Component {
public:
    AnimState enemyState = AnimState::Walk;  // written only by AnimationControl
    EnemyBehaviour behaviour = EnemyBehaviour::FollowTarget;
    Ref<NavAgent> agent;                     // found on this object if unset
    Ref<Animator> animator;                  // found on this object if unset
    bool canRun = true;
    float runSpeed = 0;
    float walkSpeed = 0;
    float attackDistance = 0;                // also the agent's stopping distance
    float walkDistance = 0;                  // chasing: walk instead of run inside this
    float playerDetectRange = 0;             // patrolling: straight-line range of notice
    Ref<AiPlayerHealth> healthManager;       // found on this object if unset
    Ref<GameObject> target;                  // the player's body or a patrol point
    Ref<AiPlayerSounds> sounds;              // found on this object if unset
    // Path display of the authoring tool; nothing of it exists in the game.
    bool debugPath = false;
    Color pathColor{0, 1, 0, 1};
    Color waypointColor{1, 0, 0, 1};
    float waypointSize = 0.2f;
    bool canMovement = true;                 // false freezes the whole per-frame logic
    Ref<GameObject> playerController;        // the player's body, taken from the hub when enabled

    void OnEnable() override;
    void Update() override;

    void SetTarget();
    Ref<GameObject> GetRandomPatrolPoint();
    void UpdateAnimation(AnimState animState);
    void MovementControl();
    void AnimationControl();

    // Death stops the agent and freezes the body; the zombie group calls this when it brings a
    // zombie back, so the returned zombie hunts again.
    void RestoreMovement();

private:
    bool FindPlayer();
    AgentCourse course_;
    void FillSiblings();
    RigidbodyConstraints constraintsBeforeDeath_ = RigidbodyConstraints::None;
    bool frozenByDeath_ = false;
    bool reportedNoPlayer_ = false;
    bool reportedNoPatrol_ = false;
};

}  // namespace nw
