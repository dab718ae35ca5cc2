#pragma once
// A fresh install for each enemy test: an empty preference store in a data folder of its own,
// a headless engine, scenes from inline JSON (the scene-file format), lookups by scene id, and
// clocks run by game time.
#include <gtest/gtest.h>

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

class EnemyTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("nw-enemies-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid()));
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

    // An inline scene loaded into a fresh engine; no frame run yet.
    Engine& Load(const Json& scene) {
        engine_.reset();  // one engine at a time
        engine_ = std::make_unique<Engine>();
        EXPECT_TRUE(engine_->scenes().LoadSceneJsonNow(scene, "enemy test scene")) << engine_->scenes().lastError();
        return *engine_;
    }
    Engine& Load(const std::string& sceneText) { return Load(Json::parse(sceneText)); }
    Engine& Load(const char* sceneText) { return Load(Json::parse(sceneText)); }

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

    std::filesystem::path dir_;
    PrefsStore store_;
    RecordingSink log_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace nw::enemytest
