/*
 * Steps a layered state machine and turns its states into bone poses. Controller definitions stay
 * read-only here; the running side lives in params_ and layers_, which are index-aligned with the
 * controller's parameters and layers, so ResetStates must rebuild them whenever the controller
 * changes. EnsureBound then ties clip tracks to bones and sizes the pose buffers, which has to
 * happen before sampling. Evaluate drives the rest: Advance moves time and picks transitions,
 * SampleLayer fills each layer's output, the outputs are merged into pose_ and written, then IK
 * and event callbacks run on the finished pose.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/IK.h"
#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_ENUM(AnimatorUpdateMode, {{"Normal", AnimatorUpdateMode::Normal}, {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});

NW_REGISTER_COMPONENT(Animator, Component) {
    // Controller and rig go through their setters because a change must drop the binding and, for
    // the controller, restart the states; the plain fields below are simply read at the next step.
    t.Property("controller", &Animator::controller, &Animator::SetController);
    t.Property("rig", &Animator::rig, &Animator::SetRig);
    t.Field("speed", &Animator::speed);
    t.Field("updateMode", &Animator::updateMode);
    t.Field("fireEvents", &Animator::fireEvents);
    t.Field("keepStateOnDisable", &Animator::keepStateOnDisable);
    t.Method("SetTrigger", &Animator::SetTrigger);
    t.Method("ResetTrigger", &Animator::ResetTrigger);
    // Play is overloaded, so the cast picks the one-argument form for registration.
    t.Method("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::Play));
    t.Method("Rebind", &Animator::Rebind);
}

// ---------------------------------------------------------------------------------------------
// Setup

void Animator::SetController(const AssetRef<AnimatorController>& c) {
    // States are reset before binding, so that EnsureBound finds one LayerRuntime per layer of the
    // new controller. Before Awake the binding is put off, though layers and parameters already
    // exist and can be set.
    controller_ = c;
    bound_ = false;
    ResetStates();
    if (awake_) EnsureBound();
}

// Unlike SetController, this keeps the playing states and parameters: bindings and buffers alone
// are rebuilt, unless the layer count no longer matches.
void Animator::SetRig(const AssetRef<RigDefinition>& r) {
    rig_ = r;
    bound_ = false;
    if (awake_) EnsureBound();
}

void Animator::Awake() {
    awake_ = true;
    EnsureBound();
}

// The first enable skips the reset, so parameters or a Play issued before it survive. Later
// enables restart the states unless keepStateOnDisable is set.
void Animator::OnEnable() {
    if (wasEnabled_ && !keepStateOnDisable) ResetStates();
    wasEnabled_ = true;
    if (auto* sys = Engine::System<AnimationSystem>()) sys->Register(*this);
}

void Animator::OnDisable() {
    if (auto* sys = Engine::System<AnimationSystem>()) sys->Unregister(*this);
}

// bound_ is cleared first because EnsureBound returns at once while it is true. Besides the
// states, parameters and layer weights go back to their authored values.
void Animator::Rebind() {
    bound_ = false;
    EnsureBound();
    ResetStates();
}

// Rebuilds params_ and layers_ from the controller and drops events not yet delivered. Without a
// controller both end up empty. Bindings and pose buffers are not touched here; they belong to
// EnsureBound. IK goals and look-at settings also stay as they were.
void Animator::ResetStates() {
    params_.clear();
    layers_.resize(ctl() ? ctl()->layers.size() : 0);
    pending_.clear();
    if (!ctl()) return;
    // Pushed in the controller's order, so an index from FindParameter is valid in params_ too.
    for (const AnimatorParameter& p : ctl()->parameters) params_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    for (size_t i = 0; i < layers_.size(); ++i) {
        LayerRuntime& rt = layers_[i];
        const AnimatorLayerDef& def = ctl()->layers[i];
        // Previous equals normalized and fresh is true, so the first step can still fire events
        // lying exactly at time 0.
        rt.current = Slot{def.defaultState, 0, 0, true};
        rt.next = Slot{};
        rt.fading = rt.fromSnapshot = false;
        rt.fadeElapsed = rt.fadeDuration = 0;
        rt.weight = def.weight;
    }
}

// Does nothing once bound, so callers may call it freely; it also waits until there is a game
// object. Clearing bound_ is what requests a new binding.
void Animator::EnsureBound() {
    if (bound_ || !gameObject()) return;
    bound_ = true;
    // The animator's own rig wins over the controller's. With neither, def is null and Bind gets
    // no rig definition.
    const RigDefinition* def = rig_ ? rig_.get() : (ctl() && ctl()->rig ? ctl()->rig.get() : nullptr);
    bones_.Bind(gameObject(), def);
    // Catches layers that were never set up for this controller, since the loop below indexes
    // layers_ and the controller's layers with the same i.
    if (layers_.size() != (ctl() ? ctl()->layers.size() : 0)) ResetStates();
    for (size_t i = 0; i < layers_.size(); ++i) {
        const AnimatorLayerDef& ld = ctl()->layers[i];
        LayerRuntime& rt = layers_[i];
        // One entry per state, left empty for a state without a clip; SampleSlot returns before
        // reading such an entry.
        rt.bindings.assign(ld.states.size(), {});
        for (size_t s = 0; s < ld.states.size(); ++s)
            if (ld.states[s].clip) rt.bindings[s] = bones_.BindClip(*ld.states[s].clip);
    }
    // Clips may have added bones found by name: size the buffers once every binding is known.
    const size_t n = bones_.size();
    // Every buffer takes the size of the rest pose and every mask the bone count, because
    // SampleLayer copies between them without checking sizes.
    for (LayerRuntime& rt : layers_) {
        rt.output = bones_.rest();
        rt.snapshot = bones_.rest();
        rt.scratch = bones_.rest();
        rt.outputMask.assign(n, 0);
        rt.snapshotMask.assign(n, 0);
        rt.scratchMask.assign(n, 0);
    }
    pose_ = bones_.rest();
}

// ---------------------------------------------------------------------------------------------
// Warnings and lookups

void Animator::WarnOnce(const std::string& key, const std::string& text) const {
    // insert reports false for a key seen before, so each key logs once in this animator's
    // lifetime. The set is mutable so that const getters can warn as well.
    if (!warned_.insert(key).second) return;
    Log::Warning("Animator on " + (gameObject() ? gameObject()->name() : std::string("?")) + ": " + text, this);
}

// Turns a caller's layer number into a valid index, or -1 after a warning. Any negative number
// means the base layer, which is how the default of -1 in Play and CrossFade works.
int Animator::LayerIndex(int layer, const char* what) const {
    if (!ctl()) {
        // All calls share this key, so without a controller just the first ignored call is logged.
        WarnOnce("#nocontroller", std::string(what) + " ignored: no controller");
        return -1;
    }
    if (layer < 0) layer = 0;
    if (static_cast<size_t>(layer) >= ctl()->layers.size()) {
        WarnOnce(std::string("#layer") + std::to_string(layer),
                 std::string(what) + ": no layer " + std::to_string(layer) + " in " + ctl()->file);
        return -1;
    }
    return layer;
}

// The result indexes both the controller's parameters and params_. Setters skip their write on -1
// and getters return false or 0.
int Animator::Param(const std::string& name, AnimatorParameterType type, const char* what, bool orTrigger) const {
    if (!ctl()) {
        WarnOnce("#nocontroller", std::string(what) + " ignored: no controller");
        return -1;
    }
    const int i = ctl()->FindParameter(name);
    if (i < 0) {
        WarnOnce(name, std::string(what) + ": parameter '" + name + "' does not exist in " + ctl()->file);
        return -1;
    }
    const AnimatorParameterType actual = ctl()->parameters[static_cast<size_t>(i)].type;
    const bool ok = actual == type || (orTrigger && actual == AnimatorParameterType::Trigger);
    if (!ok) {
        // The suffix keeps this key apart from the unknown-name key, so the two mistakes are
        // reported separately for the same name.
        WarnOnce(name + "#type", std::string(what) + ": parameter '" + name + "' is a " + AnimatorParameterTypeName(actual) +
                                     ", not a " + AnimatorParameterTypeName(type));
        return -1;
    }
    return i;
}

// ---------------------------------------------------------------------------------------------
// Parameters

void Animator::SetBool(const std::string& name, bool value) {
    const int i = Param(name, AnimatorParameterType::Bool, "SetBool");
    if (i >= 0) params_[static_cast<size_t>(i)].b = value;
}
bool Animator::GetBool(const std::string& name) const {
    // orTrigger lets this getter read a trigger, whose state sits in the same b field as a bool's;
    // SetBool does not pass it and refuses triggers.
    const int i = Param(name, AnimatorParameterType::Bool, "GetBool", true);
    return i >= 0 && params_[static_cast<size_t>(i)].b;
}
void Animator::SetTrigger(const std::string& name) {
    const int i = Param(name, AnimatorParameterType::Trigger, "SetTrigger");
    // The flag stays up until a firing transition that tests it consumes it, ResetTrigger clears
    // it or the states are reset. Setting it twice before then counts once.
    if (i >= 0) params_[static_cast<size_t>(i)].b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    const int i = Param(name, AnimatorParameterType::Trigger, "ResetTrigger");
    if (i >= 0) params_[static_cast<size_t>(i)].b = false;
}
void Animator::SetFloat(const std::string& name, float value) {
    const int i = Param(name, AnimatorParameterType::Float, "SetFloat");
    if (i >= 0) params_[static_cast<size_t>(i)].f = value;
}
float Animator::GetFloat(const std::string& name) const {
    const int i = Param(name, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? params_[static_cast<size_t>(i)].f : 0.0f;
}
void Animator::SetInteger(const std::string& name, int value) {
    const int i = Param(name, AnimatorParameterType::Int, "SetInteger");
    if (i >= 0) params_[static_cast<size_t>(i)].i = value;
}
int Animator::GetInteger(const std::string& name) const {
    const int i = Param(name, AnimatorParameterType::Int, "GetInteger");
    return i >= 0 ? params_[static_cast<size_t>(i)].i : 0;
}
bool Animator::HasParameter(const std::string& name) const { return ctl() && ctl()->FindParameter(name) >= 0; }

// ---------------------------------------------------------------------------------------------
// States

void Animator::Play(const std::string& stateName) { Play(stateName, -1, -1.0f); }

// An unknown layer or state leaves the layer as it was. Playing the state that is already current
// restarts it.
void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    const int l = LayerIndex(layer, "Play");
    if (l < 0) return;
    const AnimatorLayerDef& def = ctl()->layers[static_cast<size_t>(l)];
    const int s = def.FindState(stateName);
    if (s < 0) {
        WarnOnce("#state" + std::to_string(l) + stateName,
                 "Play: no state '" + stateName + "' in layer " + std::to_string(l) + " (states: " + def.StateNames() + ")");
        return;
    }
    LayerRuntime& rt = layers_[static_cast<size_t>(l)];
    const float t = normalizedTime < 0.0f ? 0.0f : normalizedTime;
    // Both times start at t, so the next step covers events from t onward and none of those before
    // it. With t = 0.5, an event at 0.2 is not crossed on the way in.
    rt.current = Slot{s, t, t, true};
    // next keeps its old contents, which is fine because it is read while fading is true.
    rt.fading = rt.fromSnapshot = false;
}

void Animator::CrossFade(const std::string& stateName, float fixedDuration, int layer, float normalizedTimeOffset) {
    const int l = LayerIndex(layer, "CrossFade");
    if (l < 0) return;
    const AnimatorLayerDef& def = ctl()->layers[static_cast<size_t>(l)];
    const int s = def.FindState(stateName);
    if (s < 0) {
        WarnOnce("#state" + std::to_string(l) + stateName,
                 "CrossFade: no state '" + stateName + "' in layer " + std::to_string(l) + " (states: " + def.StateNames() + ")");
        return;
    }
    LayerRuntime& rt = layers_[static_cast<size_t>(l)];
    // Without this check, calling CrossFade with the same target every frame would restart the
    // fade each time and it would never finish.
    if (rt.fading && rt.next.state == s) return;
    // A layer holds one current and one next slot. A third state, or a second copy of the current
    // one, has no slot to play in, so the outgoing side is frozen into a snapshot instead.
    StartFade(l, s, fixedDuration, normalizedTimeOffset, rt.fading || rt.current.state == s);
}

// Begins a fade on a layer, or jumps when seconds is zero or less. That early return also means
// fadeDuration is above zero whenever fading is true, which the divisions by it rely on.
void Animator::StartFade(int layer, int state, float seconds, float offset, bool freeze) {
    LayerRuntime& rt = layers_[static_cast<size_t>(layer)];
    if (seconds <= 0.0f) {
        rt.current = Slot{state, offset, offset, true};
        rt.fading = rt.fromSnapshot = false;
        return;
    }
    if (freeze) {
        // Fade out of the pose as it stands (mid-fade, or the state that restarts).
        rt.snapshot = rt.output;
        // The output is the layer's last sampled pose, and its mask goes along so the blend knows
        // which bones it animated. Example: at 40% of a fade from A to B, a CrossFade to C stores
        // the 40% mix, makes B current and C next, and fades from the mix to C.
        rt.snapshotMask = rt.outputMask;
        // The interrupted target becomes the current state for queries. Advance does not move it
        // while the snapshot is in use.
        if (rt.fading) rt.current = rt.next;
        rt.fromSnapshot = true;
    } else {
        rt.fromSnapshot = false;
    }
    rt.next = Slot{state, offset, offset, true};
    rt.fading = true;
    rt.fadeElapsed = 0;
    rt.fadeDuration = seconds;
}

// A silent query: it does not warn, and a negative layer gives false rather than meaning the base
// layer.
bool Animator::HasState(int layer, const std::string& stateName) const {
    if (!ctl() || layer < 0 || static_cast<size_t>(layer) >= ctl()->layers.size()) return false;
    return ctl()->layers[static_cast<size_t>(layer)].FindState(stateName) >= 0;
}

bool Animator::HasState(int layer, int stateHash) const {
    if (!ctl() || layer < 0 || static_cast<size_t>(layer) >= ctl()->layers.size()) return false;
    return ctl()->layers[static_cast<size_t>(layer)].FindStateHash(stateHash) >= 0;
}

// A slot with no valid state gives a default info, whose empty name makes IsName false for every
// name.
AnimatorStateInfo Animator::InfoOf(const AnimatorLayerDef& layer, const Slot& slot) const {
    AnimatorStateInfo info;
    if (slot.state < 0 || static_cast<size_t>(slot.state) >= layer.states.size()) return info;
    const AnimatorStateDef& s = layer.states[static_cast<size_t>(slot.state)];
    info.name = s.name;
    info.nameHash = s.nameHash;
    info.fullPathHash = s.fullPathHash;
    info.normalizedTime = slot.normalized;
    info.length = s.length();
    info.speed = s.speed;
    info.loop = s.loop;
    return info;
}

// During a fade this is the state being left, not the target. After an interrupted fade it is the
// state that fade was heading for.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (!ctl() || layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return {};
    return InfoOf(ctl()->layers[static_cast<size_t>(layer)], layers_[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (!ctl() || layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return {};
    const LayerRuntime& rt = layers_[static_cast<size_t>(layer)];
    return rt.fading ? InfoOf(ctl()->layers[static_cast<size_t>(layer)], rt.next) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && static_cast<size_t>(layer) < layers_.size() && layers_[static_cast<size_t>(layer)].fading;
}

float Animator::GetTransitionWeight(int layer) const {
    if (!IsInTransition(layer)) return 0.0f;
    const LayerRuntime& rt = layers_[static_cast<size_t>(layer)];
    // fadeDuration is above zero here, since StartFade sets fading just for positive durations.
    return Mathf::Clamp01(rt.fadeElapsed / rt.fadeDuration);
}

int Animator::layerCount() const { return ctl() ? static_cast<int>(ctl()->layers.size()) : 0; }

std::string Animator::GetLayerName(int layer) const {
    if (!ctl() || layer < 0 || layer >= layerCount()) return {};
    return ctl()->layers[static_cast<size_t>(layer)].name;
}

// Gives -1 for an unknown name. Play and CrossFade read a negative layer as the base layer, so
// check the result before passing it on.
int Animator::GetLayerIndex(const std::string& layerName) const {
    for (int i = 0; i < layerCount(); ++i)
        if (ctl()->layers[static_cast<size_t>(i)].name == layerName) return i;
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return 0.0f;
    return layers_[static_cast<size_t>(layer)].weight;
}

// The weight lasts until the states are reset, which restores the authored one.
void Animator::SetLayerWeight(int layer, float weight) {
    // The base layer always counts fully.
    if (layer <= 0 || static_cast<size_t>(layer) >= layers_.size()) return;
    layers_[static_cast<size_t>(layer)].weight = Mathf::Clamp01(weight);
}

// ---------------------------------------------------------------------------------------------
// IK goals and bones

void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 position) {
    // Setting a position has no visible effect until its weight is above 0, and weights start at
    // 0. positionSet is never cleared, so from then on the weight alone turns the goal on and off.
    Goal& g = goals_[static_cast<size_t>(goal)];
    g.position = position;
    g.positionSet = true;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    goals_[static_cast<size_t>(goal)].positionWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion rotation) {
    Goal& g = goals_[static_cast<size_t>(goal)];
    g.rotation = rotation;
    g.rotationSet = true;
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    goals_[static_cast<size_t>(goal)].rotationWeight = Mathf::Clamp01(weight);
}
// Until a goal is set this reports where the limb's end bone is now, in world space, or zero when
// the rig has no such bone.
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const {
    const Goal& g = goals_[static_cast<size_t>(goal)];
    if (g.positionSet) return g.position;
    Transform* end = bones_.HumanBone(ChainOf(goal).end);
    return end ? end->position() : Vector3::zero();
}
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return goals_[static_cast<size_t>(goal)].positionWeight; }
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const {
    const Goal& g = goals_[static_cast<size_t>(goal)];
    if (g.rotationSet) return g.rotation;
    Transform* end = bones_.HumanBone(ChainOf(goal).end);
    return end ? end->rotation() : Quaternion::identity();
}
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const { return goals_[static_cast<size_t>(goal)].rotationWeight; }

void Animator::SetLookAtPosition(Vector3 position) {
    lookAtPosition_ = position;
    lookAtSet_ = true;
}
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float /*eyesWeight*/, float clampWeight) {
    lookAtWeight_ = Mathf::Clamp01(weight);
    lookAtBody_ = Mathf::Clamp01(bodyWeight);
    lookAtHead_ = Mathf::Clamp01(headWeight);
    lookAtClamp_ = Mathf::Clamp01(clampWeight);
}

// One mapped human bone is enough. Unlike GetBoneTransform, this does not bind first.
bool Animator::isHuman() const {
    for (int b = 0; b < static_cast<int>(HumanBodyBones::LastBone); ++b)
        if (bones_.HumanIndex(static_cast<HumanBodyBones>(b)) >= 0) return true;
    return false;
}

// Binds on demand, so it can be asked before Awake as long as there is a game object.
Transform* Animator::GetBoneTransform(HumanBodyBones bone) {
    EnsureBound();
    return bones_.HumanBone(bone);
}

// A linear search by exact name that includes bones added while binding clips; keep the result
// rather than searching every frame.
Transform* Animator::FindBone(std::string_view boneName) {
    EnsureBound();
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_.BoneName(static_cast<int>(i)) == boneName) return bones_.Bone(static_cast<int>(i));
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Evaluation

bool Animator::ConditionsHold(const AnimatorTransitionDef& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const ParamValue& v = params_[static_cast<size_t>(c.parameter)];
        const AnimatorParameterType type = ctl()->parameters[static_cast<size_t>(c.parameter)].type;
        // Ints are widened to float so Greater and Less can share one comparison with the float
        // threshold.
        const float value = type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v.b; break;
            case AnimatorConditionMode::IfNot: ok = !v.b; break;
            case AnimatorConditionMode::Greater: ok = value > c.threshold; break;
            case AnimatorConditionMode::Less: ok = value < c.threshold; break;
            // Equality works on whole numbers: the threshold is rounded to the nearest integer, so
            // 2.9 matches 3.
            case AnimatorConditionMode::Equals: ok = v.i == static_cast<int>(std::lround(c.threshold)); break;
            case AnimatorConditionMode::NotEqual: ok = v.i != static_cast<int>(std::lround(c.threshold)); break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorTransitionDef& t, const AnimatorStateDef& s, const Slot& slot) const {
    // A looping state offers an exit below 1 once per loop, as it passes the point.
    if (s.loop && t.exitTime < 1.0f)
        return std::floor(slot.normalized - t.exitTime) > std::floor(slot.previous - t.exitTime);
    return slot.normalized >= t.exitTime;
}

// Clears just the triggers this transition tested; others stay set for later steps. Parameters are
// shared by all layers, and layers advance in index order, so a trigger consumed by layer 0 is
// already gone when layer 1 looks.
void Animator::ConsumeTriggers(const AnimatorTransitionDef& t) {
    for (const AnimatorCondition& c : t.conditions)
        if (ctl()->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            params_[static_cast<size_t>(c.parameter)].b = false;
}

void Animator::TryTransitions(int layerIndex) {
    const AnimatorLayerDef& def = ctl()->layers[static_cast<size_t>(layerIndex)];
    LayerRuntime& rt = layers_[static_cast<size_t>(layerIndex)];
    const int cur = rt.current.state;
    if (cur < 0) return;
    const AnimatorStateDef& s = def.states[static_cast<size_t>(cur)];
    auto fire = [&](const AnimatorTransitionDef& t) {
        ConsumeTriggers(t);
        // A non-fixed duration is a fraction of the source state's playing time: 0.25 of a 2
        // second state at speed 2 gives 0.25 seconds. The lower bound keeps a state with speed 0
        // from dividing by zero.
        const float seconds = t.fixedDuration ? t.duration
                                              : t.duration * s.length() / Mathf::Max(1e-4f, Mathf::Abs(s.speed));
        // Going back to the same state needs the frozen pose, because its slot is about to
        // restart.
        StartFade(layerIndex, t.to, seconds, t.offset, t.to == cur);
    };
    for (const AnimatorTransitionDef& t : def.anyState) {
        // Without this, an Any State transition whose conditions stay true would keep restarting
        // its own target.
        if (t.to == cur && !t.canTransitionToSelf) continue;
        if (ConditionsHold(t) && (!t.hasExitTime || ExitTimeReached(t, s, rt.current))) return fire(t);
    }
    for (const AnimatorTransitionDef& t : def.fromState[static_cast<size_t>(cur)])
        if (ConditionsHold(t) && (!t.hasExitTime || ExitTimeReached(t, s, rt.current))) return fire(t);
}

// Moves one slot and queues the events between its old and new time. For example, dt 0.1 at speed
// 1 in a 2 second state adds 0.05. A time parameter replaces the clock entirely, so dt and the
// state's speed do not matter then.
void Animator::AdvanceSlot(const AnimatorLayerDef& def, int layerIndex, Slot& slot, float dt) {
    if (slot.state < 0) return;
    const AnimatorStateDef& s = def.states[static_cast<size_t>(slot.state)];
    slot.previous = slot.normalized;
    if (s.timeParameter >= 0)
        slot.normalized = params_[static_cast<size_t>(s.timeParameter)].f;
    else
        slot.normalized += dt * s.speed / s.length();
    // With fireEvents off, time still moves on, so events passed meanwhile are dropped rather than
    // delivered later.
    if (fireEvents && !s.events.empty()) {
        ForEventsCrossed(s.events, slot.previous, slot.normalized, s.loop, slot.fresh, [&](const AnimationEvent& e) {
            // Queued rather than raised here: handlers are game code and must not run while layers
            // are half advanced. The copy records which state and layer it came from.
            pending_.push_back(e);
            pending_.back().source = s.name;
            pending_.back().layer = layerIndex;
        });
    }
    slot.fresh = false;
}

// Runs once per layer and step. The outgoing state keeps playing during a normal fade but stands
// still when a snapshot replaced it, and its events stop with it.
void Animator::Advance(int layerIndex, float dt) {
    const AnimatorLayerDef& def = ctl()->layers[static_cast<size_t>(layerIndex)];
    LayerRuntime& rt = layers_[static_cast<size_t>(layerIndex)];
    if (rt.current.state < 0) return;
    if (!rt.fading || !rt.fromSnapshot) AdvanceSlot(def, layerIndex, rt.current, dt);
    if (rt.fading) {
        AdvanceSlot(def, layerIndex, rt.next, dt);
        // The absolute value lets fades finish when speed is negative. dt already includes the
        // animator's speed, so speed 2 halves a fade's real time and speed 0 holds it.
        rt.fadeElapsed += Mathf::Abs(dt);
        if (rt.fadeElapsed >= rt.fadeDuration) {
            rt.current = rt.next;
            rt.fading = rt.fromSnapshot = false;
        }
    }
    // Tested after the fade may have settled, so the state just arrived in can be left in the same
    // step. A fade started here has elapsed 0, so this pass still shows the outgoing pose.
    if (!rt.fading) TryTransitions(layerIndex);
}

// Without a state or a clip nothing is written, which leaves the rest pose and the empty mask the
// caller prepared.
void Animator::SampleSlot(const AnimatorLayerDef& def, LayerRuntime& rt, const Slot& slot, BoneLocal* out,
                          uint8_t* mask) const {
    if (slot.state < 0) return;
    const AnimatorStateDef& s = def.states[static_cast<size_t>(slot.state)];
    if (!s.clip) return;
    s.clip->Sample(s.clip->SecondsAt(slot.normalized, s.loop), rt.bindings[static_cast<size_t>(slot.state)], out, mask);
}

// Builds the layer's pose in output and marks the animated bones in outputMask. The outgoing side
// goes straight into output, the incoming one into scratch, and a fade blends scratch into output.
void Animator::SampleLayer(int layerIndex) {
    const AnimatorLayerDef& def = ctl()->layers[static_cast<size_t>(layerIndex)];
    LayerRuntime& rt = layers_[static_cast<size_t>(layerIndex)];
    const std::vector<BoneLocal>& rest = bones_.rest();
    const size_t n = rest.size();
    if (rt.fading && rt.fromSnapshot) {
        std::copy(rt.snapshot.begin(), rt.snapshot.end(), rt.output.begin());
        std::copy(rt.snapshotMask.begin(), rt.snapshotMask.end(), rt.outputMask.begin());
    } else {
        // Starting from the rest pose gives defined values to bones the clip has no track for.
        std::copy(rest.begin(), rest.end(), rt.output.begin());
        std::fill(rt.outputMask.begin(), rt.outputMask.end(), 0);
        SampleSlot(def, rt, rt.current, rt.output.data(), rt.outputMask.data());
    }
    if (!rt.fading) return;
    std::copy(rest.begin(), rest.end(), rt.scratch.begin());
    std::fill(rt.scratchMask.begin(), rt.scratchMask.end(), 0);
    SampleSlot(def, rt, rt.next, rt.scratch.data(), rt.scratchMask.data());
    const float w = Mathf::Clamp01(rt.fadeElapsed / rt.fadeDuration);
    for (size_t b = 0; b < n; ++b) {
        // If neither side animates the bone, it is left unmarked so lower layers show through. If
        // one side does, it blends with the rest pose, or with the snapshot's value, on the other
        // side.
        if (!rt.outputMask[b] && !rt.scratchMask[b]) continue;
        rt.output[b].position = Vector3::LerpUnclamped(rt.output[b].position, rt.scratch[b].position, w);
        rt.output[b].rotation = Quaternion::SlerpUnclamped(rt.output[b].rotation, rt.scratch[b].rotation, w);
        rt.outputMask[b] = 1;
    }
}

// Reads and corrects the bones as they stand, so the blended pose and the goals from OnAnimatorIK
// must be in place first.
void Animator::SolveIK() {
    GameObject* root = gameObject();
    // The head and chest first: the arms hang from the chest.
    if (lookAtSet_ && lookAtWeight_ > 0.0f) {
        // Clamp 0.5 allows up to 90 degrees. Spine and chest each get half the body weight and
        // half the limit, so their turns add up along the spine.
        const float maxDegrees = (1.0f - lookAtClamp_) * 180.0f;
        if (lookAtBody_ > 0.0f)
            for (HumanBodyBones b : {HumanBodyBones::Spine, HumanBodyBones::Chest})
                if (Transform* t = bones_.HumanBone(b)) TurnToward(*t, lookAtPosition_, lookAtWeight_ * lookAtBody_ * 0.5f, maxDegrees * 0.5f);
        if (Transform* head = bones_.HumanBone(HumanBodyBones::Head))
            TurnToward(*head, lookAtPosition_, lookAtWeight_ * lookAtHead_, maxDegrees);
    }
    for (int g = 0; g < kIKGoalCount; ++g) {
        const Goal& goal = goals_[static_cast<size_t>(g)];
        const bool movePosition = goal.positionSet && goal.positionWeight > 0.0f;
        const bool turn = goal.rotationSet && goal.rotationWeight > 0.0f;
        // Weight alone is not enough: a goal that was never given a value is skipped, leaving the
        // limb to the animation.
        if (!movePosition && !turn) continue;
        const IKChain chain = ChainOf(static_cast<AvatarIKGoal>(g));
        Transform* upper = bones_.HumanBone(chain.upper);
        Transform* middle = bones_.HumanBone(chain.middle);
        Transform* end = bones_.HumanBone(chain.end);
        // The whole chain is needed, even for a goal that sets just the rotation.
        if (!upper || !middle || !end) continue;
        if (movePosition) {
            // The weight moves the target, not the solved result: at 0.5 the limb reaches for the
            // point halfway between its animated end and the goal.
            const Vector3 target = Vector3::Lerp(end->position(), goal.position, goal.positionWeight);
            const Vector3 pole = root->transform()->TransformDirection(bones_.Pole(static_cast<AvatarIKGoal>(g)));
            SolveTwoBoneIK(*upper, *middle, *end, target, pole);
        }
        // Done after the limb is solved, since turning the upper bones carries the end bone along
        // and would spoil a rotation set earlier.
        if (turn) end->SetRotation(Quaternion::Slerp(end->rotation(), goal.rotation, goal.rotationWeight));
    }
}

// All layers advance before any is sampled, and the pose is written before any game code is
// called, so callbacks see this step's bones. Does nothing without a controller or game object.
void Animator::Evaluate(float deltaTime) {
    if (!ctl() || !gameObject()) return;
    EnsureBound();
    // Callbacks below may destroy this animator. self is tested after them, and no member may be
    // touched once it is null.
    Ref<Animator> self(this);
    const float dt = deltaTime * speed;
    const int nLayers = static_cast<int>(layers_.size());
    for (int i = 0; i < nLayers; ++i) Advance(i, dt);
    for (int i = 0; i < nLayers; ++i) SampleLayer(i);

    if (nLayers > 0) {
        // The base layer is copied whole, unanimated bones included, so pose_ is fully defined
        // before the upper layers blend over their masked bones. At weight 0.3, such a bone goes
        // 30% of the way to the upper layer's value.
        std::copy(layers_[0].output.begin(), layers_[0].output.end(), pose_.begin());
        for (int i = 1; i < nLayers; ++i) {
            const LayerRuntime& rt = layers_[static_cast<size_t>(i)];
            if (rt.weight <= 0.0f) continue;
            for (size_t b = 0; b < pose_.size(); ++b) {
                if (!rt.outputMask[b]) continue;
                pose_[b].position = Vector3::LerpUnclamped(pose_[b].position, rt.output[b].position, rt.weight);
                pose_[b].rotation = Quaternion::SlerpUnclamped(pose_[b].rotation, rt.output[b].rotation, rt.weight);
            }
        }
        bones_.Write(pose_.data());
    }

    // IK pass: the components of this object that want it set their goals, then the limbs are solved.
    bool ikPass = false;
    for (int i = 0; i < nLayers; ++i) {
        if (!ctl()->layers[static_cast<size_t>(i)].ikPass) continue;
        ikPass = true;
        // Gathered before calling anything, because a listener may add or remove components and
        // disturb the list being walked. Each one is checked again just before its call.
        std::vector<Ref<Component>> listeners;
        for (Component* c : gameObject()->components())
            if (c != this && (c->type().hooks & HookAnimatorIK)) listeners.emplace_back(c);
        for (const Ref<Component>& ref : listeners) {
            Component* c = ref.get();
            if (!c || !c->started() || !c->isActiveAndEnabled()) continue;
            c->OnAnimatorIK(i);
            // The controller may have been taken away by the listener, and the loop reads it
            // again.
            if (!self || !ctl()) return;
        }
    }
    // Solved once after all IK layers have called their listeners, so a later layer's goals
    // replace earlier ones instead of being applied on top.
    if (ikPass) SolveIK();

    if (!pending_.empty()) {
        std::vector<AnimationEvent> events;
        // Swapped out so that handlers may call Rebind or SetController, which clear pending_,
        // without breaking this loop.
        events.swap(pending_);
        // Dispatch works on a local copy, so it does not write into this animator if a receiver
        // destroys it. The copy is moved back when the animator is still there at the end.
        std::unordered_set<std::string> warned = eventWarned_;
        for (const AnimationEvent& e : events) {
            onAnimationEvent.Invoke(e);
            if (!self) return;
            GameObject* go = gameObject();
            DispatchAnimationEvent(go, e, warned);
            if (!self) return;
        }
        eventWarned_ = std::move(warned);
    }
}

}  // namespace nw
