// The committed art: every model under content/models loads cleanly, is listed in the budget
// (content/models/budget.json) and stays inside its kind's limits; figures bind to their rig;
// a template that draws a model and animates a rig gets a skinned one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <set>

#include "engine/anim/Rig.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"
#include "engine/model/Model.h"

namespace {

namespace fs = std::filesystem;

// The last two arguments turn on exceptions and allow comments in the JSON, so a missing or
// malformed file throws and fails the calling test.
nlohmann::json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in, nullptr, true, true);
}

float Distance(nw::Vector3 a, nw::Vector3 b) { return nw::Vector3{a.x - b.x, a.y - b.y, a.z - b.z}.magnitude(); }

// The vertices each joint moves most sit around that bone's rest place in the rig, on its own
// side: a mirrored export (left and right swapped) or a bone far from the rig shows here.
void ExpectWeightsFollowTheRig(const nw::Model& model, const nw::RigDefinition& rig, const std::vector<int>& bones) {
    // Rest position of each bone's head in the rig's root space. It is filled in one forward pass
    // that reads the parent's entry, so a parent must have a lower index than its children;
    // otherwise the child would be placed from a zero vector.
    std::vector<nw::Vector3> rest(rig.bones.size());
    for (size_t b = 0; b < rig.bones.size(); ++b) {
        const nw::RigBoneDef& def = rig.bones[b];
        const nw::Vector3 parent = def.parent >= 0 ? rest[static_cast<size_t>(def.parent)] : nw::Vector3{};
        // Starts with the bone's own rotation and multiplies each ancestor on the left, ending
        // with the full rotation from bone to root.
        nw::Quaternion rot = def.rotation;
        for (int p = def.parent; p >= 0; p = rig.bones[static_cast<size_t>(p)].parent)
            rot = rig.bones[static_cast<size_t>(p)].rotation * rot;
        // Multiplying by the inverse of the bone's own rotation on the right strips it off again
        // and leaves the parent's full rotation, the frame in which def.position is given. For a
        // root bone this is the identity, so its position is taken as it stands.
        const nw::Quaternion parentRot = rot * nw::Quaternion::Inverse(def.rotation);
        rest[b] = parent + parentRot * def.position;
    }
    // Each bone as a segment from its head along its box (the part of the body it carries).
    std::vector<nw::Vector3> tail(rig.bones.size());
    for (size_t b = 0; b < rig.bones.size(); ++b) {
        nw::Quaternion rot = rig.bones[b].rotation;
        for (int p = rig.bones[b].parent; p >= 0; p = rig.bones[static_cast<size_t>(p)].parent)
            rot = rig.bones[static_cast<size_t>(p)].rotation * rot;
        // The box centre is an offset from the head in the bone's own frame. Doubling it reaches
        // the far end of the box: a centre 0.2 along the bone puts the tail 0.4 from the head.
        const nw::Vector3 c = rot * rig.bones[b].boxCenter;
        tail[b] = nw::Vector3{rest[b].x + 2 * c.x, rest[b].y + 2 * c.y, rest[b].z + 2 * c.z};
    }
    auto segmentDistance = [&](nw::Vector3 p, size_t b) {
        const nw::Vector3 a = rest[b], d{tail[b].x - a.x, tail[b].y - a.y, tail[b].z - a.z};
        const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
        // Projects the point onto the segment. When head and tail nearly coincide, t stays 0,
        // which avoids dividing by almost nothing and measures to the head; the clamp below
        // measures points past either end to that end.
        float t = len2 > 1e-8f ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y + (p.z - a.z) * d.z) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        return Distance(p, nw::Vector3{a.x + d.x * t, a.y + d.y * t, a.z + d.z * t});
    };
    // These three are indexed by skin joint, not by rig bone; bones[j] translates a joint into its
    // rig bone.
    std::vector<std::vector<float>> gaps(bones.size());
    std::vector<nw::Vector3> sum(bones.size());
    std::vector<int> count(bones.size(), 0);
    for (size_t n = 0; n < model.nodes.size(); ++n) {
        const nw::ModelNode& node = model.nodes[n];
        // Takes only nodes that draw a mesh with skin 0, the skin the caller bound, because joint
        // numbers from another skin would not match bones.
        if (node.mesh < 0 || node.skin != 0) continue;
        // Vertices are stored in the node's space and have to be brought to root space before they
        // can be compared with the rest positions.
        const nw::Matrix4x4 toRoot = model.NodeMatrix(static_cast<int>(n));
        for (const nw::ModelPrimitive& p : model.meshes[static_cast<size_t>(node.mesh)].primitives)
            for (size_t v = 0; v < p.joints.size(); ++v) {
                // Only the heaviest of the four influences claims the vertex. The comparison is
                // strict, so weights of 0.5, 0.5, 0, 0 go to the first slot.
                const nw::Vector4 w = p.weights[v];
                int best = 0;
                for (int c = 1; c < 4; ++c)
                    if (w[c] > w[best]) best = c;
                const size_t j = p.joints[v][static_cast<size_t>(best)];
                if (j >= bones.size()) continue;
                const nw::Vector3 at = toRoot.MultiplyPoint3x4(p.positions[v]);
                sum[j] = nw::Vector3{sum[j].x + at.x, sum[j].y + at.y, sum[j].z + at.z};
                ++count[j];
                gaps[j].push_back(segmentDistance(at, static_cast<size_t>(bones[j])));
            }
    }
    for (size_t j = 0; j < bones.size(); ++j) {
        // A joint that is nowhere the heaviest has no samples, and going on would divide by zero
        // and take the median of an empty list.
        if (count[j] == 0) continue;
        const nw::Vector3 centre{sum[j].x / count[j], sum[j].y / count[j], sum[j].z / count[j]};
        const nw::Vector3 head = rest[static_cast<size_t>(bones[j])];
        const std::string& name = rig.bones[static_cast<size_t>(bones[j])].name;
        // most of what a bone moves lies close along it (a rest pose built with other rotations
        // would carry the arms off their bones)
        std::nth_element(gaps[j].begin(), gaps[j].begin() + static_cast<std::ptrdiff_t>(gaps[j].size() / 2), gaps[j].end());
        // Index size / 2 is the upper middle for an even count, the third smallest of four. A
        // median lets a few stray vertices pass where a maximum would not.
        EXPECT_LT(gaps[j][gaps[j].size() / 2], 0.2f) << name << ": the median vertex is that far from the bone";
        EXPECT_LT(Distance(centre, head), 0.5f)
            << name << ": vertices centre on " << nw::ToString(centre) << ", the bone rests at " << nw::ToString(head);
        // Left stays left: the bone's own side is nearer than its mirror twin's.
        std::string twin = name;
        // LeftHand becomes RightHand and the other way round. A name with neither word keeps twin
        // equal to name, and the side check below is then skipped, as it is when the rig has no
        // such twin.
        if (auto at = twin.find("Left"); at != std::string::npos) twin.replace(at, 4, "Right");
        else if (auto at2 = twin.find("Right"); at2 != std::string::npos) twin.replace(at2, 5, "Left");
        const int t = rig.FindBone(twin);
        if (twin != name && t >= 0)
            EXPECT_LT(Distance(centre, head), Distance(centre, rest[static_cast<size_t>(t)])) << name << " is weighted on the "
                                                                                               << twin << " side";
    }
}

// Compares folder and budget in both directions: it gathers the .glb names and their total size,
// holds each file against its entry, then looks for entries without a file. A failed ASSERT ends
// the whole test, so files later in the set go unchecked in that run.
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
    // With no models found the loop over files would check nothing, so an empty folder has to fail
    // here.
    ASSERT_FALSE(onDisk.empty());
    EXPECT_LE(totalBytes, limits.at("totalBytes").get<size_t>()) << "content/models has grown past its budget";

    for (const std::string& file : onDisk) {
        SCOPED_TRACE(file);
        // Must stop before the lookup below, since at() throws on a missing key.
        ASSERT_TRUE(listed.contains(file)) << file << " is not listed in content/models/budget.json";
        const nlohmann::json& entry = listed.at(file);
        const std::string path = "content/models/" + file;
        EXPECT_LE(fs::file_size(folder / file), limits.at("fileBytes").get<size_t>());
        auto model = nw::Model::Load(path);
        ASSERT_TRUE(model->ok()) << model->ErrorText();
        EXPECT_FALSE(model->meshes.empty());
        // The triangle limit takes two lookups: the entry's kind names a group in limits, and that
        // group holds the number. The byte and texture limits are shared by all kinds.
        EXPECT_LE(model->TriangleCount(), limits.at(entry.at("kind").get<std::string>()).at("triangles").get<size_t>());
        EXPECT_LE(model->LargestTextureSide(), limits.at("textureSide").get<int>());
        for (const nw::ModelMesh& mesh : model->meshes)
            for (const nw::ModelPrimitive& p : mesh.primitives) {
                // The arrays run parallel, one element per vertex, so a primitive that lacks
                // normals or uvs fails as well.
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
            // Also fills bones, the map from skin joint to rig bone that the weight check further
            // down relies on.
            EXPECT_TRUE(nw::BindSkinToRig(*model, 0, *rig, inverseBind, bones, error)) << error;
            // One skinned primitive is enough; a figure may carry rigid pieces too.
            bool skinned = false;
            for (const nw::ModelMesh& mesh : model->meshes)
                for (const nw::ModelPrimitive& p : mesh.primitives) skinned = skinned || p.skinned();
            EXPECT_TRUE(skinned);
            ExpectWeightsFollowTheRig(*model, *rig, bones);
        }
    }
    for (const auto& [file, entry] : listed.items())
        EXPECT_TRUE(onDisk.count(file)) << file << " is in the budget but not in content/models";
}

// Props keep their moving parts as nodes at their pivots, in engine space (front at +z).
TEST(CommittedModels, MovingPartsAreNodesAtTheirPivots) {
    auto cabinet = nw::Model::Load("content/models/cabinet.glb");
    ASSERT_TRUE(cabinet->ok()) << cabinet->ErrorText();
    for (const char* drawer : {"Cabinet/Drawer0", "Cabinet/Drawer1", "Cabinet/Drawer2"})
        EXPECT_GE(cabinet->FindNodePath(drawer), 0) << drawer;
    const int d0 = cabinet->FindNodePath("Cabinet/Drawer0");
    // A node that is not found gives a negative index, which must not reach the cast to size_t
    // below.
    ASSERT_GE(d0, 0);
    EXPECT_NEAR(cabinet->nodes[static_cast<size_t>(d0)].position.y, 0.25f, 1e-4f);
    // the drawer's front (its handle) faces +z
    const auto& front = cabinet->meshes[static_cast<size_t>(cabinet->nodes[static_cast<size_t>(d0)].mesh)].primitives;
    // Stays at -1 if the mesh has no primitives, so the check below fails instead of passing on
    // nothing. The bounds are read without the node's offset, so the depth is measured in the
    // mesh's own space.
    float maxZ = -1;
    for (const auto& p : front) maxZ = std::max(maxZ, p.boundsMax.z);
    EXPECT_GT(maxZ, 0.3f);

    auto locker = nw::Model::Load("content/models/locker.glb");
    const int door = locker->FindNodePath("Locker/Door");
    ASSERT_GE(door, 0);
    EXPECT_NEAR(locker->nodes[static_cast<size_t>(door)].position.x, -0.24f, 1e-4f);  // the hinge, at the left
    EXPECT_NEAR(locker->nodes[static_cast<size_t>(door)].position.z, 0.25f, 1e-4f);
    // Turns the index back into its path, so lookup and naming must agree.
    EXPECT_EQ(locker->NodePath(door), "Locker/Door");

    auto gun = nw::Model::Load("content/models/handgun.glb");
    EXPECT_GE(gun->FindNodePath("HandGun/Slide"), 0);
    EXPECT_GE(gun->FindNodePath("HandGun/Magazine"), 0);
    auto door3 = nw::Model::Load("content/models/door.glb");
    EXPECT_GE(door3->FindNodePath("Door/Leaf/Handle"), 0);
    auto car = nw::Model::Load("content/models/car.glb");
    for (const char* part : {"Car/WheelFL", "Car/WheelRR", "Car/SteeringWheel", "Car/HeadlightL", "Car/Interior"})
        EXPECT_GE(car->FindNodePath(part), 0) << part;
    auto machine = nw::Model::Load("content/models/loop_machine_on.glb");
    EXPECT_GE(machine->FindNodePath("LoopMachine/Keypad"), 0);
}

// Finds every model a template names and whether the template animates a rig (its own rig
// field, or an animator controller that names one).
void ScanTemplate(const nlohmann::json& j, std::vector<std::string>& models, bool& rigged) {
    // Walks the JSON to any depth; strings, numbers and other scalars match neither branch and end
    // the recursion. Results only accumulate: rigged is raised but not lowered, so the caller
    // passes it in as false, and a model named twice is listed twice.
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            if (key == "asset" && value.is_string()) {
                const std::string a = value.get<std::string>();
                if (a.rfind("content/models/", 0) == 0) models.push_back(a);
                // The suffix is 16 characters long, and the strict size test asks for at least one
                // character in front of it.
                if (a.size() > 16 && a.substr(a.size() - 16) == ".controller.json") {
                    const fs::path p = nw::ContentPath(a);
                    // Looks for rig only at the top level of the controller file. A controller
                    // that is not on disk leaves the flag as it was.
                    if (fs::exists(p) && ReadJson(p).contains("rig")) rigged = true;
                }
                if (a.size() > 9 && a.substr(a.size() - 9) == ".rig.json") rigged = true;
            }
            // The key alone counts, whatever its value and however deep it sits.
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
        // Comes after the load checks, so models of templates without a rig are still proven to
        // load.
        if (!rigged || models.empty()) continue;
        bool anySkin = false;
        // One skinned model satisfies the template, which lets a figure hold an unskinned prop.
        // Once one is found, the short circuit spares loading the rest again.
        for (const std::string& m : models) anySkin = anySkin || !nw::Model::Load(m)->skins.empty();
        EXPECT_TRUE(anySkin) << "an animated template draws an unskinned model";
    }
}

}  // namespace
