/*
 * Shows the HUD only while the player hub is active and game time runs, tested anew in each
 * Update; without a hub or player, the time scale alone decides.
 */
#include "src/game/HudVisibility.h"

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "src/game/GameManager.h"
#include "src/player/PlayerController.h"

namespace nw {

NW_REGISTER_COMPONENT(HudVisibility, Component) { t.Field("shown", &HudVisibility::shown); }

void HudVisibility::Update() {
    bool inLevel = true;
    if (GameManager* hub = GameManager::Instance.get())
        if (PlayerController* player = hub->playerController.get()) inLevel = player->gameObject()->activeInHierarchy();
    Apply(inLevel && Time::timeScale() > 0);
}

void HudVisibility::Apply(bool show) {
    CanvasGroup* group = GetComponent<CanvasGroup>();
    if (!group) group = gameObject()->AddComponent<CanvasGroup>();
    shown = show;
    // Alpha alone would leave invisible buttons that still take presses, so both input flags
    // change with it.
    group->SetAlpha(show ? 1.0f : 0.0f);
    group->interactable = show;
    group->blocksRaycasts = show;
}

}  // namespace nw
