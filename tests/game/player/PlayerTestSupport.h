#pragma once
// A fresh install for each player test: an empty preference store in a data folder of its own,
// a headless engine, scenes loaded from files or inline JSON, lookups by scene id, and helpers
// that drive input the way the scenario runner does.
#include <gtest/gtest.h>

#include "tests/support/FreshInstall.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/input/Input.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"

namespace nw::playertest {

class PlayerTest : public nw::test::FreshInstallTest {
protected:
    Engine& StartEngine() {
        engine_ = std::make_unique<Engine>();
        return *engine_;
    }
    // An inline scene (DESIGN's scene format) loaded into a fresh engine; no frame run yet.
    Engine& LoadSceneJson(const Json& scene) {
        Engine& e = StartEngine();
        EXPECT_TRUE(e.scenes().LoadSceneJsonNow(scene, "test scene")) << e.scenes().lastError();
        return e;
    }
    Engine& LoadScene(const std::string& path) {
        Engine& e = StartEngine();
        EXPECT_TRUE(e.scenes().LoadSceneNow(path)) << e.scenes().lastError();
        return e;
    }
    void Frames(int n) { engine_->RunFrames(n); }
    // Runs frames until `seconds` of game time have passed.
    void WaitGame(double seconds) {
        const double until = engine_->clock().time() + seconds;
        while (engine_->clock().time() + 1e-9 < until) engine_->Frame();
    }
    // The key goes down in the next frame and up in the one after; runs that next frame.
    void Press(KeyCode key) {
        Input::Press(key);
        engine_->Frame();
    }
    bool Logged(LogLevel level, const std::string& text) const { return log_.Contains(level, text); }
    int CountLogged(const std::string& text) const {
        int n = 0;
        for (const LogEntry& e : log_.Entries())
            if (e.message.find(text) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace nw::playertest
