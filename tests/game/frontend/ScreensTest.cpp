// Every front-end screen at three shapes of screen (16:9, 4:3 and a tall 19.5:9 phone): each
// text that shows is drawn inside the screen, and its laid-out lines fit the box the screen
// gives it (a title that wraps onto a second line, or a hint that runs out of its box, fails).
// Where offscreen GL is available each screen is also drawn and written as
// frontend_<screen>_<WxH>.png into the build folder, to be looked at.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "src/core/PrefKeys.h"
#include "src/frontend/PcSettings.h"
#include "tests/support/FreshInstall.h"

using namespace nw;

namespace {

// Brings up each front-end screen in a fresh engine at each size, then checks its text in two
// ways: the drawn glyphs must lie inside the screen, and the laid-out lines must fit their boxes.
// A table row names the scene and holds the steps that open the screen; those steps use the
// helpers that run game time and switch objects on. The fixture draws offscreen when it can and
// otherwise runs headless, where the same checks run but no picture is written.
struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{1280, 720}, {1024, 768}, {1080, 2340}};

// The name becomes part of the test's name and of the picture's file name, so it must be unique
// and hold only letters, digits and underscores. The scene must still be the active one after open
// has run.
struct Screen {
    const char* name;
    const char* scene;
    std::function<void(Engine&)> open;  // brings the screen up once the scene runs
};

// Game time runs four times as fast, so the offscreen frames drawn on the way stay few.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// The frame cap keeps a scene that never reaches the end time from hanging the test. The scale is
// set before each frame, so a value the scene sets does not carry over into the next one, and it
// is left at 1 afterwards. At 60 frames a second, 3 s of game time take about 45 frames.
void RunFor(Engine& e, double seconds) {
    const double until = Time::time() + seconds;
    for (int i = 0; i < 2000 && Time::time() < until; ++i) {
        Time::SetTimeScale(4);
        e.Frame();
    }
    Time::SetTimeScale(1);
}

// The settings rows read the long-lived settings service that Boot makes.
void WithPcSettings() {
    GameObject* go = GameObject::Create("PcSettings");
    go->AddComponent<PcSettings>();
}

// Accepts a scene id such as settingsPanel or a full path such as /Canvas/Settings Panel/PC Page.
// Returning false from the visitor ends the search at the first match; no match gives null.
GameObject* Find(const std::string& path) {
    GameObject* found = nullptr;
    World::Current().VisitLoadedObjects([&](GameObject* go) {
        if (go->sceneId() == path || go->Path() == path) found = go;
        return found == nullptr;
    });
    return found;
}

// A failed assertion leaves only this function, so the caller's steps go on and the test has to
// look for the failure itself. Only the named object is switched on, so a page inside a panel
// needs the panel shown as well.
void Show(const std::string& path) {
    GameObject* go = Find(path);
    ASSERT_NE(go, nullptr) << path;
    go->SetActive(true);
}

// Each time must be long enough for the screen to appear and short enough that the scene has not
// moved on, which the test asserts. The splash_policy row counts frames instead, because game time
// stands still once the policy is up.
const Screen kScreens[] = {
    {"boot", "Boot", [](Engine& e) { RunFor(e, 0.5); }},
    {"intro", "Intro", [](Engine& e) { RunFor(e, 3); }},
    {"splash_policy", "Splash", [](Engine& e) { e.RunFrames(75); }},  // the policy stops game time at 1 s
    {"splash", "Splash", [](Engine& e) { PrefKeys::AcceptPolicy.Set(); RunFor(e, 2.5); }},
    {"menu", "MainMenu", [](Engine& e) { RunFor(e, 0.2); }},
    {"settings", "MainMenu", [](Engine& e) { Show("settingsPanel"); RunFor(e, 0.2); }},
    {"settings_pc", "MainMenu", [](Engine& e) { WithPcSettings(); Show("settingsPanel"); Show("/Canvas/Settings Panel/PC Page"); RunFor(e, 0.2); }},
    {"settings_keys", "MainMenu", [](Engine& e) { WithPcSettings(); Show("settingsPanel"); Show("/Canvas/Settings Panel/Keys Page"); RunFor(e, 0.2); }},
    {"exit", "MainMenu", [](Engine& e) { Show("exitPanel"); RunFor(e, 0.2); }},
    {"loading", "MainMenu", [](Engine& e) { Show("loadingCutscene"); RunFor(e, 4.5); }},
    {"rate_us", "MainMenu",
     [](Engine& e) {
         // The panel comes from a template and not from the menu scene, so it is spawned first,
         // given a frame, and then found by a path that starts at the spawned root.
         std::string error;
         auto t = Assets::Load<ObjectTemplate>("content/templates/rate_us.json", &error);
         ASSERT_TRUE(t) << error;
         t->Spawn();
         e.Frame();
         Show("/RateUs/Rate Us Panel");
         RunFor(e, 0.2);
     }},
    {"review_thanks", "MainMenu",
     [](Engine& e) {
         std::string error;
         auto t = Assets::Load<ObjectTemplate>("content/templates/review_thanks.json", &error);
         ASSERT_TRUE(t) << error;
         t->Spawn();
         RunFor(e, 0.2);
     }},
    {"opening", "StartCutscene", [](Engine& e) { RunFor(e, 3.5); }},
    {"gameplay_loading", "GameplayLoading", [](Engine& e) { RunFor(e, 4.2); }},
};

class FrontEndScreens : public test::FreshInstallTest, public ::testing::WithParamInterface<Screen> {
protected:
    // Offscreen when GL can be had (and then the frame is written), else headless.
    bool Start(Size size) {
        // The old engine is destroyed before the new one is built; assigning over it would have
        // both alive at once.
        engine_.reset();
        EngineOptions o;
        o.width = size.width;
        o.height = size.height;
        o.headless = false;
        engine_ = std::make_unique<Engine>(o);
        RenderSystem* render = engine_->GetSystem<RenderSystem>();
        WindowOptions w;
        w.offscreen = true;
        w.width = size.width;
        w.height = size.height;
        if (render && render->OpenWindow(w)) {
            // Has the renderer keep its frames, since the picture is later written from lastFrame.
            render->SetKeepFrames(true);
            return true;
        }
        // Without a window the engine is built again as headless, at the same size, so the layout
        // checks still apply. The false result tells the test to write no picture.
        engine_.reset();
        o.headless = true;
        engine_ = std::make_unique<Engine>(o);
        return false;
    }
};

TEST_P(FrontEndScreens, EveryTextIsDrawnInsideTheScreenAndFitsItsBox) {
    const Screen& screen = GetParam();
    for (const Size size : kSizes) {
        SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
        // Stored settings would carry over from one size to the next, so each run starts from
        // none. The policy is then accepted for all rows but the one that shows it, as it would
        // otherwise cover the splash.
        Prefs::Current().DeleteAll();
        if (std::string(screen.name) != "splash_policy") PrefKeys::AcceptPolicy.Set();
        const bool drawn = Start(size);
        ASSERT_TRUE(engine_->scenes().LoadBuildList("content/scenes/build.json"));
        ASSERT_TRUE(engine_->scenes().LoadSceneNow(screen.scene)) << engine_->scenes().lastError();
        engine_->Frame();
        screen.open(*engine_);
        // A fatal failure in the row's steps returns only from those steps, so it is checked here
        // before a half-opened screen is measured.
        if (HasFatalFailure()) return;
        ASSERT_EQ(engine_->scenes().GetActiveScene()->name(), screen.scene) << "the screen moved on before it was looked at";

        int texts = 0;
        // Glyph corners are in screen pixels with y growing upwards from the bottom. Half a pixel
        // of slack allows for rounding at the edges.
        const UIDrawList& list = engine_->GetSystem<UISystem>()->BuildDrawList();
        for (const UICanvasBatch& canvas : list.canvases)
            for (const UIDrawCommand& cmd : canvas.commands) {
                if (cmd.kind != UIDrawCommand::Kind::Text || cmd.glyphs.empty()) continue;
                ++texts;
                for (const UIGlyphQuad& g : cmd.glyphs)
                    for (const Vector2& c : g.corners) {
                        EXPECT_GE(c.x, -0.5f) << "text " << cmd.sourceId << " leaves the screen on the left";
                        EXPECT_LE(c.x, size.width + 0.5f) << "text " << cmd.sourceId << " leaves the screen on the right";
                        EXPECT_GE(c.y, -0.5f) << "text " << cmd.sourceId << " leaves the screen at the bottom";
                        EXPECT_LE(c.y, size.height + 0.5f) << "text " << cmd.sourceId << " leaves the screen at the top";
                    }
            }
        // Without this, a screen that draws no text would pass the glyph checks with nothing
        // tested.
        EXPECT_GT(texts, 0) << "the screen shows some text";

        // Text can lie inside the screen and still run out of its own box, so this pass compares
        // each layout with its rectangle, allowing one unit over: a box 40 high takes lines up to
        // 41. Hidden and empty texts are skipped, and returning true keeps the visit going.
        World::Current().VisitLoadedObjects([](GameObject* go) {
            const Text* t = go->GetComponent<Text>();
            if (!t || !go->activeInHierarchy() || t->text.empty()) return true;
            const RectTransform* r = go->GetComponent<RectTransform>();
            if (!r) return true;
            const Rect box = r->rect();
            const TextLayout& l = t->layout();
            EXPECT_LE(l.height, box.height + 1.0f) << go->Path() << " (\"" << t->text << "\") needs " << l.height
                                                   << " of height and has " << box.height;
            EXPECT_LE(l.width, box.width + 1.0f) << go->Path() << " is wider than its box";
            return true;
        });

        if (drawn) {
            RenderSystem* render = engine_->GetSystem<RenderSystem>();
            // Draws the opened screen once more, so lastFrame holds the state that was just
            // checked.
            engine_->Frame();
            const char* dir = std::getenv("NW_TEST_BINARY_DIR");
            // For example frontend_menu_1280x720.png, in the current folder when the variable is
            // not set.
            const std::filesystem::path shot = std::filesystem::path(dir ? dir : ".") /
                                               ("frontend_" + std::string(screen.name) + "_" + std::to_string(size.width) + "x" +
                                                std::to_string(size.height) + ".png");
            std::string error;
            EXPECT_TRUE(WritePng(shot, render->window()->width(), render->window()->height(), render->lastFrame(), &error)) << error;
        }
    }
}

// Makes one test per table row, named after it; the three sizes run inside that test.
INSTANTIATE_TEST_SUITE_P(Screens, FrontEndScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
