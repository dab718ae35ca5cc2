/*
 * Gives each test its own folder and preference store, makes them current for the whole process,
 * and undoes this afterwards so that nothing carries over to the next test. SetUp leaves the
 * engine slot empty; a derived fixture fills it after calling the base SetUp, and TearDown empties
 * it before anything else goes. The lookups search the current world's loaded objects and record a
 * test failure when nothing matches.
 */
#pragma once
// A fresh install for each game test: a data folder of its own, an empty preference store, a
// log sink and a slot for a headless engine; lookups by scene id or name path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"

namespace nw::test {

class FreshInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs of the same test in parallel processes apart.
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("nw-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetDataFolderOverride(dir_);
        ASSERT_TRUE(store_.Open(dir_ / "prefs.db"));
        Prefs::SetCurrent(&store_);
        Log::AddSink(&log_);
        Probe::ClearAll();
    }
    void TearDown() override {
        // The engine goes first, while the log sink, preferences and folder it may use still
        // exist; the store is closed before its folder is deleted.
        engine_.reset();
        Log::RemoveSink(&log_);
        Prefs::SetCurrent(nullptr);
        store_.Close();
        SetDataFolderOverride({});
        std::filesystem::remove_all(dir_);
    }

    static GameObject* ById(const std::string& id) {
        GameObject* found = nullptr;
        World::Current().VisitLoadedObjects([&](GameObject* go) {
            if (go->sceneId() == id || go->Path() == id) found = go;
            // Returning false ends the visit at the first match.
            return found == nullptr;
        });
        EXPECT_NE(found, nullptr) << "no object " << id;
        return found;
    }
    template <class T>
    static T* Get(const std::string& id) {
        GameObject* go = ById(id);
        T* c = go ? go->GetComponent<T>() : nullptr;
        // A missing object also lands here, as a second failure, and the caller gets null because
        // EXPECT does not stop the test.
        EXPECT_NE(c, nullptr) << id << " has no such component";
        return c;
    }

    std::filesystem::path dir_;
    PrefsStore store_;
    RecordingSink log_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace nw::test
