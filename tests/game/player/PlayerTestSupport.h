#pragma once
// A fresh install for each player test: an empty preference store in a data folder of its own,
// a headless engine, scenes loaded from files or inline JSON, lookups by scene id, and helpers
// that drive input the way the scenario runner does.
#include <gtest/gtest.h>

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

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("nw-player-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetDataFolderOverride(dir_);
        ASSERT_TRUE(store_.Open(dir_ / "prefs.db"));
        Prefs::SetCurrent(&store_);
        Log::AddSink(&log_);
        Probe::ClearAll();
    }
    void TearDown() override {
        engine_.reset();
        Log::RemoveSink(&log_);
        Prefs::SetCurrent(nullptr);
        store_.Close();
        SetDataFolderOverride({});
        std::filesystem::remove_all(dir_);
    }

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
    static GameObject* ById(const std::string& id) {
        GameObject* found = nullptr;
        World::Current().VisitLoadedObjects([&](GameObject* go) {
            if (go->sceneId() == id || go->Path() == id) found = go;
            return found == nullptr;
        });
        EXPECT_NE(found, nullptr) << "no object " << id;
        return found;
    }
    template <class T>
    static T* Get(const std::string& id) {
        GameObject* go = ById(id);
        T* c = go ? go->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << id << " has no such component";
        return c;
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

    std::filesystem::path dir_;
    PrefsStore store_;
    RecordingSink log_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace nw::playertest
