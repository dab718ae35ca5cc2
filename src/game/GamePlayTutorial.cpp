#include "src/game/GamePlayTutorial.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UITweens.h"
#include "src/core/PrefKeys.h"
#include "src/game/GameManager.h"

namespace nw {

namespace {
void SetActive(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
void SetHandleActive(const Ref<InputHandle>& h, bool on) {
    if (h) h->gameObject()->SetActive(on);
}
}  // namespace

void GamePlayTutorial::OnEnable() { StartCoroutine(Tutorial()); }

void GamePlayTutorial::Fade(float to, std::function<void()> onComplete) {
    Image* image = blackImage.get();
    if (!image) {
        Log::Error("GamePlayTutorial: blackImage is not set, the fades are skipped", this);
        if (onComplete) onComplete();
        return;
    }
    image->gameObject()->SetActive(true);
    Tweens::Fade(image, to, animTime)->OnComplete(std::move(onComplete));
}

Routine GamePlayTutorial::Tutorial() {
    // Look lesson. Its visuals are shown here too (the move lesson does the same), so a replay
    // does not start on a hidden pad. A lesson without its detector is reported and passed
    // over, so the HUD still comes back at the end.
    SetActive(touchpad, true);
    SetHandleActive(touchInput, true);
    if (touchInput) {
        // A named awaiter: g++ 12 destroys temporaries of a co_await expression twice.
        auto lookDone = WaitUntil([this] { return !touchInput || touchInput->isInputComing; });
        co_await lookDone;
    } else {
        Log::Error("GamePlayTutorial: touchInput is not set, the look lesson is skipped", this);
    }
    SetHandleActive(touchInput, false);
    SetActive(touchpad, false);

    // Dip to black and back; the joystick lesson starts while the cover is still going.
    Ref<GamePlayTutorial> self(this);
    Fade(1.0f, [self] {
        Tweens::DelayedCall(1.0f, [self] {
            if (GamePlayTutorial* t = self.get()) t->Fade(0.0f, {});
        }, true);
    });
    co_await Wait(2 * animTime + 0.1f);

    // Move lesson.
    SetActive(joystick, true);
    SetHandleActive(joystickInput, true);
    if (joystickInput) {
        auto moveDone = WaitUntil([this] { return !joystickInput || joystickInput->isInputComing; });
        co_await moveDone;
    } else {
        Log::Error("GamePlayTutorial: joystickInput is not set, the move lesson is skipped", this);
    }
    SetHandleActive(joystickInput, false);
    SetActive(joystick, false);

    // Closing message, then back to the game.
    Fade(1.0f, [self] {
        GamePlayTutorial* t = self.get();
        if (!t) return;
        SetActive(t->moveFreelytxt, true);
        Tweens::DelayedCall(6.0f, [self] {
            GamePlayTutorial* t = self.get();
            if (!t) return;
            t->Fade(0.0f, [self] {
                if (GamePlayTutorial* t = self.get()) t->Finish();
            });
            SetActive(t->moveFreelytxt, false);
        }, true);
    });
}

void GamePlayTutorial::Finish() {
    gameObject()->SetActive(false);
    GameManager* hub = GameManager::Instance.get();
    GamepalyManager* gp = hub ? hub->gamePlay.get() : nullptr;
    if (gp && gp->panelGameplay)
        gp->panelGameplay->SetActive(true);
    else
        Log::Error("GamePlayTutorial: no gameplay HUD to show at the end", this);
    PrefKeys::Game_Tutorial.Set(1);
}

NW_REGISTER_COMPONENT(GamePlayTutorial, Component) {
    t.Field("blackImage", &GamePlayTutorial::blackImage);
    t.Field("animTime", &GamePlayTutorial::animTime);
    t.Field("moveFreelytxt", &GamePlayTutorial::moveFreelytxt);
    t.Field("touchpad", &GamePlayTutorial::touchpad);
    t.Field("touchInput", &GamePlayTutorial::touchInput);
    t.Field("joystick", &GamePlayTutorial::joystick);
    t.Field("joystickInput", &GamePlayTutorial::joystickInput);
}

}  // namespace nw
