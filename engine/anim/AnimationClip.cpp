#include "engine/anim/AnimationClip.h"

#include <algorithm>

#include "engine/anim/AnimJson.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"

namespace nw {

using namespace animjson;

// ---------------------------------------------------------------------------------------------
// Sampling

namespace {

// The key pair around t and the eased fraction between them. Looping clips run from the last
// key back to the first over the rest of the length, so authors need not repeat the first key.
template <class V, class Mix>
V SampleKeys(const std::vector<float>& times, const std::vector<V>& values, float t, float length, bool loop,
             bool smooth, Mix&& mix) {
    const size_t n = times.size();
    if (n == 1) return values[0];
    auto ease = [smooth](float u) { return smooth ? u * u * (3.0f - 2.0f * u) : u; };
    if (t <= times[0]) {
        if (loop && times[0] > 0.0f) {
            // Before the first key of a loop: still on the way back from the last one.
            const float span = times[0] + (length - times[n - 1]);
            const float u = span > 0 ? (t + (length - times[n - 1])) / span : 1.0f;
            return mix(values[n - 1], values[0], ease(Mathf::Clamp01(u)));
        }
        return values[0];
    }
    if (t >= times[n - 1]) {
        if (loop && length > times[n - 1]) {
            const float span = (length - times[n - 1]) + times[0];
            const float u = span > 0 ? (t - times[n - 1]) / span : 1.0f;
            return mix(values[n - 1], values[0], ease(Mathf::Clamp01(u)));
        }
        return values[n - 1];
    }
    const size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const float span = times[i + 1] - times[i];
    const float u = span > 0 ? (t - times[i]) / span : 1.0f;
    return mix(values[i], values[i + 1], ease(u));
}

}  // namespace

float AnimationClip::SecondsAt(float normalizedTime, bool looping) const {
    if (looping) {
        float f = normalizedTime - std::floor(normalizedTime);
        if (f < 0) f = 0;
        return f * length;
    }
    return Mathf::Clamp01(normalizedTime) * length;
}

void AnimationClip::Sample(float seconds, const std::vector<int>& binding, BoneLocal* out, uint8_t* mask) const {
    const size_t n = std::min(binding.size(), tracks.size());
    for (size_t k = 0; k < n; ++k) {
        const int b = binding[k];
        if (b < 0) continue;
        const BoneTrack& tr = tracks[k];
        if (!tr.rotations.empty())
            out[b].rotation = SampleKeys(tr.rotationTimes, tr.rotations, seconds, length, loop, smooth,
                                         [](Quaternion a, Quaternion c, float u) { return Quaternion::Slerp(a, c, u); });
        if (!tr.positions.empty())
            out[b].position = SampleKeys(tr.positionTimes, tr.positions, seconds, length, loop, smooth,
                                         [](Vector3 a, Vector3 c, float u) { return Vector3::LerpUnclamped(a, c, u); });
        mask[b] = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Parsing

std::vector<AnimationEvent> ParseAnimationEvents(const Json& list, const std::string& file, const std::string& path) {
    ExpectArray(list, file, path);
    std::vector<AnimationEvent> out;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string p = Index(path, i);
        ExpectObject(e, file, p);
        OnlyMembers(e, {"time", "function", "string", "float", "int"}, file, p);
        AnimationEvent ev;
        ev.time = Number(e, "time", 0.5f, file, p);
        if (ev.time < 0.0f || ev.time > 1.0f) Fail(file, Field(p, "time"), "a normalized time must lie in 0..1");
        ev.functionName = RequiredString(e, "function", file, p);
        ev.stringParameter = String(e, "string", "", file, p);
        ev.floatParameter = Number(e, "float", 0.0f, file, p);
        ev.intParameter = Integer(e, "int", 0, file, p);
        out.push_back(std::move(ev));
    }
    std::stable_sort(out.begin(), out.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return out;
}

std::shared_ptr<AnimationClip> ParseClip(const Json& j, std::string name, const std::string& file,
                                         const std::string& path, const std::vector<std::string>* bones) {
    ExpectObject(j, file, path);
    OnlyMembers(j, {"length", "loop", "curve", "keys", "events"}, file, path);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->loop = Boolean(j, "loop", false, file, path);
    const std::string curve = String(j, "curve", "smooth", file, path);
    if (curve != "smooth" && curve != "linear") Fail(file, Field(path, "curve"), "expected \"smooth\" or \"linear\", got \"" + curve + "\"");
    clip->smooth = curve == "smooth";

    const Json* keys = Member(j, "keys");
    if (!keys) Fail(file, path, "missing \"keys\"");
    const std::string keysPath = Field(path, "keys");
    ExpectArray(*keys, file, keysPath);
    if (keys->empty()) Fail(file, keysPath, "a clip needs at least one key");

    float lastTime = 0.0f;
    auto trackOf = [&](const std::string& bone) -> BoneTrack& {
        for (BoneTrack& t : clip->tracks)
            if (t.bone == bone) return t;
        clip->tracks.push_back(BoneTrack{bone, {}, {}, {}, {}});
        return clip->tracks.back();
    };
    for (size_t i = 0; i < keys->size(); ++i) {
        const Json& k = (*keys)[i];
        const std::string kp = Index(keysPath, i);
        ExpectObject(k, file, kp);
        OnlyMembers(k, {"time", "bones"}, file, kp);
        const float t = Number(k, "time", 0.0f, file, kp);
        if (t < 0.0f) Fail(file, Field(kp, "time"), "key times cannot be negative");
        if (i > 0 && t < lastTime) Fail(file, Field(kp, "time"), "key times must not decrease");
        lastTime = t;
        const Json* b = Member(k, "bones");
        if (!b) Fail(file, kp, "missing \"bones\"");
        const std::string bp = Field(kp, "bones");
        ExpectObject(*b, file, bp);
        for (auto it = b->begin(); it != b->end(); ++it) {
            const std::string& bone = it.key();
            const std::string vp = Field(bp, bone);
            if (bones && std::find(bones->begin(), bones->end(), bone) == bones->end())
                Fail(file, vp, "unknown bone \"" + bone + "\"");
            BoneTrack& tr = trackOf(bone);
            const Json& v = it.value();
            if (v.is_array()) {
                tr.rotationTimes.push_back(t);
                tr.rotations.push_back(Quaternion::Euler(Vec3(v, file, vp)));
                continue;
            }
            ExpectObject(v, file, vp);
            OnlyMembers(v, {"rotation", "position"}, file, vp);
            if (const Json* r = Member(v, "rotation")) {
                tr.rotationTimes.push_back(t);
                tr.rotations.push_back(Quaternion::Euler(Vec3(*r, file, Field(vp, "rotation"))));
            }
            if (const Json* p = Member(v, "position")) {
                tr.positionTimes.push_back(t);
                tr.positions.push_back(Vec3(*p, file, Field(vp, "position")));
            }
        }
    }
    clip->length = Number(j, "length", lastTime > 0.0f ? lastTime : 1.0f, file, path);
    if (clip->length <= 0.0f) Fail(file, Field(path, "length"), "a clip's length must be greater than 0");
    if (clip->length < lastTime) Fail(file, Field(path, "length"), "the clip is shorter than its last key");
    if (const Json* ev = Member(j, "events")) clip->events = ParseAnimationEvents(*ev, file, Field(path, "events"));
    return clip;
}

// ---------------------------------------------------------------------------------------------
// Delivery

bool DispatchAnimationEvent(GameObject* target, const AnimationEvent& e, std::unordered_set<std::string>& warned) {
    if (!target) return false;
    // Handlers may add, remove or destroy components: walk a snapshot of weak references.
    std::vector<Ref<Component>> snapshot;
    snapshot.reserve(target->components().size());
    for (Component* c : target->components()) snapshot.emplace_back(c);
    Ref<GameObject> self(target);
    bool taken = false;
    for (const Ref<Component>& ref : snapshot) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(c)) {
            receiver->OnAnimationEvent(e);
            taken = true;
        } else if (const MethodInfo* m = c->type().FindMethod(e.functionName)) {
            Json arg;
            if (m->arity == 1) {
                switch (m->argKind) {
                    case FieldKind::Float: arg = e.floatParameter; break;
                    case FieldKind::Int:
                    case FieldKind::Enum: arg = e.intParameter; break;
                    case FieldKind::Bool: arg = e.intParameter != 0; break;
                    case FieldKind::String: arg = e.stringParameter; break;
                    default: break;
                }
            }
            m->invoke(c, arg, nullptr);
            taken = true;
        }
        if (!self) return taken;
    }
    if (!taken && warned.insert(e.functionName).second)
        Log::Warning("Animation event '" + e.functionName + "' of '" + e.source + "' on " + target->name() +
                         " has no receiver (no enabled component takes it)",
                     target);
    return taken;
}

}  // namespace nw
