#pragma once
// Scenes the game loads by name. A scene is always loaded by the member's name as text, never
// by the number, so the build order can change freely.
#include <cstdint>

namespace nw {

enum class SceneNames : int32_t {
    MainMenu = 0,
    GamePlay = 1,
    GameplayLoading = 2,
    StartCutscene = 3,
};

// "MainMenu", "GamePlay", "GameplayLoading", "StartCutscene"; empty for any other value.
const char* SceneNameText(SceneNames scene);

}  // namespace nw
