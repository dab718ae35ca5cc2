/*
 * Turns a scene value into the text it is loaded by, and registers the same names and values with
 * the reflection system. The two lists are separate, so a new scene needs an entry in both.
 */
#include "src/core/SceneNames.h"

#include "engine/reflect/Reflect.h"

namespace nw {

const char* SceneNameText(SceneNames scene) {
    switch (scene) {
        case SceneNames::MainMenu: return "MainMenu";
        case SceneNames::GamePlay: return "GamePlay";
        case SceneNames::GameplayLoading: return "GameplayLoading";
        case SceneNames::StartCutscene: return "StartCutscene";
    }
    return "";
}

NW_REGISTER_ENUM(SceneNames, {{"MainMenu", SceneNames::MainMenu},
                              {"GamePlay", SceneNames::GamePlay},
                              {"GameplayLoading", SceneNames::GameplayLoading},
                              {"StartCutscene", SceneNames::StartCutscene}});

}  // namespace nw
