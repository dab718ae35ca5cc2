/*
 * Drives an enemy through a navigation agent and an animator, with the health component deciding
 * what each frame may do. Death comes first, then a hit, and only otherwise does MovementControl
 * choose a destination, after which AnimationControl picks speed and pose from the distance left
 * on the path. All poses go through UpdateAnimation, which also records the state that contact
 * damage reads. Respawn is a separate path: it runs once, as a coroutine that moves the object and
 * then enables the agent and this component.
 */
#include "src/enemies/DoctorAi.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"
#include "src/enemies/AIPlayerManager.h"

namespace nw {

NW_REGISTER_COMPONENT(DoctorAi, Component) {
    t.Field("behaviour", &DoctorAi::behaviour);
    t.Field("agent", &DoctorAi::agent);
    t.Field("animator", &DoctorAi::animator);
    t.Field("runSpeed", &DoctorAi::runSpeed);
    t.Field("walkSpeed", &DoctorAi::walkSpeed);
    t.Field("drBody", &DoctorAi::drBody);
    t.Field("pos", &DoctorAi::pos);
    t.Field("smokeParticel", &DoctorAi::smokeParticel);
    t.Field("attackDistance", &DoctorAi::attackDistance);
    t.Field("walkDistance", &DoctorAi::walkDistance);
    t.Field("playerDetectRange", &DoctorAi::playerDetectRange);
    t.Field("target", &DoctorAi::target);
    t.Field("healthManager", &DoctorAi::healthManager);
    t.Field("canMovement", &DoctorAi::canMovement);
    t.Field("playerController", &DoctorAi::playerController);
    t.Field("Canspawn", &DoctorAi::Canspawn);
    t.Method("SetTarget", &DoctorAi::SetTarget);
    t.Method("Respawn", &DoctorAi::Respawn);
}

GameObject* DoctorAi::PlayerBody() const { return playerController ? playerController->gameObject() : nullptr; }

void DoctorAi::Start() {
    playerController = Ref<PlayerController>(enemy_links::Player());
    if (!playerController) Log::Error("DoctorAi: no player to hunt (GameManager.Instance, its gamePlay or its player is missing)", this);
    if (!agent) agent = Ref<NavAgent>(GetComponent<NavAgent>());
    if (!animator) animator = Ref<Animator>(GetComponent<Animator>());
    healthManager = Ref<AiPlayerHealth>(GetComponent<AiPlayerHealth>());
    if (agent) agent->stoppingDistance = attackDistance;
    // Comes last because SetTarget reads the playerController and agent found above.
    SetTarget();
}

void DoctorAi::SetTarget() {
    if (behaviour == EnemyBehaviour::Patrolling_Attack) {
        target = GetRandomPatrolPoint();
    } else {
        // The agent is held here until the following branch of MovementControl clears isStopped
        // and sends a course.
        if (agent) agent->isStopped = true;
        target = Ref<GameObject>(PlayerBody());
    }
}

Ref<GameObject> DoctorAi::GetRandomPatrolPoint() {
    return enemy_links::DrawPatrolPoint(*this, reportedNoPatrol_);
}

void DoctorAi::Update() {
    // Stops the whole frame, including the death and hit poses, not just the walking.
    if (!canMovement) return;
    AiPlayerHealth* health = healthManager.get();
    if (!health) {
        if (!reportedNoHealth_) Log::Error("DoctorAi: no AiPlayerHealth on " + gameObject()->name() + "; the doctor stands still", this);
        reportedNoHealth_ = true;
        return;
    }
    if (health->isDead) {
        // Repeated every frame while the doctor lies dead.
        if (agent) agent->isStopped = true;
        health->isGetHit = false;
        UpdateAnimation(AnimState::Death);
        if (Rigidbody* body = GetComponent<Rigidbody>()) body->SetConstraints(RigidbodyConstraints::FreezeAll);
    } else if (health->isGetHit) {
        // The flag is not cleared here, so the doctor holds this pose, without new courses or
        // speeds, for as long as isGetHit stays set.
        UpdateAnimation(AnimState::GetHit);
    } else {
        MovementControl();
        AnimationControl();
    }
}

void DoctorAi::MovementControl() {
    if (!target) {
        // The new target is first used on the next frame; if none was found, this is tried again
        // every frame.
        SetTarget();
        return;
    }
    GameObject* body = PlayerBody();
    if (behaviour == EnemyBehaviour::Patrolling_Attack) {
        // A missing player counts as infinitely far away, so the detection test below fails
        // whatever the range.
        const float d = body ? Vector3::Distance(body->transform()->position(), transform()->position()) : Mathf::Infinity;
        // The comparison is strict: with a range of 10, a player at 9.9 becomes the target and one
        // at exactly 10 does not. A player who was the target and is now out of range is dropped
        // for a new patrol point; otherwise a new point is drawn only when the current one is
        // nearly reached.
        if (d < playerDetectRange) {
            target = Ref<GameObject>(body);
        } else if (target == body) {
            target = GetRandomPatrolPoint();
        } else if (agent && agent->remainingDistance() < attackDistance) {
            target = GetRandomPatrolPoint();
        }
        // The draw above may have returned nothing, so target is checked again.
        if (target && agent) course_.Send(agent.get(), target->transform()->position());
        return;
    }
    // Following: re-aim only on arrival. An agent that has never had a path has arrived too,
    // so the doctor sets off toward where the player is at its first frame.
    if (agent && (!agent->hasPath() || agent->remainingDistance() <= attackDistance)) {
        agent->isStopped = false;
        course_.Send(agent.get(), target->transform()->position());
    }
}

void DoctorAi::AnimationControl() {
    if (!agent) return;
    const float r = agent->remainingDistance();
    GameObject* body = PlayerBody();
    // Being close is not enough to attack, since the destination may be a patrol point. With an
    // attackDistance of 2 and a walkDistance of 6, 1.5 left to the player gives Attack at speed 0,
    // 1.5 left to a patrol point gives Walk, and 8 left to either gives Run.
    if (r <= attackDistance && target && target == body) {
        agent->speed = 0;
        UpdateAnimation(AnimState::Attack);
    } else if (r <= walkDistance) {
        agent->speed = walkSpeed;
        UpdateAnimation(AnimState::Walk);
    } else {
        agent->speed = runSpeed;
        UpdateAnimation(AnimState::Run);
    }
}

void DoctorAi::UpdateAnimation(AnimState animState) {
    // Recorded even without an animator, because EnemyContactDamage asks shownState() whether the
    // doctor is attacking.
    shownState_ = animState;
    if (Animator* a = animator.get()) {
        // Clearing every bool first leaves exactly one set, whichever state was shown before.
        for (AnimState s : kAllAnimStates) a->SetBool(AnimStateName(s), false);
        a->SetBool(AnimStateName(animState), true);
    }
    if (enemy_links::AllowDebug()) Log::Info("Now playing: " + AnimStateName(animState), this);
}

void DoctorAi::Respawn() {
    if (!Canspawn) return;
    if (pos.empty()) {
        Log::Error("DoctorAi.Respawn: no spots in pos to appear at", this);
        return;
    }
    // Cleared before the coroutine starts, so a second call during the smoke does nothing. The
    // return above leaves it set, so a call made once pos has entries can still succeed.
    Canspawn = false;
    StartCoroutine(DrEffect());
}

Routine DoctorAi::DrEffect() {
    GameObject* spot = pos.empty() ? nullptr : Random::Pick(pos)->get();
    // The spot is chosen before the smoke and tested again after the wait; if it is gone by then,
    // the doctor stays where it is.
    const Ref<GameObject> spotRef(spot);
    if (drBody) drBody->SetActive(false);
    if (smokeParticel) {
        smokeParticel->gameObject()->SetActive(true);
        smokeParticel->Play();
    }
    co_await Wait(1.5f);
    if (smokeParticel) smokeParticel->gameObject()->SetActive(false);
    if (spotRef) transform()->SetPosition(spotRef->transform()->position());
    co_await Wait(0.5f);
    // A doctor that waited switched off has not run Start yet, so its agent may still be unset.
    if (!agent) agent = Ref<NavAgent>(GetComponent<NavAgent>());
    if (agent) agent->SetEnabled(true);
    // Enabled last, 2 s after the start, so Update takes over only after the move and with the
    // agent switched on.
    SetEnabled(true);
}

}  // namespace nw
