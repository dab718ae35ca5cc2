/*
 * Turns cutscene JSON into a CutsceneAsset and rejects content that breaks its rules. A registered
 * loader hands the parsed JSON to FromJson, which walks the tracks in file order and, within each,
 * the keys, clips and markers. One LoadContext carries the file name and each helper gets the JSON
 * path built so far, so a message can point at a single value. The code counts on Fail and
 * Expected not returning: the lines after a check use the value as if it had passed. Markers are
 * looked up in the type registry, so component types must be registered before a cutscene is
 * loaded.
 */
#include "engine/timeline/CutsceneAsset.h"

#include <cmath>

#include "engine/io/Json.h"
#include "engine/io/Paths.h"

namespace nw {

namespace {
// Reads volumes as well as times. Values that may be negative, such as an animator float, are
// checked by their own code instead.
double Number(const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_number()) detail::Expected(ctx, path, "a number", j);
    const double v = j.get<double>();
    if (!std::isfinite(v) || v < 0) ctx.Fail(path, "expected a time of 0 or more");
    return v;
}

// Fails on a key outside the list, so a misspelled optional key is an error and not a silently
// used default.
void Only(const Json& j, std::initializer_list<const char*> keys, LoadContext& ctx, const std::string& path) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : keys) ok = ok || it.key() == k;
        if (!ok) ctx.Fail(path + "." + it.key(), "unknown key");
    }
}

// {"parameter": name, and exactly one of "bool", "float", "int" or "trigger": true}
void LoadParameter(const Json& cj, CutsceneClip& clip, LoadContext& ctx, const std::string& cp) {
    if (!cj.contains("parameter") || !cj["parameter"].is_string() || cj["parameter"].get<std::string>().empty())
        ctx.Fail(cp + ".parameter", "expected an animator parameter name");
    clip.parameter = cj["parameter"].get<std::string>();
    // Counts the value keys instead of stopping at the first: a clip with both bool and int
    // reaches 2, one with neither stays at 0, and both fail at the end. Until then a later key
    // overwrites the kind and value of an earlier one.
    int values = 0;
    if (cj.contains("bool")) {
        if (!cj["bool"].is_boolean()) detail::Expected(ctx, cp + ".bool", "true or false", cj["bool"]);
        clip.parameterKind = CutsceneParameterKind::Bool;
        // One double holds the value for each kind: a bool becomes 1 or 0, and the director reads
        // it back with != 0.
        clip.value = cj["bool"].get<bool>() ? 1 : 0;
        ++values;
    }
    if (cj.contains("float")) {
        if (!cj["float"].is_number() || !std::isfinite(cj["float"].get<double>())) detail::Expected(ctx, cp + ".float", "a number", cj["float"]);
        clip.parameterKind = CutsceneParameterKind::Float;
        clip.value = cj["float"].get<double>();
        ++values;
    }
    if (cj.contains("int")) {
        if (!cj["int"].is_number_integer()) detail::Expected(ctx, cp + ".int", "a whole number", cj["int"]);
        clip.parameterKind = CutsceneParameterKind::Int;
        clip.value = static_cast<double>(cj["int"].get<int64_t>());
        ++values;
    }
    if (cj.contains("trigger")) {
        // Only the literal true passes, so false is refused too. value keeps its default of 0,
        // which the director does not read for a trigger.
        if (cj["trigger"] != Json(true)) detail::Expected(ctx, cp + ".trigger", "true", cj["trigger"]);
        clip.parameterKind = CutsceneParameterKind::Trigger;
        ++values;
    }
    if (values != 1) ctx.Fail(cp, "a parameter clip sets exactly one of bool, float, int or trigger");
}

// The registration happens while this constant is initialized; nothing in the file reads it, hence
// maybe_unused.
[[maybe_unused]] const bool kLoader = RegisterAssetLoader<CutsceneAsset>(
    "CutsceneAsset", [](const std::string& path, std::string& error) -> std::shared_ptr<CutsceneAsset> {
        return LoadJsonAsset(path, error, [&](const Json& j) { return CutsceneAsset::FromJson(j, path); });
    });
}  // namespace

std::shared_ptr<CutsceneAsset> CutsceneAsset::FromJson(const Json& j, const std::string& file) {
    LoadContext ctx;
    ctx.file = file;
    if (!j.is_object()) detail::Expected(ctx, "", "a cutscene {duration, tracks}", j);
    Only(j, {"duration", "tracks"}, ctx, "");
    auto a = std::make_shared<CutsceneAsset>();
    a->file = file;
    if (!j.contains("duration")) ctx.Fail("duration", "a cutscene needs a duration");
    a->duration = Number(j["duration"], ctx, "duration");
    // Number lets 0 through, so it is refused here; looping takes the time modulo the duration.
    if (a->duration <= 0) ctx.Fail("duration", "a cutscene lasts longer than 0 s");
    if (!j.contains("tracks")) return a;
    if (!j["tracks"].is_array()) detail::Expected(ctx, "tracks", "a list of tracks", j["tracks"]);
    for (size_t i = 0; i < j["tracks"].size(); ++i) {
        const Json& t = j["tracks"][i];
        const std::string tp = "tracks[" + std::to_string(i) + "]";
        if (!t.is_object()) detail::Expected(ctx, tp, "a track {name, kind, ...}", t);
        Only(t, {"name", "kind", "space", "keys", "clips", "markers"}, ctx, tp);
        CutsceneTrack track;
        if (!t.contains("name") || !t["name"].is_string()) ctx.Fail(tp + ".name", "a track needs a name (the director binds it)");
        track.name = t["name"].get<std::string>();
        // A missing kind becomes the empty string, matches no name and fails below. The kind must
        // be settled before the clips are read, because it decides what each clip has to hold.
        const std::string kind = t.value("kind", "");
        if (kind == "transform") track.kind = CutsceneTrackKind::Transform;
        else if (kind == "activation") track.kind = CutsceneTrackKind::Activation;
        else if (kind == "animation") track.kind = CutsceneTrackKind::Animation;
        else if (kind == "parameter") track.kind = CutsceneTrackKind::Parameter;
        else if (kind == "audio") track.kind = CutsceneTrackKind::Audio;
        else if (kind == "signal") track.kind = CutsceneTrackKind::Signal;
        else ctx.Fail(tp + ".kind", "unknown track kind \"" + kind + "\" (transform, activation, animation, parameter, audio, signal)");
        // Without the key the track stays in local space, its default. A value that is not a
        // string becomes the empty string and so gets the same message as a wrong word.
        if (t.contains("space")) {
            const std::string space = t["space"].is_string() ? t["space"].get<std::string>() : "";
            if (space != "local" && space != "world") ctx.Fail(tp + ".space", "expected \"local\" or \"world\"");
            track.local = space == "local";
        }
        if (t.contains("keys")) {
            if (!t["keys"].is_array()) detail::Expected(ctx, tp + ".keys", "a list of keys", t["keys"]);
            // Starts below the smallest allowed time, so a first key at 0 passes.
            double last = -1;
            for (size_t k = 0; k < t["keys"].size(); ++k) {
                const Json& kj = t["keys"][k];
                const std::string kp = tp + ".keys[" + std::to_string(k) + "]";
                if (!kj.is_object()) detail::Expected(ctx, kp, "a key {time, position, rotation}", kj);
                Only(kj, {"time", "position", "rotation"}, ctx, kp);
                CutsceneKey key;
                key.time = Number(kj.value("time", Json(0)), ctx, kp + ".time");
                // The director's search for the keys around a time relies on this order. Equal
                // times are allowed and make a jump: with keys A and B both at 2 s, the value
                // moves towards A before 2 s and is B from 2 s on.
                if (key.time < last) ctx.Fail(kp + ".time", "keys must be in time order");
                last = key.time;
                // A key may carry only one of the two; the flags let the director interpolate
                // position and rotation over different keys.
                if (kj.contains("position")) {
                    key.hasPosition = true;
                    Codec<Vector3>::Load(key.position, kj["position"], ctx, kp + ".position");
                }
                if (kj.contains("rotation")) {
                    key.hasRotation = true;
                    Codec<Quaternion>::Load(key.rotation, kj["rotation"], ctx, kp + ".rotation");
                }
                track.keys.push_back(key);
            }
        }
        if (t.contains("clips")) {
            if (!t["clips"].is_array()) detail::Expected(ctx, tp + ".clips", "a list of clips", t["clips"]);
            for (size_t c = 0; c < t["clips"].size(); ++c) {
                const Json& cj = t["clips"][c];
                const std::string cp = tp + ".clips[" + std::to_string(c) + "]";
                if (!cj.is_object()) detail::Expected(ctx, cp, "a clip {start, end}", cj);
                Only(cj, {"start", "end", "state", "clip", "volume", "parameter", "bool", "float", "int", "trigger"}, ctx, cp);
                CutsceneClip clip;
                clip.start = Number(cj.value("start", Json(0)), ctx, cp + ".start");
                // Without an end the clip is an instant: a start of 1 gives an end of 1. An
                // activation clip written that way fails the next test, since it would have no
                // time in which to be on.
                clip.end = cj.contains("end") ? Number(cj["end"], ctx, cp + ".end") : clip.start;
                if (track.kind == CutsceneTrackKind::Activation && clip.end <= clip.start)
                    ctx.Fail(cp + ".end", "an activation clip ends after it starts");
                if (track.kind == CutsceneTrackKind::Animation) {
                    if (!cj.contains("state") || !cj["state"].is_string()) ctx.Fail(cp + ".state", "expected an animator state name");
                    clip.state = cj["state"].get<std::string>();
                }
                if (track.kind == CutsceneTrackKind::Parameter) LoadParameter(cj, clip, ctx, cp);
                if (track.kind == CutsceneTrackKind::Audio) {
                    if (!cj.contains("clip") || !cj["clip"].is_string()) ctx.Fail(cp + ".clip", "expected a sound asset path");
                    clip.clip = cj["clip"].get<std::string>();
                    if (cj.contains("volume")) clip.volume = static_cast<float>(Number(cj["volume"], ctx, cp + ".volume"));
                }
                track.clips.push_back(clip);
            }
        }
        if (t.contains("markers")) {
            if (!t["markers"].is_array()) detail::Expected(ctx, tp + ".markers", "a list of markers", t["markers"]);
            for (size_t m = 0; m < t["markers"].size(); ++m) {
                const Json& mj = t["markers"][m];
                const std::string mp = tp + ".markers[" + std::to_string(m) + "]";
                if (!mj.is_object()) detail::Expected(ctx, mp, "a marker {time, component, method, arg}", mj);
                Only(mj, {"time", "component", "method", "arg"}, ctx, mp);
                CutsceneMarker marker;
                marker.time = Number(mj.value("time", Json(0)), ctx, mp + ".time");
                if (!mj.contains("component") || !mj["component"].is_string()) ctx.Fail(mp + ".component", "expected a component type");
                if (!mj.contains("method") || !mj["method"].is_string()) ctx.Fail(mp + ".method", "expected a method name");
                marker.component = mj["component"].get<std::string>();
                marker.method = mj["method"].get<std::string>();
                // Looked up while loading, so a wrong name fails here and not in the middle of
                // playback. Whether the bound object has the component is found out only when the
                // marker fires.
                const TypeInfo* type = TypeRegistry::Get().Find(marker.component);
                if (!type || !type->isComponent) ctx.Fail(mp + ".component", "unknown component type \"" + marker.component + "\"");
                const MethodInfo* method = type->FindMethod(marker.method);
                if (!method) ctx.Fail(mp + ".method", marker.component + " has no bindable method \"" + marker.method + "\"");
                // Only the presence of the argument is matched to the method here, not its type.
                if (method->arity == 1 && !mj.contains("arg")) ctx.Fail(mp, marker.component + "." + marker.method + " needs an argument");
                if (method->arity == 0 && mj.contains("arg")) ctx.Fail(mp + ".arg", marker.component + "." + marker.method + " takes no argument");
                if (mj.contains("arg")) marker.arg = mj["arg"];
                track.markers.push_back(marker);
            }
        }
        a->tracks.push_back(std::move(track));
    }
    return a;
}

}  // namespace nw
