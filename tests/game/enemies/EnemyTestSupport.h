#pragma once
// A fresh install for each enemy test: an empty preference store in a data folder of its own,
// a headless engine, scenes from inline JSON (the scene-file format), lookups by scene id, and
// clocks run by game time.
#include <gtest/gtest.h>

#include "tests/support/FreshInstall.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"

namespace nw::enemytest {

class EnemyTest : public nw::test::FreshInstallTest {
protected:
    // An inline scene loaded into a fresh engine; no frame run yet.
    Engine& Load(const Json& scene) {
        engine_.reset();  // one engine at a time
        engine_ = std::make_unique<Engine>();
        EXPECT_TRUE(engine_->scenes().LoadSceneJsonNow(scene, "enemy test scene")) << engine_->scenes().lastError();
        return *engine_;
    }
    Engine& Load(const std::string& sceneText) { return Load(Json::parse(sceneText)); }
    Engine& Load(const char* sceneText) { return Load(Json::parse(sceneText)); }

    void Frames(int n) { engine_->RunFrames(n); }
    // Runs frames until `seconds` more of game time have passed.
    void WaitGame(double seconds) {
        const double until = engine_->clock().time() + seconds;
        while (engine_->clock().time() + 1e-9 < until) engine_->Frame();
    }
    double GameTime() const { return engine_->clock().time(); }
    int CountLogged(const std::string& text) const {
        int n = 0;
        for (const LogEntry& e : log_.Entries())
            if (e.message.find(text) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace nw::enemytest
