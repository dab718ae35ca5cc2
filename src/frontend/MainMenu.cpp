/*
 * Connects the buttons and the start of two scenes to the ad and sound services and to panel
 * visibility. Both Start methods look the services up through their instance references and skip
 * whichever is absent, so the components also work without them. Play and PanelSwitch change just
 * the active state of objects; no scene is loaded from here.
 */
#include "src/ads/AdManager.h"
#include "src/frontend/MainMenu.h"

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "src/audio/SoundManager.h"
#include "src/core/PrefKeys.h"

namespace nw {

NW_REGISTER_COMPONENT(MainMenu, Component) {
    t.Field("panelMainmenu", &MainMenu::panelMainmenu);
    t.Field("panelSetting", &MainMenu::panelSetting);
    t.Field("panelExit", &MainMenu::panelExit);
    // These strings, spelling included, are the names reflection exposes; data that refers to a
    // member by name must change with them.
    t.Field("loadingGaemplay", &MainMenu::loadingGaemplay);
    t.Field("loadingCutscene", &MainMenu::loadingCutscene);
    t.Method("ClickSound", &MainMenu::ClickSound);
    t.Method("Btn_ExitGame", &MainMenu::Btn_ExitGame);
    t.Method("Btn_Play", &MainMenu::Btn_Play);
    t.Method("ShwoInter", &MainMenu::ShwoInter);
}

NW_REGISTER_COMPONENT(PlayerHome, Component) { t.Method("ResumeMusic", &PlayerHome::ResumeMusic); }

NW_REGISTER_COMPONENT(PanelSwitch, Component) {
    t.Method("Open", &PanelSwitch::Open);
    t.Method("Close", &PanelSwitch::Close);
    t.Method("Toggle", &PanelSwitch::Toggle);
    t.Method("OpenWithClick", &PanelSwitch::OpenWithClick);
    t.Method("CloseWithClick", &PanelSwitch::CloseWithClick);
}

void MainMenu::Start() {
    if (AdManager* ads = AdManager::instance.get()) ads->ShowBanner();
    if (SoundManager* s = SoundManager::instance.get()) s->PlayMainmenuMusic();
    if (GameObject* p = panelMainmenu.get()) p->SetActive(true);
}

void MainMenu::ClickSound() {
    if (SoundManager* s = SoundManager::instance.get()) s->Sound_Play_Once(SoundName::Button_Click);
}

void MainMenu::Btn_ExitGame() {
    ClickSound();
    Application::Quit();
}

void MainMenu::Btn_Play() {
    ClickSound();
    // The cutscene panel is chosen until the preference is set. If the chosen panel is not
    // assigned, the button does no more than click.
    GameObject* panel = PrefKeys::CarDrivingCom.IsSet() ? loadingGaemplay.get() : loadingCutscene.get();
    if (panel) panel->SetActive(true);
}

void MainMenu::ShwoInter() {
    // This button assumes the placement gate is live; without one there is nothing to show.
    if (AdManager* ads = AdManager::instance.get()) ads->ShowInter(nullptr);
}

void PlayerHome::Start() {
    if (AdManager* ads = AdManager::instance.get()) ads->ShowBanner();
    if (SoundManager* s = SoundManager::instance.get()) s->Music_Stop();
}

void PlayerHome::ResumeMusic() {
    if (SoundManager* s = SoundManager::instance.get()) s->Music_Resume();
}

void PanelSwitch::Open() { gameObject()->SetActive(true); }
void PanelSwitch::Close() { gameObject()->SetActive(false); }
namespace {
void Click() {
    if (SoundManager* s = SoundManager::instance.get()) s->Sound_Play_Once(SoundName::Button_Click);
}
}  // namespace

void PanelSwitch::OpenWithClick() {
    Click();
    Open();
}
void PanelSwitch::CloseWithClick() {
    Click();
    Close();
}
// Looks at the object's own flag, not at whether its parents are showing, so two calls cancel out
// even under a hidden parent.
void PanelSwitch::Toggle() { gameObject()->SetActive(!gameObject()->activeSelf()); }

}  // namespace nw
