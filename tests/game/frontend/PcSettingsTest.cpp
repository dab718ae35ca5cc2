// Bad stored settings and bindings: a rebinding file that is malformed, names unknown keys or
// binds one key twice; stored values out of range, not numbers or of the wrong type; a
// resolution the display cannot give. Each is said in the log and put right, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/input/DesktopInput.h"
#include "engine/input/Input.h"
#include "engine/io/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "src/audio/SoundManager.h"
#include "src/frontend/KeyBindings.h"
#include "src/frontend/PcSettings.h"
#include "tests/support/FreshInstall.h"

using namespace nw;

namespace {

class PcSettingsTest : public test::FreshInstallTest {
protected:
    void Write(const std::string& text) { std::ofstream(dir_ / "keybindings.json") << text; }
    bool Warned(const std::string& text) const { return log_.Contains(LogLevel::Warning, text); }
};

TEST_F(PcSettingsTest, ARebindingFileWithFaultsKeepsWhatIsGoodAndSaysWhatIsNot) {
    Write(R"({"Interact": "G", "SwitchItem": "G", "Torch": "Banana", "Reload": 7, "Jump": "J", "Run": "Escape"})");
    KeyBindings b;
    b.Load(dir_ / "keybindings.json");
    EXPECT_EQ(b.key(GameAction::Interact), KeyCode::G);
    EXPECT_EQ(b.key(GameAction::SwitchItem), KeyCode::Q) << "the second action on G goes back to its default";
    EXPECT_EQ(b.key(GameAction::Torch), KeyCode::F);
    EXPECT_EQ(b.key(GameAction::Reload), KeyCode::R);
    EXPECT_EQ(b.key(GameAction::Run), KeyCode::LeftShift) << "Escape belongs to the menus";
    EXPECT_TRUE(Warned("G is bound to both Interact and SwitchItem"));
    EXPECT_TRUE(Warned("\"Banana\" is not a key that can be bound"));
    EXPECT_TRUE(Warned("unknown action \"Jump\""));
    // G reports as E, and E itself (no longer bound) says nothing.
    const auto remap = b.Remap();
    EXPECT_EQ(remap.at(KeyCode::G), KeyCode::E);
    EXPECT_EQ(remap.at(KeyCode::E), KeyCode::None);
    EXPECT_EQ(remap.count(KeyCode::Q), 0u);
}

TEST_F(PcSettingsTest, AMalformedRebindingFileIsMovedAsideAndTheDefaultsApply) {
    Write("{\"Interact\": \"G\",,,");
    KeyBindings b;
    b.Load(dir_ / "keybindings.json");
    EXPECT_EQ(b.key(GameAction::Interact), KeyCode::E);
    EXPECT_TRUE(Warned("using the default keys"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "keybindings.json"));
    int kept = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir_))
        kept += f.path().filename().string().rfind("keybindings.json.corrupt-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(kept, 1) << "the player's file is kept beside";
}

TEST_F(PcSettingsTest, RebindingRefusesATakenOrReservedKeyAndSwapsSurviveASaveAndLoad) {
    KeyBindings b;
    std::string why;
    EXPECT_FALSE(b.Rebind(GameAction::Interact, KeyCode::Q, &why));
    EXPECT_EQ(why, "Q is already bound to Switch item");
    EXPECT_FALSE(b.Rebind(GameAction::Interact, KeyCode::Escape, &why));
    EXPECT_TRUE(b.Rebind(GameAction::SwitchItem, KeyCode::Z));
    EXPECT_TRUE(b.Rebind(GameAction::Interact, KeyCode::Q));
    ASSERT_TRUE(b.Save(dir_ / "keybindings.json"));
    KeyBindings again;
    again.Load(dir_ / "keybindings.json");
    EXPECT_EQ(again.key(GameAction::Interact), KeyCode::Q);
    EXPECT_EQ(again.key(GameAction::SwitchItem), KeyCode::Z);
    // Through the desktop mapping: pressing Q interacts (E), Z switches (Q), E does nothing.
    DesktopInput d;
    d.SetKeyRemap(again.Remap());
    d.SetKey(KeyCode::Q, true);
    d.SetKey(KeyCode::Z, true);
    d.SetKey(KeyCode::E, true);
    const auto held = d.TakeHeldKeys();
    EXPECT_EQ(held, (std::set<KeyCode>{KeyCode::E, KeyCode::Q}));
}

TEST_F(PcSettingsTest, StoredValuesOutOfRangeNotANumberOrOfTheWrongTypeArePutRight) {
    // The store itself refuses NaN; an infinity gets through it.
    Prefs::SetFloat(SoundManager::musicVolPref, std::numeric_limits<float>::infinity());
    Prefs::SetFloat(SoundManager::soundVolPref, 4.0f);
    Prefs::SetFloat(PrefKeys::Aim_Value.key, -3.0f);
    Prefs::SetFloat(PcPrefs::FieldOfView.key, std::numeric_limits<float>::infinity());
    Prefs::SetInt(PcPrefs::MouseSensitivity.key, 3);  // an int where a float belongs: the default
    Prefs::SetInt(PcPrefs::FrameCap.key, 75);         // not one of the offered caps
    Prefs::SetInt(PcPrefs::WindowMode.key, 9);
    PcSettings::RepairStored();
    EXPECT_FLOAT_EQ(Prefs::GetFloat(SoundManager::musicVolPref, -1), 0.7f);
    EXPECT_FLOAT_EQ(Prefs::GetFloat(SoundManager::soundVolPref, -1), 1.0f);
    EXPECT_FLOAT_EQ(PrefKeys::Aim_Value.Get(), 0.5f);
    EXPECT_FLOAT_EQ(PcPrefs::FieldOfView.Get(), 60.0f);
    EXPECT_FLOAT_EQ(PcPrefs::MouseSensitivity.Get(), 1.0f);
    EXPECT_EQ(PcPrefs::FrameCap.Get(), -1);
    EXPECT_EQ(PcPrefs::WindowMode.Get(), 0);
    EXPECT_TRUE(Warned("stored Music_Vol inf"));
    EXPECT_TRUE(Warned("stored PC_FrameCap 75"));
}

// The offscreen window offers only its own size: a stored resolution it cannot give is
// refused, forgotten, and the game keeps its size.
TEST_F(PcSettingsTest, AResolutionTheDisplayCannotGiveIsForgottenAndTheWindowKeepsItsSize) {
    EngineOptions o;
    o.headless = false;
    o.width = 320;
    o.height = 180;
    engine_ = std::make_unique<Engine>(o);
    RenderSystem* render = engine_->GetSystem<RenderSystem>();
    WindowOptions w;
    w.offscreen = true;
    w.width = 320;
    w.height = 180;
    if (!render || !render->OpenWindow(w)) GTEST_SKIP() << "offscreen GL is needed";
    PcPrefs::Width.Set(7680);
    PcPrefs::Height.Set(4320);
    GameObject* go = GameObject::Create("PcSettings");
    auto* pc = go->AddComponent<PcSettings>();
    EXPECT_EQ(pc->appliedWindow, "320x180 Windowed");
    EXPECT_FALSE(Prefs::HasKey(PcPrefs::Width.key));
    EXPECT_TRUE(Warned("cannot give 7680x4320"));
    EXPECT_EQ(render->window()->width(), 320);
}

}  // namespace
