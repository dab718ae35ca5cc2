#pragma once
// The states an enemy's animation shows, and the two ways an enemy hunts. Each AnimState name is
// also a bool parameter of the enemy's animator, so the names must match the controller's.
#include <cstdint>
#include <string>

namespace nw {

enum class AnimState : int32_t {
    Walk = 0,
    Run = 1,
    Attack = 2,
    GetHit = 3,
    Death = 4,
    Idle = 5,
};

enum class EnemyBehaviour : int32_t {
    FollowTarget = 0,
    Patrolling_Attack = 1,
};

// Every state in declaration order, for switching all the bools off.
inline constexpr AnimState kAllAnimStates[] = {AnimState::Walk,   AnimState::Run,   AnimState::Attack,
                                               AnimState::GetHit, AnimState::Death, AnimState::Idle};

// The state's name, which is also its animator parameter ("Walk", "GetHit", ...).
const std::string& AnimStateName(AnimState state);

}  // namespace nw
