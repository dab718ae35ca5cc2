#pragma once
// A fresh install for each test: an empty preference store and a data folder of its own, a
// headless engine, and lookups by scene id.
#include <gtest/gtest.h>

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

class FreshInstall : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("nw-game-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetDataFolderOverride(dir_);
        ASSERT_TRUE(store_.Open(dir_ / "prefs.db"));
        Prefs::SetCurrent(&store_);
        Log::AddSink(&log_);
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
    // The engine with a content scene loaded and its first frame run.
    Engine& LoadScene(const std::string& path) {
        Engine& e = StartEngine();
        e.scenes().LoadBuildList("content/scenes/build.json");
        EXPECT_TRUE(e.scenes().LoadSceneNow(path)) << e.scenes().lastError();
        e.Frame();
        return e;
    }
    static GameObject* ById(const std::string& id) {
        GameObject* found = nullptr;
        World::Current().VisitLoadedObjects([&](GameObject* go) {
            if (go->sceneId() == id) found = go;
            return found == nullptr;
        });
        EXPECT_NE(found, nullptr) << "no object " << id;
        return found;
    }
    template <class T>
    static T* Get(const std::string& id) {
        GameObject* go = ById(id);
        T* c = go ? go->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    // Runs frames until `seconds` of real time have passed.
    void WaitReal(double seconds) {
        const double until = engine_->clock().realtimeSinceStartup() + seconds;
        while (engine_->clock().realtimeSinceStartup() + 1e-9 < until) engine_->Frame();
    }

    std::filesystem::path dir_;
    PrefsStore store_;
    RecordingSink log_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace nw::gametest
