// The playable slice drawn for real on an offscreen GL context: on foot, the torch picked from
// the table and lit, looking down the corridor. The torch's cone must light the middle of the
// view well above its dark edges, and switching the torch off must take that light away. The
// frame is written as a PNG (slice_torch.png in the build's test output) to look at.
#include <filesystem>
#include <vector>

#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Transform.h"
#include "src/core/PrefKeys.h"
#include "src/game/GamepalyManager.h"
#include "src/player/FPSCharacterController.h"
#include "src/player/PickItem.h"
#include "src/player/PlayerController.h"
#include "src/player/WeaponManager.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace nw {
namespace {

using playertest::PlayerTest;

constexpr int kWidth = 480;
constexpr int kHeight = 270;

class SliceScreenshot : public PlayerTest {
protected:
    // The engine with an offscreen window; frames drawn are kept for reading back.
    bool StartOffscreen(std::string& why) {
        EngineOptions o;
        o.headless = false;
        o.width = kWidth;
        o.height = kHeight;
        engine_ = std::make_unique<Engine>(o);
        render_ = engine_->GetSystem<RenderSystem>();
        if (!render_) return why = "no render system in this build", false;
        WindowOptions w;
        w.offscreen = true;
        w.width = kWidth;
        w.height = kHeight;
        WindowError error;
        if (!render_->OpenWindow(w, &error)) return why = error.message, false;
        render_->SetKeepFrames(true);
        render_->renderer()->SetPostEffects(false);
        return true;
    }
    // Mean brightness (0..255) of a box of the last frame, as fractions of the picture.
    double Luma(double x0, double y0, double x1, double y1) const {
        const auto& f = render_->lastFrame();
        const int w = render_->window()->width(), h = render_->window()->height();
        double sum = 0;
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n) {
                const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
                sum += (f[i] * 3 + f[i + 1] * 6 + f[i + 2]) / 10.0;
            }
        return n ? sum / n : 0;
    }
    // On foot from the start, as on every run after the first; the slice keeps its own store.
    static void OnFootFromTheStart() {
        PrefsStore slice;
        ASSERT_TRUE(slice.Open(DataFolder() / "slices/Slice.prefs.db"));
        slice.SetInt(PrefKeys::CarDrivingCom.key, 1);
    }
    RenderSystem* render_ = nullptr;
};

TEST_F(SliceScreenshot, TheLitTorchLightsTheCorridorAheadAndOffItIsDark) {
    OnFootFromTheStart();
    std::string why;
    ASSERT_TRUE(StartOffscreen(why)) << "offscreen GL is needed for this test: " << why;
    ASSERT_TRUE(engine_->scenes().LoadBuildList("content/scenes/build.json"));
    ASSERT_TRUE(engine_->scenes().LoadSceneNow("content/scenes/Slice.scene.json")) << engine_->scenes().lastError();
    Frames(2);
    auto* gameplay = Get<GamepalyManager>("gpm");
    ASSERT_TRUE(ById("objPanel")->activeSelf()) << "the level opened its objective";
    gameplay->Btn_CloseObj();
    WaitGame(0.3);
    Get<PickItem>("torchPickup")->ItemPicked();
    WaitGame(0.4);
    auto* player = Get<PlayerController>("player");
    ASSERT_EQ(player->currentEquit, PickItemType::Torch);
    ASSERT_TRUE(player->fireWeapon);
    ASSERT_TRUE(ById("torchLit")->activeSelf());
    // Look down the corridor toward the door pair, a little down at the floor.
    auto* body = Get<FPSCharacterController>("player");
    body->cameraYaw = 0;
    body->cameraPitch = 12;
    WaitGame(0.5);
    const std::filesystem::path shot = std::filesystem::path(std::getenv("NW_TEST_BINARY_DIR") ? std::getenv("NW_TEST_BINARY_DIR") : ".") /
                                       "slice_torch.png";
    std::string error;
    EXPECT_TRUE(WritePng(shot, render_->window()->width(), render_->window()->height(), render_->lastFrame(), &error)) << error;
    const double middle = Luma(0.35, 0.35, 0.65, 0.75);
    const double corners = (Luma(0, 0.3, 0.1, 0.5) + Luma(0.9, 0.3, 1, 0.5)) / 2;  // walls left and right, clear of the HUD
    EXPECT_GT(middle, 25) << "the torch lights what is ahead";
    EXPECT_GT(middle, corners * 1.4) << "the cone is brighter than the dark edges (" << corners << ")";

    gameplay->Btn_Torch();  // off
    WaitGame(0.2);
    ASSERT_FALSE(ById("torchLit")->activeSelf());
    const double middleOff = Luma(0.35, 0.35, 0.65, 0.75);
    EXPECT_LT(middleOff, middle * 0.6) << "without the torch the corridor goes dark";
}

// Walked up against room A's door with the torch lit: the body stops the eye a hand's length
// off the door, the hands reach into it. The door must show lit by the torch, not black, and
// the hands must stay on screen (slice_door.png).
TEST_F(SliceScreenshot, PressedAgainstADoorTheTorchLightsItAndTheHandsStay) {
    OnFootFromTheStart();
    std::string why;
    ASSERT_TRUE(StartOffscreen(why)) << "offscreen GL is needed for this test: " << why;
    ASSERT_TRUE(engine_->scenes().LoadBuildList("content/scenes/build.json"));
    ASSERT_TRUE(engine_->scenes().LoadSceneNow("content/scenes/Slice.scene.json")) << engine_->scenes().lastError();
    Frames(2);
    Get<GamepalyManager>("gpm")->Btn_CloseObj();
    WaitGame(0.3);
    Get<PickItem>("torchPickup")->ItemPicked();
    WaitGame(0.4);
    ASSERT_TRUE(ById("torchLit")->activeSelf());
    // Facing room A's door (west side of the corridor) and walking into it.
    ById("player")->transform()->SetPosition({-0.6f, 0.05f, 5.7f});
    auto* body = Get<FPSCharacterController>("player");
    body->cameraYaw = -90;
    body->cameraPitch = 0;
    Input::SetAxis("Vertical", 1);
    WaitGame(1.5);
    Input::SetAxis("Vertical", 0);
    WaitGame(0.3);
    ASSERT_LT(ById("player")->transform()->position().x, -1.1f) << "the player stands at the door";
    const std::filesystem::path shot = std::filesystem::path(std::getenv("NW_TEST_BINARY_DIR") ? std::getenv("NW_TEST_BINARY_DIR") : ".") /
                                       "slice_door.png";
    std::string error;
    EXPECT_TRUE(WritePng(shot, render_->window()->width(), render_->window()->height(), render_->lastFrame(), &error)) << error;
    EXPECT_GT(Luma(0.35, 0.3, 0.65, 0.6), 40) << "the torch lights the door in front of the eye";
    EXPECT_GT(Luma(0.3, 0.65, 0.75, 0.95), 20) << "the hands and the torch stay in view";
}

}  // namespace
}  // namespace nw
