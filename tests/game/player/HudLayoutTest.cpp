// The slice's HUD laid out on landscape, portrait and narrow screens: no two controls a thumb
// presses (stick, run, attack or torch, switch, hand, pause) and no control and the health bar
// may overlap, whatever the shape of the screen.
#include <string>
#include <vector>

#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UISystem.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace nw {
namespace {

using playertest::PlayerTest;

GameObject* Find(const std::string& name) {
    GameObject* found = nullptr;
    World::Current().VisitLoadedObjects([&](GameObject* go) {
        if (go->name() == name) found = go;
        return !found;
    });
    return found;
}

TEST_F(PlayerTest, HudControlsNeverOverlapOnAnyScreenShape) {
    LoadScene("content/scenes/Slice.scene.json");
    Frames(1);
    const char* const names[] = {"Joystick", "RunButton", "AttackButton", "TorchButton", "SwitchButton", "HandButton",
                                 "PauseButton", "HealthBar"};
    std::vector<GameObject*> controls;
    for (const char* n : names) {
        GameObject* go = Find(n);
        ASSERT_NE(go, nullptr) << n;
        go->SetActive(true);
        controls.push_back(go);
    }
    // The attack and torch buttons share a place on purpose: only one of them shows at a time.
    auto exclusive = [](const std::string& a, const std::string& b) {
        return (a == "AttackButton" && b == "TorchButton") || (a == "TorchButton" && b == "AttackButton");
    };
    const struct {
        int w, h;
    } screens[] = {{1920, 1080}, {1280, 720}, {2400, 1080}, {1080, 1920}, {1080, 2400}, {720, 1280}, {1024, 1024}};
    for (const auto& s : screens) {
        Screen::SetSize(s.w, s.h);
        UISystem::Current().UpdateLayout();
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j) {
                if (exclusive(controls[i]->name(), controls[j]->name())) continue;
                const Rect a = static_cast<RectTransform*>(controls[i]->transform())->screenRect();
                const Rect b = static_cast<RectTransform*>(controls[j]->transform())->screenRect();
                const bool overlap = a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
                EXPECT_FALSE(overlap) << controls[i]->name() << " and " << controls[j]->name() << " overlap on " << s.w << "x" << s.h;
                // Every control stays on the screen.
                EXPECT_GE(a.xMin(), 0) << controls[i]->name() << " on " << s.w << "x" << s.h;
                EXPECT_LE(a.xMax(), s.w) << controls[i]->name() << " on " << s.w << "x" << s.h;
            }
    }
    Screen::ClearSize();
}

}  // namespace
}  // namespace nw
