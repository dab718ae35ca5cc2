/*
 * Turns rig JSON into a checked definition and binds such a definition to the live child objects
 * it describes. Parse keeps the bones in file order, and Bind carries that order over as the index
 * used for bones and pose arrays. Resolve appends further bones that clips name, so the arrays can
 * grow after Bind, while Write and Read move whole poses between arrays and objects. Indices hold
 * until the next Bind or Clear. Two asset loaders, registered during static initialization, make
 * rigs and clips loadable by path.
 */
#include "engine/anim/Rig.h"

#include <algorithm>

#include "engine/anim/AnimJson.h"
#include "engine/base/Log.h"
#include "engine/io/Paths.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"

namespace nw {

using namespace animjson;

NW_REGISTER_ENUM(HumanBodyBones, {{"Hips", HumanBodyBones::Hips},
                                  {"LeftUpperLeg", HumanBodyBones::LeftUpperLeg},
                                  {"RightUpperLeg", HumanBodyBones::RightUpperLeg},
                                  {"LeftLowerLeg", HumanBodyBones::LeftLowerLeg},
                                  {"RightLowerLeg", HumanBodyBones::RightLowerLeg},
                                  {"LeftFoot", HumanBodyBones::LeftFoot},
                                  {"RightFoot", HumanBodyBones::RightFoot},
                                  {"Spine", HumanBodyBones::Spine},
                                  {"Chest", HumanBodyBones::Chest},
                                  {"Neck", HumanBodyBones::Neck},
                                  {"Head", HumanBodyBones::Head},
                                  {"LeftShoulder", HumanBodyBones::LeftShoulder},
                                  {"RightShoulder", HumanBodyBones::RightShoulder},
                                  {"LeftUpperArm", HumanBodyBones::LeftUpperArm},
                                  {"RightUpperArm", HumanBodyBones::RightUpperArm},
                                  {"LeftLowerArm", HumanBodyBones::LeftLowerArm},
                                  {"RightLowerArm", HumanBodyBones::RightLowerArm},
                                  {"LeftHand", HumanBodyBones::LeftHand},
                                  {"RightHand", HumanBodyBones::RightHand},
                                  {"LastBone", HumanBodyBones::LastBone}});
NW_REGISTER_ENUM(AvatarIKGoal, {{"LeftFoot", AvatarIKGoal::LeftFoot},
                                {"RightFoot", AvatarIKGoal::RightFoot},
                                {"LeftHand", AvatarIKGoal::LeftHand},
                                {"RightHand", AvatarIKGoal::RightHand}});

NW_REGISTER_COMPONENT(RigBone, Component) {
    t.Field("humanBone", &RigBone::humanBone);
    t.Field("boxSize", &RigBone::boxSize);
    t.Field("boxCenter", &RigBone::boxCenter);
    t.Field("color", &RigBone::color);
}

// Works from the right: the unit cube is scaled and offset in bone space, then carried into the
// world. With boxSize (0.32, 0.14, 0.18) the corner (0.5, 0.5, 0.5) lands at boxCenter + (0.16,
// 0.07, 0.09) before the bone's own matrix applies.
Matrix4x4 RigBone::BoxMatrix() const {
    return transform()->localToWorldMatrix() * Matrix4x4::TRS(boxCenter, Quaternion::identity(), boxSize);
}

// ---------------------------------------------------------------------------------------------
// Definition

int RigDefinition::FindBone(std::string_view boneName) const {
    for (size_t i = 0; i < boneNames.size(); ++i)
        if (boneNames[i] == boneName) return static_cast<int>(i);
    return -1;
}

// The map's transparent comparison lets a string_view be looked up without building a string. The
// result shares ownership, so the clip outlives the rig if the caller keeps it.
std::shared_ptr<AnimationClip> RigDefinition::FindClip(std::string_view clipName) const {
    auto it = clips.find(clipName);
    return it == clips.end() ? nullptr : it->second;
}

// The map is sorted by key, so the names come out in alphabetical order, whatever their order in
// the file. A rig without clips gives an empty string.
std::string RigDefinition::ClipNames() const {
    std::string out;
    for (auto& [n, c] : clips) out += (out.empty() ? "" : ", ") + n;
    return out;
}

namespace {
// Limbs bend backward at the elbow and forward at the knee unless the rig says otherwise.
constexpr std::array<Vector3, kIKGoalCount> kDefaultPoles = {Vector3{0, 0, 1}, Vector3{0, 0, 1}, Vector3{0, 0, -1},
                                                             Vector3{0, 0, -1}};
}  // namespace

// Bones are read first because the later steps need them: parents and duplicates are checked
// against the bones read so far, and the clips are parsed with the finished name list. The code
// relies on Fail not returning, as the values it rejects are used right after.
std::shared_ptr<RigDefinition> RigDefinition::Parse(const Json& j, const std::string& file) {
    ExpectObject(j, file, "");
    OnlyMembers(j, {"name", "bones", "poles", "clips"}, file, "");
    auto rig = std::make_shared<RigDefinition>();
    rig->name = String(j, "name", file, file, "");
    // Set before "poles" is read, so a limb the file leaves out keeps its default direction.
    rig->poles = kDefaultPoles;

    const Json* bones = Member(j, "bones");
    if (!bones) Fail(file, "", "missing \"bones\"");
    ExpectArray(*bones, file, "bones");
    if (bones->empty()) Fail(file, "bones", "a rig needs at least one bone");
    for (size_t i = 0; i < bones->size(); ++i) {
        const Json& b = (*bones)[i];
        const std::string p = Index("bones", i);
        ExpectObject(b, file, p);
        OnlyMembers(b, {"name", "parent", "position", "rotation", "human", "box", "boxCenter", "color"}, file, p);
        RigBoneDef def;
        def.name = RequiredString(b, "name", file, p);
        if (def.name.find('/') != std::string::npos) Fail(file, Field(p, "name"), "bone names cannot contain '/'");
        // The new bone is not in the list yet, so this compares it with earlier bones only.
        if (rig->FindBone(def.name) >= 0) Fail(file, Field(p, "name"), "a bone named \"" + def.name + "\" already exists");
        const std::string parent = String(b, "parent", "", file, p);
        if (!parent.empty()) {
            // Only bones already read can be found, so a parent index is always smaller than the
            // child's own. That rules out cycles and a bone being its own parent, and lets Bind
            // create the bones in one pass.
            def.parent = rig->FindBone(parent);
            if (def.parent < 0)
                Fail(file, Field(p, "parent"), "unknown parent bone \"" + parent + "\" (parents must come before their children)");
        }
        def.position = Vec3Member(b, "position", Vector3::zero(), file, p);
        def.rotation = Quaternion::Euler(Vec3Member(b, "rotation", Vector3::zero(), file, p));
        const std::string human = String(b, "human", "", file, p);
        if (!human.empty()) {
            // "LastBone" is refused here as well, since HumanBoneFromName does not return it. A
            // bone without a humanoid role simply omits "human".
            auto hb = HumanBoneFromName(human);
            if (!hb) Fail(file, Field(p, "human"), "unknown humanoid bone \"" + human + "\"");
            // Each humanoid bone may be claimed once, because RigInstance keeps a single index per
            // humanoid bone and a second claim would overwrite the first.
            for (const RigBoneDef& other : rig->bones)
                if (other.human == *hb) Fail(file, Field(p, "human"), "\"" + human + "\" is already mapped to bone \"" + other.name + "\"");
            def.human = *hb;
        }
        // The current value of def is passed as the fallback, so an omitted member keeps the
        // default from RigBoneDef.
        def.boxSize = Vec3Member(b, "box", def.boxSize, file, p);
        def.boxCenter = Vec3Member(b, "boxCenter", def.boxCenter, file, p);
        def.color = ColorMember(b, "color", def.color, file, p);
        // boneNames and bones must grow together: FindBone searches the first and its result is
        // used as an index into the second.
        rig->boneNames.push_back(def.name);
        rig->bones.push_back(std::move(def));
    }

    if (const Json* poles = Member(j, "poles")) {
        ExpectObject(*poles, file, "poles");
        for (auto it = poles->begin(); it != poles->end(); ++it) {
            const std::string p = Field("poles", it.key());
            int goal = -1;
            for (int g = 0; g < kIKGoalCount; ++g) {
                // The position in this list becomes the index into poles, so it must match the
                // values of AvatarIKGoal.
                static const char* names[] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
                if (it.key() == names[g]) goal = g;
            }
            if (goal < 0) Fail(file, p, "unknown limb (expected LeftFoot, RightFoot, LeftHand or RightHand)");
            const Vector3 v = Vec3(it.value(), file, p);
            // A vector shorter than 0.0001 has no usable direction to normalize. Length is
            // otherwise ignored: [0, 0, -2] is stored as (0, 0, -1).
            if (v.sqrMagnitude() < 1e-8f) Fail(file, p, "a pole needs a direction");
            rig->poles[static_cast<size_t>(goal)] = v.normalized();
        }
    }

    if (const Json* clips = Member(j, "clips")) {
        ExpectObject(*clips, file, "clips");
        for (auto it = clips->begin(); it != clips->end(); ++it)
            rig->clips[it.key()] = ParseClip(it.value(), it.key(), file, Field("clips", it.key()), &rig->boneNames);
    }
    return rig;
}

std::shared_ptr<RigDefinition> RigDefinition::LoadFile(const std::string& path, std::string& error) {
    return LoadJsonAsset(path, error, [&](const Json& j) { return Parse(j, path); });
}

namespace {
[[maybe_unused]] const bool kRigLoader = RegisterAssetLoader<RigDefinition>(
    "RigDefinition", [](const std::string& path, std::string& error) { return RigDefinition::LoadFile(path, error); });

// "content/anim/dog.rig.json#Attack" is one of a rig's clips; any other path is a clip file.
[[maybe_unused]] const bool kClipLoader = RegisterAssetLoader<AnimationClip>(
    "AnimationClip", [](const std::string& path, std::string& error) -> std::shared_ptr<AnimationClip> {
        const size_t hash = path.find('#');
        if (hash != std::string::npos) {
            // "content/anim/dog.rig.json#Attack" splits into the rig path
            // "content/anim/dog.rig.json" and the clip name "Attack". The rig is loaded through
            // Assets, and the clip returned is the rig's own object, not a copy.
            const std::string file = path.substr(0, hash), clip = path.substr(hash + 1);
            auto rig = Assets::Load<RigDefinition>(file, &error);
            if (!rig) return nullptr;
            auto c = rig->FindClip(clip);
            if (!c) error = path + ": the rig has no clip \"" + clip + "\" (clips: " + rig->ClipNames() + ")";
            return c;
        }
        std::string name = std::filesystem::path(path).filename().string();
        // Cuts at the first dot, not the last, so "content/anim/wave.clip.json" names its clip
        // "wave".
        name = name.substr(0, name.find('.'));
        return LoadJsonAsset(path, error, [&](const Json& j) { return ParseClip(j, name, path, ""); });
    });
}  // namespace

// ---------------------------------------------------------------------------------------------
// Instance

void RigInstance::Clear() {
    bones_.clear();
    names_.clear();
    rest_.clear();
    // -1 marks a humanoid bone as unmapped; 0 would point at the first bone.
    human_.fill(-1);
    poles_ = kDefaultPoles;
    definition_ = nullptr;
    root_.reset();
    bound_ = false;
}

// Starts from a clean state, so every index and clip binding taken earlier must be fetched again.
// A null root leaves the instance unbound, while a null definition still counts as bound and keeps
// the default poles. The definition is held as a raw pointer, so the caller has to keep it alive
// for as long as definition() is used.
void RigInstance::Bind(GameObject* root, const RigDefinition* definition) {
    Clear();
    if (!root) return;
    root_ = Ref<GameObject>(root);
    definition_ = definition;
    bound_ = true;
    if (!definition) return;
    poles_ = definition->poles;
    for (const RigBoneDef& def : definition->bones) {
        // The parent was handled earlier in this loop, so its index is already filled.
        Transform* parent = def.parent < 0 ? root->transform() : Bone(def.parent);
        if (!parent) parent = root->transform();
        Transform* bone = nullptr;
        // Only direct children of the parent are searched, so an object of the same name elsewhere
        // in the hierarchy is not taken. A bone found here keeps its present placement and
        // components; only a created one gets the rest placement and a RigBone.
        for (Transform* c : parent->children())
            if (c->gameObject()->name() == def.name) {
                bone = c;
                break;
            }
        if (!bone) {
            GameObject* go = GameObject::Create(def.name, root->scene());
            go->SetLayer(root->layer());
            bone = go->transform();
            // Parenting comes before the local placement, so that the position and rotation are
            // set relative to the parent bone.
            bone->SetParent(parent, false);
            bone->SetLocalPosition(def.position);
            bone->SetLocalRotation(def.rotation);
            RigBone* marker = go->AddComponent<RigBone>();
            marker->humanBone = def.human;
            marker->boxSize = def.boxSize;
            marker->boxCenter = def.boxCenter;
            marker->color = def.color;
        }
        // One entry is added per definition bone, found or created, so index i here is also index
        // i in the definition. The rest pose comes from the definition even when the object was
        // found in another placement.
        bones_.emplace_back(bone);
        names_.push_back(def.name);
        rest_.push_back({def.position, def.rotation});
        // LastBone means no role and lies one past the end of human_, so it must not be used as an
        // index.
        if (def.human != HumanBodyBones::LastBone) human_[static_cast<size_t>(def.human)] = static_cast<int>(bones_.size() - 1);
    }
}

// Looks through the bound names first, then searches below the root. A find is appended, which
// leaves existing indices alone but raises size(), so pose buffers have to be resized after new
// clips are bound. A failed search is not remembered and runs again on the next call.
int RigInstance::Resolve(std::string_view boneName) {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == boneName) return static_cast<int>(i);
    GameObject* root = root_.get();
    if (!root) return -1;
    Transform* found = nullptr;
    root->VisitHierarchy(true, [&](const GameObject* go) {
        if (go != root && go->name() == boneName) {
            found = go->transform();
            return false;
        }
        return true;
    });
    if (!found) return -1;
    bones_.emplace_back(found);
    names_.emplace_back(boneName);
    // A bone outside the definition has no authored rest pose, so its placement at this moment
    // becomes one. If something has already moved it, the moved placement is what gets stored.
    rest_.push_back({found->localPosition(), found->localRotation()});
    return static_cast<int>(bones_.size() - 1);
}

// The result runs parallel to clip.tracks: tracks for Hips, Tail and Head, with no Tail under the
// root, could give {0, -1, 10}.
std::vector<int> RigInstance::BindClip(const AnimationClip& clip) {
    std::vector<int> binding(clip.tracks.size(), -1);
    for (size_t k = 0; k < clip.tracks.size(); ++k) binding[k] = Resolve(clip.tracks[k].bone);
    return binding;
}

// Returns null for an index out of range, including the -1 of a missing bone, and for a bone whose
// object is gone. Callers can therefore pass on a lookup result unchecked but must test the
// pointer.
Transform* RigInstance::Bone(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= bones_.size()) return nullptr;
    return bones_[static_cast<size_t>(index)].get();
}

int RigInstance::HumanIndex(HumanBodyBones bone) const {
    const auto i = static_cast<size_t>(bone);
    return i < human_.size() ? human_[i] : -1;
}

Transform* RigInstance::HumanBone(HumanBodyBones bone) const { return Bone(HumanIndex(bone)); }

// The goal indexes the array directly, so it must be one of the four enum values.
Vector3 RigInstance::Pole(AvatarIKGoal goal) const { return poles_[static_cast<size_t>(goal)]; }

GameObject* RigInstance::root() const { return root_.get(); }

// The pose must hold at least size() entries in bone order. A destroyed bone is skipped but keeps
// its slot, so later bones still read their own entries.
void RigInstance::Write(const BoneLocal* pose) const {
    for (size_t i = 0; i < bones_.size(); ++i) {
        Transform* t = bones_[i].get();
        if (!t) continue;
        const Vector3 p = t->localPosition();
        const Quaternion q = t->localRotation();
        const BoneLocal& b = pose[i];
        // The comparison is exact on purpose: a tolerance would swallow very slow motion, since
        // each small step would be dropped.
        const bool samePosition = p.x == b.position.x && p.y == b.position.y && p.z == b.position.z;
        const bool sameRotation = q.x == b.rotation.x && q.y == b.rotation.y && q.z == b.rotation.z && q.w == b.rotation.w;
        if (!samePosition) t->SetLocalPosition(b.position);
        if (!sameRotation) t->SetLocalRotation(b.rotation);
    }
}

void RigInstance::Read(BoneLocal* pose) const {
    for (size_t i = 0; i < bones_.size(); ++i) {
        Transform* t = bones_[i].get();
        // A destroyed bone yields its rest placement, so every entry up to size() is filled and
        // can be blended.
        pose[i] = t ? BoneLocal{t->localPosition(), t->localRotation()} : rest_[i];
    }
}

}  // namespace nw
