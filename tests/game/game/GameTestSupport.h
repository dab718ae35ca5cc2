#pragma once
// A fresh install for each test: an empty preference store and a data folder of its own, a
// headless engine, and lookups by scene id.
#include <gtest/gtest.h>

#include "tests/support/FreshInstall.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"

namespace nw::gametest {

class FreshInstall : public nw::test::FreshInstallTest {
protected:
    Engine& StartEngine() {
        engine_ = std::make_unique<Engine>();
        return *engine_;
    }
    // The engine with a content scene loaded and its first frame run.
    Engine& LoadScene(const std::string& path) {
        Engine& e = StartEngine();
        e.scenes().LoadBuildList("content/scenes/build.json");
        EXPECT_TRUE(e.scenes().LoadSceneNow(path)) << e.scenes().lastError();
        e.Frame();
        return e;
    }
    // Runs frames until `seconds` of real time have passed.
    void WaitReal(double seconds) {
        const double until = engine_->clock().realtimeSinceStartup() + seconds;
        while (engine_->clock().realtimeSinceStartup() + 1e-9 < until) engine_->Frame();
    }
};

}  // namespace nw::gametest
