/*
 * Turns a controller JSON document into the in-memory state machine, checking it fully on the way
 * so that later code can work with plain indices. Parse goes in dependency order: the rig first,
 * then parameters, then for each layer its states, default state and transitions, because each
 * step looks up names the earlier ones stored. A bad member goes to Fail with the file and the
 * JSON path, which ends the parse. The asset loader and the scene codec at the end are the two
 * ways in from the rest of the engine.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>

#include "engine/anim/AnimJson.h"
#include "engine/base/Log.h"
#include "engine/io/Paths.h"

namespace nw {

using namespace animjson;

// XORs each byte in before multiplying, with unsigned arithmetic so that overflow wraps modulo
// 2^32. The final cast keeps the same 32 bits, so a hash can be negative: "a" gives 0xE40C292C,
// which is -468965076 as an int. Case matters, since the bytes are hashed as they are.
int AnimatorStringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char ch : name) {
        // The cast stops a signed char of 0x80 or above from being sign-extended, which would flip
        // the upper 24 bits and make the hash depend on the platform's char type.
        h ^= static_cast<uint8_t>(ch);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

const char* AnimatorParameterTypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

int AnimatorLayerDef::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// One pass tests both hashes of each state, so the earliest state that matches either one wins. A
// miss gives -1, which must be checked before indexing.
int AnimatorLayerDef::FindStateHash(int hash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
    return -1;
}

// Builds a list such as "Idle, Walk" for error messages; the separator is skipped while the output
// is still empty.
std::string AnimatorLayerDef::StateNames() const {
    std::string out;
    for (const AnimatorStateDef& s : states) out += (out.empty() ? "" : ", ") + s.name;
    return out;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// The type string decides both the enum value and which default field is filled; the other default
// fields keep their initial values. The default is therefore read only after the type is known,
// and with the reader for that type. A missing default means 0 or false.
AnimatorParameter ParseParameter(const Json& j, const std::string& file, const std::string& p) {
    ExpectObject(j, file, p);
    OnlyMembers(j, {"name", "type", "default"}, file, p);
    AnimatorParameter prm;
    prm.name = RequiredString(j, "name", file, p);
    const std::string type = RequiredString(j, "type", file, p);
    if (type == "float") {
        prm.type = AnimatorParameterType::Float;
        prm.defaultFloat = Number(j, "default", 0.0f, file, p);
    } else if (type == "int") {
        prm.type = AnimatorParameterType::Int;
        prm.defaultInt = Integer(j, "default", 0, file, p);
    } else if (type == "bool") {
        prm.type = AnimatorParameterType::Bool;
        prm.defaultBool = Boolean(j, "default", false, file, p);
    } else if (type == "trigger") {
        prm.type = AnimatorParameterType::Trigger;
        if (Member(j, "default")) Fail(file, Field(p, "default"), "a trigger has no default");
    } else {
        Fail(file, Field(p, "type"), "unknown parameter type \"" + type + "\" (expected float, int, bool or trigger)");
    }
    return prm;
}

// Accepts three forms of clip. An object is parsed in place and named after its state, with the
// rig's bone names passed along if there is a rig. A string with '#' or '/' is loaded as an asset.
// Any other string is looked up among the rig's clips. The result is never null, as each failed
// lookup ends in Fail.
std::shared_ptr<AnimationClip> ResolveClip(const Json& c, const AnimatorController& ctl, const std::string& stateName,
                                           const std::string& file, const std::string& p) {
    if (c.is_object()) return ParseClip(c, stateName, file, p, ctl.rig ? &ctl.rig->boneNames : nullptr);
    // The type test must come first, because get<std::string>() throws the JSON library's own
    // error on a non-string, without the file and path given here.
    if (!c.is_string() || c.get<std::string>().empty()) Fail(file, p, "expected a clip name, a clip path or a clip object");
    const std::string name = c.get<std::string>();
    // "Idle" is a rig clip, while "content/anim/humanoid.rig.json#Walk" is an asset path. A rig
    // clip whose own name contains either character can't be reached by its bare name.
    const bool isPath = name.find('#') != std::string::npos || name.find('/') != std::string::npos;
    if (isPath) {
        std::string error;
        auto clip = Assets::Load<AnimationClip>(name, &error);
        if (!clip) Fail(file, p, error);
        return clip;
    }
    if (!ctl.rig) Fail(file, p, "clip \"" + name + "\" is named by itself but the controller has no \"rig\" to take it from");
    auto clip = ctl.rig->FindClip(name);
    if (!clip) Fail(file, p, "unknown clip \"" + name + "\" in " + ctl.rig->path() + " (clips: " + ctl.rig->ClipNames() + ")");
    return clip;
}

// Needs the controller's rig and parameters to be filled already, since the clip and the time
// parameter are resolved here. The layer name is needed for the full path hash.
AnimatorStateDef ParseState(const Json& j, const AnimatorController& ctl, const std::string& layerName,
                            const std::string& file, const std::string& p) {
    ExpectObject(j, file, p);
    OnlyMembers(j, {"name", "clip", "speed", "loop", "timeParameter", "events"}, file, p);
    AnimatorStateDef s;
    s.name = RequiredString(j, "name", file, p);
    // Transitions use this name as the "from" value that means every state, so a real state called
    // this could never be told apart from it.
    if (s.name == "Any State") Fail(file, Field(p, "name"), "\"Any State\" is reserved");
    s.nameHash = AnimatorStringToHash(s.name);
    // State "Walk" in layer "Base Layer" is hashed as "Base Layer.Walk", so states that share a
    // name across layers can still be addressed separately.
    s.fullPathHash = AnimatorStringToHash(layerName + "." + s.name);
    if (const Json* c = Member(j, "clip")) s.clip = ResolveClip(*c, ctl, s.name, file, Field(p, "clip"));
    s.speed = Number(j, "speed", 1.0f, file, p);
    // Falls back to the clip's own loop flag, so a state only has to state the exceptions. It has
    // to follow the clip lookup for that reason.
    s.loop = Boolean(j, "loop", s.clip ? s.clip->loop : false, file, p);
    const std::string tp = String(j, "timeParameter", "", file, p);
    if (!tp.empty()) {
        s.timeParameter = ctl.FindParameter(tp);
        if (s.timeParameter < 0) Fail(file, Field(p, "timeParameter"), "unknown parameter \"" + tp + "\"");
        // The index was checked just above, so the cast to size_t can't turn -1 into a huge
        // subscript.
        if (ctl.parameters[static_cast<size_t>(s.timeParameter)].type != AnimatorParameterType::Float)
            Fail(file, Field(p, "timeParameter"), "parameter \"" + tp + "\" must be a float");
    }
    // Copies the clip's events, because the clip may be shared with other states and must not
    // receive this state's additions.
    if (s.clip) s.events = s.clip->events;
    if (const Json* ev = Member(j, "events")) {
        auto own = ParseAnimationEvents(*ev, file, Field(p, "events"));
        s.events.insert(s.events.end(), own.begin(), own.end());
        // A stable sort keeps the clip's events ahead of the state's own at equal times. Clip
        // events at 0.2 and 0.6 with own events at 0.4 and 0.6 give 0.2, 0.4, 0.6 (clip), 0.6
        // (own).
        std::stable_sort(s.events.begin(), s.events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return s;
}

// Resolves the parameter to an index first, because its type decides which modes are legal.
// Checking the pairing at load time means a stored condition never compares, say, a trigger
// against a threshold.
AnimatorCondition ParseCondition(const Json& j, const AnimatorController& ctl, const std::string& file, const std::string& p) {
    ExpectObject(j, file, p);
    OnlyMembers(j, {"parameter", "mode", "threshold"}, file, p);
    AnimatorCondition c;
    const std::string name = RequiredString(j, "parameter", file, p);
    c.parameter = ctl.FindParameter(name);
    if (c.parameter < 0) Fail(file, Field(p, "parameter"), "unknown parameter \"" + name + "\"");
    const AnimatorParameterType type = ctl.parameters[static_cast<size_t>(c.parameter)].type;
    const std::string mode = RequiredString(j, "mode", file, p);
    c.threshold = Number(j, "threshold", 0.0f, file, p);
    // Shared check for each mode branch; its message names the mode, the type it needs and the
    // type the parameter really has.
    auto need = [&](bool ok, const char* what) {
        if (!ok)
            Fail(file, Field(p, "mode"), "mode \"" + mode + "\" needs " + what + " parameter; \"" + name + "\" is a " +
                                             AnimatorParameterTypeName(type));
    };
    using T = AnimatorParameterType;
    if (mode == "true") {
        need(type == T::Bool || type == T::Trigger, "a bool or trigger");
        c.mode = AnimatorConditionMode::If;
    } else if (mode == "trigger") {
        need(type == T::Trigger, "a trigger");
        // Stored exactly like "true". The separate word only adds the stricter demand that the
        // parameter be a trigger, and that distinction is gone after loading.
        c.mode = AnimatorConditionMode::If;
    } else if (mode == "false") {
        need(type == T::Bool, "a bool");
        c.mode = AnimatorConditionMode::IfNot;
    } else if (mode == "greater" || mode == "less") {
        need(type == T::Float || type == T::Int, "a float or int");
        c.mode = mode == "greater" ? AnimatorConditionMode::Greater : AnimatorConditionMode::Less;
    } else if (mode == "equals" || mode == "notEquals") {
        // Equality is limited to ints, although the threshold itself is held as a float for all
        // modes.
        need(type == T::Int, "an int");
        c.mode = mode == "equals" ? AnimatorConditionMode::Equals : AnimatorConditionMode::NotEqual;
    } else {
        Fail(file, Field(p, "mode"),
             "unknown mode \"" + mode + "\" (expected true, false, trigger, greater, less, equals or notEquals)");
    }
    return c;
}

// Wraps FindState for names that must exist: a miss fails with the list of states, so callers can
// use the result as an index unchecked.
int StateByName(const AnimatorLayerDef& layer, const std::string& name, const std::string& file, const std::string& p) {
    const int i = layer.FindState(name);
    if (i < 0) Fail(file, p, "unknown state \"" + name + "\" (states: " + layer.StateNames() + ")");
    return i;
}

// Both ends become indices into layer.states, so the layer's whole state list must be parsed
// first. This also lets a transition lead to a state that is written later in the file.
AnimatorTransitionDef ParseTransition(const Json& j, const AnimatorController& ctl, const AnimatorLayerDef& layer,
                                      const std::string& file, const std::string& p) {
    ExpectObject(j, file, p);
    OnlyMembers(j, {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "fixedDuration", "offset",
                    "canTransitionToSelf"},
                file, p);
    AnimatorTransitionDef t;
    const std::string from = RequiredString(j, "from", file, p);
    // -1 marks a transition open to every state, and Parse sorts on it. The "to" end has no such
    // case: "Any State" there fails as an unknown state.
    t.from = from == "Any State" ? -1 : StateByName(layer, from, file, Field(p, "from"));
    t.to = StateByName(layer, RequiredString(j, "to", file, p), file, Field(p, "to"));
    if (const Json* conds = Member(j, "conditions")) {
        ExpectArray(*conds, file, Field(p, "conditions"));
        for (size_t i = 0; i < conds->size(); ++i)
            t.conditions.push_back(ParseCondition((*conds)[i], ctl, file, Index(Field(p, "conditions"), i)));
    }
    t.hasExitTime = Boolean(j, "hasExitTime", false, file, p);
    t.exitTime = Number(j, "exitTime", 1.0f, file, p);
    // There is no upper limit here: values above 1 are accepted, such as 2.5 for two and a half
    // passes through the source state.
    if (t.exitTime < 0.0f) Fail(file, Field(p, "exitTime"), "an exit time cannot be negative");
    t.duration = Number(j, "duration", 0.25f, file, p);
    if (t.duration < 0.0f) Fail(file, Field(p, "duration"), "a duration cannot be negative");
    t.fixedDuration = Boolean(j, "fixedDuration", true, file, p);
    t.offset = Number(j, "offset", 0.0f, file, p);
    t.canTransitionToSelf = Boolean(j, "canTransitionToSelf", false, file, p);
    // Runs after both members are read, since either one alone is enough to hold the transition
    // back.
    if (t.conditions.empty() && !t.hasExitTime)
        Fail(file, p, "a transition needs conditions or an exit time (it would fire every frame)");
    return t;
}

}  // namespace

// Everything is built in a local object that is returned only when complete, so a failure part-way
// leaves no half-filled controller for a caller to see.
std::shared_ptr<AnimatorController> AnimatorController::Parse(const Json& j, const std::string& file) {
    ExpectObject(j, file, "");
    OnlyMembers(j, {"rig", "parameters", "layers"}, file, "");
    auto ctl = std::make_shared<AnimatorController>();
    ctl->file = file;
    const std::string rigPath = String(j, "rig", "", file, "");
    if (!rigPath.empty()) {
        std::string error;
        ctl->rig = Assets::Load<RigDefinition>(rigPath, &error);
        if (!ctl->rig) Fail(file, "rig", error);
    }
    if (const Json* prms = Member(j, "parameters")) {
        ExpectArray(*prms, file, "parameters");
        for (size_t i = 0; i < prms->size(); ++i) {
            const std::string p = Index("parameters", i);
            AnimatorParameter prm = ParseParameter((*prms)[i], file, p);
            // Checked before the push, so the new parameter can't match itself. Names must be
            // unique because FindParameter returns only the first match.
            if (ctl->FindParameter(prm.name) >= 0) Fail(file, Field(p, "name"), "parameter \"" + prm.name + "\" is declared twice");
            ctl->parameters.push_back(std::move(prm));
        }
    }
    const Json* layers = Member(j, "layers");
    if (!layers) Fail(file, "", "missing \"layers\"");
    ExpectArray(*layers, file, "layers");
    if (layers->empty()) Fail(file, "layers", "a controller needs at least one layer");
    for (size_t li = 0; li < layers->size(); ++li) {
        const Json& lj = (*layers)[li];
        const std::string lp = Index("layers", li);
        ExpectObject(lj, file, lp);
        OnlyMembers(lj, {"name", "defaultState", "weight", "ikPass", "states", "transitions"}, file, lp);
        AnimatorLayerDef layer;
        layer.name = String(lj, "name", li == 0 ? "Base Layer" : "Layer " + std::to_string(li), file, lp);
        // The first layer has full weight whatever the file says; its "weight" is not even read.
        // On later layers the value is clamped, so 1.5 becomes 1.
        layer.weight = li == 0 ? 1.0f : Mathf::Clamp01(Number(lj, "weight", 1.0f, file, lp));
        layer.ikPass = Boolean(lj, "ikPass", false, file, lp);
        if (const Json* states = Member(lj, "states")) {
            ExpectArray(*states, file, Field(lp, "states"));
            for (size_t si = 0; si < states->size(); ++si) {
                const std::string sp = Index(Field(lp, "states"), si);
                AnimatorStateDef s = ParseState((*states)[si], *ctl, layer.name, file, sp);
                if (layer.FindState(s.name) >= 0) Fail(file, Field(sp, "name"), "state \"" + s.name + "\" is declared twice");
                layer.states.push_back(std::move(s));
            }
        }
        // Gives each state its own list, even an empty one, so fromState can be indexed by any
        // valid state index. It must happen before transitions are sorted in below.
        layer.fromState.resize(layer.states.size());
        if (!layer.states.empty()) {
            const Json* def = Member(lj, "defaultState");
            // A layer with states has to name its start explicitly; the first state is not
            // assumed.
            if (!def) Fail(file, lp, "missing \"defaultState\" (states: " + layer.StateNames() + ")");
            if (!def->is_string()) Fail(file, Field(lp, "defaultState"), "expected a state name");
            layer.defaultState = StateByName(layer, def->get<std::string>(), file, Field(lp, "defaultState"));
        } else {
            // Replaces the field's initial 0, which would point at a state that doesn't exist in
            // an empty layer.
            layer.defaultState = -1;
        }
        if (const Json* trs = Member(lj, "transitions")) {
            const std::string tp = Field(lp, "transitions");
            ExpectArray(*trs, file, tp);
            for (size_t ti = 0; ti < trs->size(); ++ti) {
                AnimatorTransitionDef t = ParseTransition((*trs)[ti], *ctl, layer, file, Index(tp, ti));
                // Appending keeps the file's order within each list. With states Idle (0) and Walk
                // (1), a transition from Walk lands in fromState[1].
                if (t.from < 0)
                    layer.anyState.push_back(std::move(t));
                else
                    layer.fromState[static_cast<size_t>(t.from)].push_back(std::move(t));
            }
        }
        ctl->layers.push_back(std::move(layer));
    }
    return ctl;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadFile(const std::string& path, std::string& error) {
    // Parse is given the path as its file name, so its errors point at the asset on disk.
    return LoadJsonAsset(path, error, [&](const Json& j) { return Parse(j, path); });
}

namespace {
// The initializer runs during static initialization and exists for its side effect, the
// registration under this type; the bool itself is never read, hence maybe_unused.
[[maybe_unused]] const bool kControllerLoader = RegisterAssetLoader<AnimatorController>(
    "AnimatorController",
    [](const std::string& path, std::string& error) { return AnimatorController::LoadFile(path, error); });
}

// An empty reference becomes JSON null, which Load turns back into an empty one.
Json Codec<AssetRef<AnimatorController>>::Save(const AssetRef<AnimatorController>& r, const SaveContext& ctx) {
    if (!r) return nullptr;
    // The inspector gets the bare path string. Load doesn't accept that form, as it wants null or
    // an object with "asset".
    if (ctx.inspect) return r.path();
    return Json{{"asset", r.path()}};
}

// Separates two kinds of trouble: a value of the wrong shape is reported through Expected, while a
// well-formed reference to a controller that won't load is logged and leaves the field empty.
void Codec<AssetRef<AnimatorController>>::Load(AssetRef<AnimatorController>& r, const Json& j, LoadContext& ctx,
                                               const std::string& path) {
    if (j.is_null()) {
        r = AssetRef<AnimatorController>();
        return;
    }
    // The order matters: contains makes sure the key exists before the const subscript, which may
    // not be used on a missing key.
    if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
        detail::Expected(ctx, path, "{\"asset\": \"content/...\"} or null", j);
    std::string error;
    auto a = Assets::Load<AnimatorController>(j["asset"].get<std::string>(), &error);
    if (!a) {
        Log::Error("Animator: " + (ctx.file.empty() ? std::string() : ctx.file + ": ") + path + ": " + error +
                   " (the animator stays without states)");
        // Clears whatever the field held before, so a failed load can't leave the previous
        // controller in place.
        r = AssetRef<AnimatorController>();
        return;
    }
    r = AssetRef<AnimatorController>(std::move(a));
}

}  // namespace nw
