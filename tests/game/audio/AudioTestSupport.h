#pragma once
// A fresh install for each test: an empty preference store in a folder of its own, a silent
// audio device and a headless engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/time/Engine.h"

namespace nw::gametest {

class FreshInstall : public ::testing::Test {
protected:
    void SetUp() override {
        AudioSystem::SetOutputMode(AudioOutputMode::Silent);
        char tmpl[] = "/tmp/nightward-audio-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        SetDataFolderOverride(dir_);
        OpenStore();
        Probe::ClearAll();
        Log::AddSink(&log_);
        StartEngine();
    }
    void TearDown() override {
        Log::RemoveSink(&log_);
        engine_.reset();
        Prefs::SetCurrent(nullptr);
        store_.reset();
        SetDataFolderOverride({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        AudioSystem::SetOutputMode(AudioOutputMode::Auto);
    }

    void OpenStore() {
        store_ = std::make_unique<PrefsStore>();
        ASSERT_TRUE(store_->Open(dir_ / "prefs.db"));
        Prefs::SetCurrent(store_.get());
    }
    void StartEngine() {
        engine_.reset();
        engine_ = std::make_unique<Engine>();
    }
    // The game ends and starts again: a new engine, the same store (reopened from its file).
    void Relaunch() {
        engine_.reset();
        Prefs::SetCurrent(nullptr);
        store_.reset();
        OpenStore();
        StartEngine();
    }

    std::filesystem::path dir_;
    std::unique_ptr<PrefsStore> store_;
    std::unique_ptr<Engine> engine_;
    RecordingSink log_;
};

}  // namespace nw::gametest
