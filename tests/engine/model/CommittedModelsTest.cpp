// The committed art: every model under content/models loads cleanly, is listed in the budget
// (content/models/budget.json) and stays inside its kind's limits; figures bind to their rig;
// a template that draws a model and animates a rig gets a skinned one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "engine/anim/Rig.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"
#include "engine/model/Model.h"

namespace {

namespace fs = std::filesystem;

nlohmann::json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in, nullptr, true, true);
}

TEST(CommittedModels, EveryModelLoadsBindsAndStaysInsideTheBudget) {
    const fs::path folder = nw::ContentPath("content/models");
    const nlohmann::json budget = ReadJson(folder / "budget.json");
    const nlohmann::json& limits = budget.at("limits");
    const nlohmann::json& listed = budget.at("models");

    std::set<std::string> onDisk;
    size_t totalBytes = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".glb") {
            onDisk.insert(e.path().filename().string());
            totalBytes += fs::file_size(e.path());
        }
    ASSERT_FALSE(onDisk.empty());
    EXPECT_LE(totalBytes, limits.at("totalBytes").get<size_t>()) << "content/models has grown past its budget";

    for (const std::string& file : onDisk) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(listed.contains(file)) << file << " is not listed in content/models/budget.json";
        const nlohmann::json& entry = listed.at(file);
        const std::string path = "content/models/" + file;
        EXPECT_LE(fs::file_size(folder / file), limits.at("fileBytes").get<size_t>());
        auto model = nw::Model::Load(path);
        ASSERT_TRUE(model->ok()) << model->ErrorText();
        EXPECT_FALSE(model->meshes.empty());
        EXPECT_LE(model->TriangleCount(), limits.at(entry.at("kind").get<std::string>()).at("triangles").get<size_t>());
        EXPECT_LE(model->LargestTextureSide(), limits.at("textureSide").get<int>());
        for (const nw::ModelMesh& mesh : model->meshes)
            for (const nw::ModelPrimitive& p : mesh.primitives) {
                EXPECT_EQ(p.normals.size(), p.positions.size()) << mesh.name;
                EXPECT_EQ(p.uvs.size(), p.positions.size()) << mesh.name;
            }
        if (entry.contains("rig")) {
            std::string error;
            auto rig = nw::RigDefinition::LoadFile(entry.at("rig").get<std::string>(), error);
            ASSERT_TRUE(rig) << error;
            ASSERT_EQ(model->skins.size(), 1u) << "a figure has one skin";
            std::vector<nw::Matrix4x4> inverseBind;
            std::vector<int> bones;
            EXPECT_TRUE(nw::BindSkinToRig(*model, 0, *rig, inverseBind, bones, error)) << error;
            bool skinned = false;
            for (const nw::ModelMesh& mesh : model->meshes)
                for (const nw::ModelPrimitive& p : mesh.primitives) skinned = skinned || p.skinned();
            EXPECT_TRUE(skinned);
        }
    }
    for (const auto& [file, entry] : listed.items())
        EXPECT_TRUE(onDisk.count(file)) << file << " is in the budget but not in content/models";
}

// Finds every model a template names and whether the template animates a rig (its own rig
// field, or an animator controller that names one).
void ScanTemplate(const nlohmann::json& j, std::vector<std::string>& models, bool& rigged) {
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            if (key == "asset" && value.is_string()) {
                const std::string a = value.get<std::string>();
                if (a.rfind("content/models/", 0) == 0) models.push_back(a);
                if (a.size() > 16 && a.substr(a.size() - 16) == ".controller.json") {
                    const fs::path p = nw::ContentPath(a);
                    if (fs::exists(p) && ReadJson(p).contains("rig")) rigged = true;
                }
                if (a.size() > 9 && a.substr(a.size() - 9) == ".rig.json") rigged = true;
            }
            if (key == "rig") rigged = true;
            ScanTemplate(value, models, rigged);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) ScanTemplate(v, models, rigged);
    }
}

TEST(CommittedModels, TemplatesWithARigDrawSkinnedModels) {
    for (const auto& e : fs::directory_iterator(nw::ContentPath("content/templates"))) {
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().filename().string());
        std::vector<std::string> models;
        bool rigged = false;
        ScanTemplate(ReadJson(e.path()), models, rigged);
        for (const std::string& m : models) {
            auto model = nw::Model::Load(m);
            EXPECT_TRUE(model->ok()) << model->ErrorText();
        }
        if (!rigged || models.empty()) continue;
        bool anySkin = false;
        for (const std::string& m : models) anySkin = anySkin || !nw::Model::Load(m)->skins.empty();
        EXPECT_TRUE(anySkin) << "an animated template draws an unskinned model";
    }
}

}  // namespace
