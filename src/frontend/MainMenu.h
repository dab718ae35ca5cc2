#pragma once
// The main menu: menu music and banners at start, the click sound of its buttons, quitting,
// and play, which opens the loading panel into the gameplay once the opening drive has been
// completed, else the one into the opening cutscene. PlayerHome is the small companion of
// another scene: banners and no music at start, the music back on request. PanelSwitch lets a
// button open or close the panel it sits on (settings, exit) without code of its own.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class GameObject;

class MainMenu : public Component {
public:
    Ref<GameObject> panelMainmenu;
    Ref<GameObject> panelSetting;
    Ref<GameObject> panelExit;
    Ref<GameObject> loadingGaemplay;  // loads the gameplay scene
    Ref<GameObject> loadingCutscene;  // loads the opening cutscene scene

    void Start() override;
    void ClickSound();
    void Btn_ExitGame();
    void Btn_Play();
    void ShwoInter();
};

class PlayerHome : public Component {
public:
    void Start() override;
    void ResumeMusic();
};

class PanelSwitch : public Component {
public:
    void Open();   // this object on
    void Close();  // this object off
    void Toggle();
    // The same with the interface click, for panels that live in several scenes.
    void OpenWithClick();
    void CloseWithClick();
};

}  // namespace nw
