#pragma once
// What player code reaches through the gameplay scene's hub (GameManager::Instance): the
// gameplay manager and the player hub. Each reads none when the scene has no hub, and callers
// then skip what needed it.
namespace nw {

class GamepalyManager;
class PlayerController;

GamepalyManager* HubGameplay();
PlayerController* HubPlayer();

}  // namespace nw
