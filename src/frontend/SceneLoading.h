#pragma once
// A loading panel: a full-screen panel with a percentage counter and a hint that types itself
// out. It works from the moment it is made active: it holds the screen for `loadingTime`
// seconds of game time, then loads its target scene (at once, or built in the background with
// activation held until the time is up), or, for a fake loading, hands over to `nextPanel`.
// The main menu's play button, the gameplay's home and restart paths and the gameplay loading
// scene use it. Nothing calls it: activating and deactivating the panel drives it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/time/Routine.h"
#include "src/core/SceneNames.h"

namespace nw {

class AsyncOperation;
class GameObject;
class Text;

enum class LoadingType : int32_t {
    Simple = 0,       // wait, then load the target at once
    Async = 1,        // build the target in the background, switch when loaded and the time is up
    FakeLoading = 2,  // wait, then show nextPanel; no scene is loaded
};

class SceneLoading : public Component {
public:
    // ---- authored settings
    LoadingType loadingType = LoadingType::Simple;
    SceneNames loadSceneName = SceneNames::MainMenu;
    int loadingTime = 5;  // seconds of game time the panel stays up at least
    Ref<Text> txtLoading;  // the counter; may be none
    Ref<Text> txtGuide;    // the hint line
    std::vector<std::string> guideTexts;
    Ref<GameObject> nextPanel;  // FakeLoading hands over to it

    // Writes progress x 100, rounded half to even, clamped to 1..100, as "N%". A NaN counts
    // as the lowest value.
    void UpdateLoadingText(float progress);
    // The text the counter shows for a progress (what UpdateLoadingText writes).
    static std::string CounterText(float progress);
    static std::string GetSceneName(SceneNames name);
    // Types a randomly picked hint into txtGuide over loadingTime - 1 seconds.
    void TextAnimation();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    Routine SimpleLoading();
    Routine FakeLoadingRoutine();
    Routine AsyncLoading();

    RoutineHandle routine_;
    std::shared_ptr<AsyncOperation> operation_;
};

}  // namespace nw
