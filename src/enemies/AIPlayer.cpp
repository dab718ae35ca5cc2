/*
 * Decides each frame between dying, reeling from a hit and normal hunting, in that order. In the
 * normal case MovementControl settles the target and sends the agent there, then AnimationControl
 * turns the agent's remaining distance into a state and a speed. Both tell a chase from a patrol
 * by comparing target with playerController. Death clears canMovement, which silences Update until
 * OnEnable sets it again; RestoreMovement separately undoes the agent's stop and the body's
 * freeze.
 */
#include "src/enemies/AIPlayer.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"
#include "src/enemies/AIPlayerManager.h"
#include "src/enemies/GameLinks.h"

namespace nw {

NW_REGISTER_COMPONENT(AIPlayer, Component) {
    t.Field("enemyState", &AIPlayer::enemyState);
    t.Field("behaviour", &AIPlayer::behaviour);
    t.Field("agent", &AIPlayer::agent);
    t.Field("animator", &AIPlayer::animator);
    t.Field("canRun", &AIPlayer::canRun);
    t.Field("runSpeed", &AIPlayer::runSpeed);
    t.Field("walkSpeed", &AIPlayer::walkSpeed);
    t.Field("attackDistance", &AIPlayer::attackDistance);
    t.Field("walkDistance", &AIPlayer::walkDistance);
    t.Field("playerDetectRange", &AIPlayer::playerDetectRange);
    t.Field("healthManager", &AIPlayer::healthManager);
    t.Field("target", &AIPlayer::target);
    t.Field("sounds", &AIPlayer::sounds);
    t.Field("debugPath", &AIPlayer::debugPath);
    t.Field("pathColor", &AIPlayer::pathColor);
    t.Field("waypointColor", &AIPlayer::waypointColor);
    t.Field("waypointSize", &AIPlayer::waypointSize);
    t.Field("canMovement", &AIPlayer::canMovement);
    t.Field("playerController", &AIPlayer::playerController);
    t.Method("SetTarget", &AIPlayer::SetTarget);
    t.Method("RestoreMovement", &AIPlayer::RestoreMovement);
}

// Runs again each frame while there is no player, so the flag limits the error to one report per
// zombie.
bool AIPlayer::FindPlayer() {
    playerController = Ref<GameObject>(enemy_links::PlayerBody());
    if (!playerController && !reportedNoPlayer_) {
        // The zombie needs the hub's player to hunt; it waits for one instead of failing.
        Log::Error("AIPlayer: no player to hunt (GameManager.Instance, its gamePlay or its player is missing)", this);
        reportedNoPlayer_ = true;
    }
    return bool(playerController);
}

// Only empty references are filled, so authored ones win. A component that is not on this object
// leaves its reference null, and the users below test for that.
void AIPlayer::FillSiblings() {
    if (!agent) agent = Ref<NavAgent>(GetComponent<NavAgent>());
    if (!animator) animator = Ref<Animator>(GetComponent<Animator>());
    if (!sounds) sounds = Ref<AiPlayerSounds>(GetComponent<AiPlayerSounds>());
    if (!healthManager) healthManager = Ref<AiPlayerHealth>(GetComponent<AiPlayerHealth>());
}

// The player and the siblings must be resolved first, because SetTarget reads both
// playerController and agent.
void AIPlayer::OnEnable() {
    FindPlayer();
    FillSiblings();
    canMovement = true;
    if (agent) agent->stoppingDistance = attackDistance;
    SetTarget();
}

void AIPlayer::SetTarget() {
    if (behaviour == EnemyBehaviour::Patrolling_Attack) {
        target = GetRandomPatrolPoint();
    } else {
        if (agent) agent->isStopped = true;
        target = playerController;
    }
    if (target && agent) course_.Send(agent.get(), target->transform()->position());
}

Ref<GameObject> AIPlayer::GetRandomPatrolPoint() {
    return enemy_links::DrawPatrolPoint(*this, reportedNoPatrol_);
}

void AIPlayer::UpdateAnimation(AnimState animState) {
    if (Animator* a = animator.get()) {
        // Clearing every state before setting one leaves a single flag on, whatever was on before.
        // This runs each frame, so the sound component is told the same state repeatedly while it
        // lasts.
        for (AnimState s : kAllAnimStates) a->SetBool(AnimStateName(s), false);
        a->SetBool(AnimStateName(animState), true);
    }
    if (AiPlayerSounds* voice = sounds.get()) voice->PlayAnimationSound(animState);
}

void AIPlayer::Update() {
    if (!canMovement) return;
    // A zombie spawned before the hub was ready picks the player up as soon as there is one.
    if (!playerController) FindPlayer();
    AiPlayerHealth* health = healthManager.get();
    // A killing blow sets both isGetHit and isDead, so death has to be tested first or the hit
    // reaction would hide it.
    if (health && health->isDead) {
        if (agent) agent->isStopped = true;
        health->isGetHit = false;
        UpdateAnimation(AnimState::Death);
        // Makes this branch run once per death. A second pass would store FreezeAll as the
        // constraints to go back to.
        canMovement = false;
        if (Rigidbody* body = GetComponent<Rigidbody>()) {
            constraintsBeforeDeath_ = body->constraints();
            frozenByDeath_ = true;
            body->SetConstraints(RigidbodyConstraints::FreezeAll);
        }
    } else if (health && health->isGetHit) {
        // No new destination is sent and enemyState keeps its value until the health component
        // clears isGetHit.
        UpdateAnimation(AnimState::GetHit);
    } else {
        MovementControl();
        AnimationControl();
    }
}

void AIPlayer::MovementControl() {
    if (!target) {
        // SetTarget also sends the agent, so nothing is left to do this frame.
        SetTarget();
        return;
    }
    if (behaviour == EnemyBehaviour::Patrolling_Attack) {
        GameObject* body = playerController.get();
        // With no player the distance is infinite, so the zombie simply patrols. With
        // playerDetectRange 10, a player at 8 becomes the target; once that player is at 12, a
        // random patrol point is drawn instead.
        const float d = body ? Vector3::Distance(body->transform()->position(), transform()->position()) : Mathf::Infinity;
        if (d <= playerDetectRange) {
            target = playerController;
        } else if (target == playerController) {
            target = GetRandomPatrolPoint();  // the player got away
        } else if (agent && agent->remainingDistance() < attackDistance) {
            target = GetRandomPatrolPoint();  // this point is reached
        }
        if (!target) return;
    }
    if (agent) course_.Send(agent.get(), target->transform()->position());
}

void AIPlayer::AnimationControl() {
    if (!agent) return;
    const float r = agent->remainingDistance();
    const bool chasingPlayer = target && target == playerController;
    // With attackDistance 2, walkDistance 5 and canRun on, a chasing zombie attacks at 1.5, walks
    // at 4 and runs at 8. A patrolling one runs at 4, since the walking band applies only to a
    // chase. Within 2 of a patrol point, state and speed stay as they were.
    if (r <= attackDistance) {
        if (chasingPlayer) {
            UpdateAnimation(AnimState::Attack);
            enemyState = AnimState::Attack;
            agent->transform()->LookAt(target->transform()->position(), Vector3::up());
        }
    } else if ((r < walkDistance && chasingPlayer) || !canRun) {
        agent->speed = walkSpeed;
        enemyState = AnimState::Walk;
        UpdateAnimation(AnimState::Walk);
    } else {
        agent->speed = runSpeed;
        enemyState = AnimState::Run;
        UpdateAnimation(AnimState::Run);
    }
}

void AIPlayer::RestoreMovement() {
    if (agent) agent->isStopped = false;
    // The saved constraints mean something only after a death, so a zombie that never froze keeps
    // its current ones. Clearing the flag makes a repeated call harmless.
    if (frozenByDeath_) {
        if (Rigidbody* body = GetComponent<Rigidbody>()) body->SetConstraints(constraintsBeforeDeath_);
        frozenByDeath_ = false;
    }
}

}  // namespace nw
