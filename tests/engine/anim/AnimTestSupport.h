#pragma once
// Shared by the animation tests: controller files written to a scratch folder, log capture,
// and a few pose readings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"

namespace animtest {

// A scratch folder for one test program; files get unique names so the asset cache never
// hands back an older file's result.
inline std::string WriteFile(const std::string& name, const std::string& text) {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("nw_anim_tests_" + std::to_string(::getpid()));
    static int serial = 0;
    std::filesystem::create_directories(dir);
    const std::filesystem::path p = dir / (std::to_string(++serial) + "_" + name);
    std::ofstream(p) << text;
    return p.string();
}

inline nw::AssetRef<nw::AnimatorController> Controller(const std::string& json, std::string* error = nullptr) {
    std::string err;
    auto c = nw::Assets::Load<nw::AnimatorController>(WriteFile("test.controller.json", json), &err);
    if (error) *error = err;
    EXPECT_TRUE(c || error) << err;
    return nw::AssetRef<nw::AnimatorController>(c);
}

// Holds the log lines said while it lives.
class LogCapture {
public:
    LogCapture() { nw::Log::AddSink(&sink_); }
    ~LogCapture() { nw::Log::RemoveSink(&sink_); }
    int Count(std::string_view text) const {
        int n = 0;
        for (const nw::LogEntry& e : sink_.Entries())
            if (e.message.find(text) != std::string::npos) ++n;
        return n;
    }
    std::string All() const {
        std::string out;
        for (const nw::LogEntry& e : sink_.Entries()) out += e.message + "\n";
        return out;
    }

private:
    nw::RecordingSink sink_;
};

// A clip holding one bone named "Bone" at x = value (a pose that is easy to read back).
inline std::string PoseClip(float x, float length = 1.0f, bool loop = true) {
    return "{\"length\": " + std::to_string(length) + ", \"loop\": " + (loop ? "true" : "false") +
           ", \"keys\": [{\"time\": 0, \"bones\": {\"Bone\": {\"position\": [" + std::to_string(x) + ", 0, 0]}}}]}";
}

// An object with a child "Bone" for rig-less controllers to move.
inline nw::Animator* AnimatedObject(const nw::AssetRef<nw::AnimatorController>& controller, nw::Transform** bone = nullptr) {
    nw::GameObject* go = nw::GameObject::Create("Animated");
    nw::GameObject* b = nw::GameObject::Create("Bone");
    b->transform()->SetParent(go->transform(), false);
    if (bone) *bone = b->transform();
    auto* a = go->AddComponent<nw::Animator>();
    a->SetController(controller);
    return a;
}

}  // namespace animtest
