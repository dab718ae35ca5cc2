/*
 * Registers both enums by name for reflection and turns an AnimState into its text through a fixed
 * table.
 */
#include "src/enemies/AnimState.h"

#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_ENUM(AnimState, {{"Walk", AnimState::Walk},
                             {"Run", AnimState::Run},
                             {"Attack", AnimState::Attack},
                             {"GetHit", AnimState::GetHit},
                             {"Death", AnimState::Death},
                             {"Idle", AnimState::Idle}});
NW_REGISTER_ENUM(EnemyBehaviour, {{"FollowTarget", EnemyBehaviour::FollowTarget},
                                  {"Patrolling_Attack", EnemyBehaviour::Patrolling_Attack}});

const std::string& AnimStateName(AnimState state) {
    // Kept as strings so the per-frame animator calls do not build names every frame.
    static const std::string names[] = {"Walk", "Run", "Attack", "GetHit", "Death", "Idle"};
    static const std::string unknown = "Unknown";
    const auto i = static_cast<int32_t>(state);
    // The enum's value is the index, so the table must keep declaration order: GetHit is 3 and
    // gives names[3], while -1 or 6 gives "Unknown".
    return i >= 0 && i < 6 ? names[i] : unknown;
}

}  // namespace nw
