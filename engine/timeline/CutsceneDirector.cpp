/*
 * Plays a cutscene on bound scene objects by advancing a clock and applying the tracks for the
 * stretch of time just passed. Update moves time_ and hands a window to Apply. Activation and
 * transform tracks depend on the window's end alone, while animation, parameter, audio and signal
 * events fire if they begin inside the window. A window leaves out its start and includes its end,
 * so windows laid end to end fire an event once. Signals can call back into the director, so
 * playing_ is tested again after one has fired.
 */
#include "engine/timeline/CutsceneDirector.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_ENUM(DirectorWrapMode, {{"Hold", DirectorWrapMode::Hold}, {"Loop", DirectorWrapMode::Loop}, {"None", DirectorWrapMode::None}});
NW_REGISTER_ENUM(DirectorUpdateMode, {{"GameTime", DirectorUpdateMode::GameTime}, {"UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime}});

NW_REGISTER_RECORD(CutsceneBinding) {
    t.Field("track", &CutsceneBinding::track);
    t.Field("target", &CutsceneBinding::target);
}

NW_REGISTER_COMPONENT(CutsceneDirector, Component) {
    t.Field("playableAsset", &CutsceneDirector::playableAsset);
    t.Field("bindings", &CutsceneDirector::bindings);
    t.Field("extrapolationMode", &CutsceneDirector::extrapolationMode);
    t.Field("timeUpdateMode", &CutsceneDirector::timeUpdateMode);
    t.Field("playOnAwake", &CutsceneDirector::playOnAwake);
    // Play has two overloads; the cast picks the one without an argument.
    t.Method("Play", static_cast<void (CutsceneDirector::*)()>(&CutsceneDirector::Play));
    t.Method("Stop", &CutsceneDirector::Stop);
    t.Method("Pause", &CutsceneDirector::Pause);
    t.Method("Resume", &CutsceneDirector::Resume);
    t.Method("Evaluate", &CutsceneDirector::Evaluate);
}

namespace {
// Calls a bindable method by type and name on the first such component of the object.
bool CallByName(GameObject* go, const std::string& type, const std::string& method, const Json& arg) {
    const TypeInfo* t = TypeRegistry::Get().Find(type);
    if (!t) return false;
    Component* c = go->GetComponent(*t);
    if (!c) return false;
    const MethodInfo* m = t->FindMethod(method);
    if (!m) return false;
    m->invoke(c, arg, nullptr);
    return true;
}

// The two keys around t that carry the value asked for, and how far t is between them.
template <class Has>
bool Bracket(const std::vector<CutsceneKey>& keys, double t, Has has, const CutsceneKey*& a, const CutsceneKey*& b, float& f) {
    // Takes the last key at or before t and the first at or after it, which needs keys in time
    // order. With keys at 0 and 4 s, t = 1 gives f = 0.25. Outside the keys both ends become the
    // same key and f is 0, so the nearest value holds.
    a = nullptr;
    b = nullptr;
    for (const CutsceneKey& k : keys) {
        if (!has(k)) continue;
        if (k.time <= t) a = &k;
        if (k.time >= t && !b) b = &k;
    }
    if (!a && !b) return false;
    if (!a) a = b;
    if (!b) b = a;
    const double span = b->time - a->time;
    f = span > 0 ? static_cast<float>((t - a->time) / span) : 0.0f;
    return true;
}
}  // namespace

void CutsceneDirector::Awake() {
    // Without an asset this stays quiet, where Play would log a warning.
    if (playOnAwake && playableAsset) Play();
}

// Keeps time_ and runs no stopped callbacks, so this acts as a pause.
void CutsceneDirector::OnDisable() { playing_ = false; }

// Replaces the first entry of that name, the same one GetBinding finds. Tracks with the same name
// share it.
void CutsceneDirector::SetBinding(const std::string& track, GameObject* target) {
    for (CutsceneBinding& b : bindings)
        if (b.track == track) {
            b.target = Ref<GameObject>(target);
            return;
        }
    bindings.push_back({track, Ref<GameObject>(target)});
}

GameObject* CutsceneDirector::GetBinding(const std::string& track) const {
    for (const CutsceneBinding& b : bindings)
        if (b.track == track) return b.target.get();
    return nullptr;
}

void CutsceneDirector::Play(const AssetRef<CutsceneAsset>& asset) {
    playableAsset = asset;
    Play();
}

void CutsceneDirector::Play() {
    if (!playableAsset) {
        Log::Warning("CutsceneDirector.Play: no cutscene asset", this);
        return;
    }
    if (!playing_) {
        // Starting again from the beginning after a stop; resuming from a pause keeps the time.
        if (time_ >= duration()) time_ = 0;
        // Set before Apply, which gives up after the first signal if playing_ is false.
        playing_ = true;
        ReportUnbound();
        // At time 0 the window (-1, 0] fires what begins at 0; (0, 0] would be empty.
        Apply(-1, time_, true);
    }
}

void CutsceneDirector::ReportUnbound() {
    for (const CutsceneTrack& track : playableAsset->tracks)
        if (!GetBinding(track.name))
            Log::Error(playableAsset->file + ": track \"" + track.name + "\" is bound to no object; it is skipped", this);
}

void CutsceneDirector::Stop() {
    // The state is reset before the callbacks, so one of them may call Play again. They run from a
    // copy, because a callback may change the stopped list.
    const bool was = playing_;
    playing_ = false;
    time_ = 0;
    if (was)
        for (auto& fn : std::vector<std::function<void()>>(stopped)) fn();
}

void CutsceneDirector::Pause() { playing_ = false; }
void CutsceneDirector::Resume() {
    if (playableAsset) playing_ = true;
}

// Moves the clock only: nothing is posed until the next Apply. During play the events jumped over
// do not fire, as the next window starts at the new time.
void CutsceneDirector::SetTime(double t) { time_ = t < 0 ? 0 : t; }

void CutsceneDirector::Evaluate() {
    // An empty window with signals off: only activation and transform tracks act, at the current
    // time.
    if (playableAsset) Apply(time_, time_, false);
}

void CutsceneDirector::Update() {
    if (!playing_ || !playableAsset) return;
    // With a time scale of 0, game time gives an empty window, while unscaled time runs on and has
    // no cap on long frames.
    const double dt = timeUpdateMode == DirectorUpdateMode::UnscaledGameTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    const double from = time_;
    double to = time_ + dt;
    const double d = duration();
    if (to >= d) {
        switch (extrapolationMode) {
            case DirectorWrapMode::Hold:
                // playing_ stays true: later frames come here again with the empty window (d, d],
                // which holds the last pose and fires nothing.
                time_ = d;
                Apply(from, d, true);
                return;
            case DirectorWrapMode::Loop:
                // Two windows cover the wrap. With d = 10, time_ = 9.9 and dt = 0.3, the first is
                // (9.9, 10] and the second (-1, 0.2], which takes in events at 0.
                Apply(from, d, true);
                // A signal near the end may have stopped playback; returning here keeps the time
                // it left.
                if (!playing_) return;
                to = d > 0 ? std::fmod(to, d) : 0;
                time_ = to;
                Apply(-1, to, true);
                return;
            case DirectorWrapMode::None:
                time_ = d;
                Apply(from, d, true);
                if (playing_) Stop();
                return;
        }
    }
    // Stored before Apply, so a Stop or SetTime made by a signal is not overwritten.
    time_ = to;
    Apply(from, to, true);
}

void CutsceneDirector::FireInstant(const CutsceneTrack& track, GameObject* go, double from, double to) {
    for (const CutsceneClip& c : track.clips) {
        if (!(c.start > from && c.start <= to)) continue;
        if (track.kind == CutsceneTrackKind::Animation) {
            if (!CallByName(go, "Animator", "Play", c.state))
                Log::Warning("Cutscene track " + track.name + ": " + go->name() + " has no Animator to play " + c.state, this);
        } else if (track.kind == CutsceneTrackKind::Parameter) {
            Animator* animator = go->GetComponent<Animator>();
            if (!animator) {
                Log::Warning("Cutscene track " + track.name + ": " + go->name() + " has no Animator to set " + c.parameter, this);
                continue;
            }
            switch (c.parameterKind) {
                case CutsceneParameterKind::Bool: animator->SetBool(c.parameter, c.value != 0); break;
                case CutsceneParameterKind::Float: animator->SetFloat(c.parameter, static_cast<float>(c.value)); break;
                case CutsceneParameterKind::Int: animator->SetInteger(c.parameter, static_cast<int>(c.value)); break;
                case CutsceneParameterKind::Trigger: animator->SetTrigger(c.parameter); break;
            }
        } else if (track.kind == CutsceneTrackKind::Audio) {
            const TypeInfo* t = TypeRegistry::Get().Find("AudioSource");
            Component* src = t ? go->GetComponent(*t) : nullptr;
            if (!src) {
                Log::Warning("Cutscene track " + track.name + ": " + go->name() + " has no AudioSource", this);
                continue;
            }
            LoadContext ctx;
            ctx.file = playableAsset.path();
            // Writes into the source's own clip and volume fields, which must happen before Play
            // and is not undone afterwards. A load error costs only this clip; the loop goes on to
            // the next.
            try {
                if (const FieldInfo* f = t->FindField("clip")) f->load(src, Json{{"asset", c.clip}}, ctx, "clip");
                if (const FieldInfo* f = t->FindField("volume")) f->load(src, c.volume, ctx, "volume");
            } catch (const LoadError& e) {
                Log::Error(std::string("Cutscene audio: ") + e.what(), this);
                continue;
            }
            CallByName(go, "AudioSource", "Play", nullptr);
        }
    }
}

void CutsceneDirector::Apply(double from, double to, bool fireSignals) {
    std::shared_ptr<CutsceneAsset> asset = playableAsset.shared();  // a signal may swap the asset
    for (const CutsceneTrack& track : asset->tracks) {
        GameObject* go = GetBinding(track.name);
        if (track.kind == CutsceneTrackKind::Signal) {
            if (!fireSignals || !go) continue;
            for (const CutsceneMarker& m : track.markers)
                if (m.time > from && m.time <= to) {
                    if (!CallByName(go, m.component, m.method, m.arg))
                        Log::Warning("Cutscene signal " + m.component + "." + m.method + ": " + go->name() + " has no " + m.component, this);
                    // A signal that stops or pauses the director, or changes its asset, ends the
                    // pass: later markers and tracks are left alone, while earlier tracks have
                    // already been applied.
                    if (!playing_ || playableAsset.shared() != asset) return;
                }
            continue;
        }
        if (!go) continue;
        switch (track.kind) {
            case CutsceneTrackKind::Activation: {
                bool on = false;
                // A clip from 0 to 3 is on at 2.99 and off at 3. SetActive is called only on a
                // difference, so a switch made by other code is put back at the next pass.
                for (const CutsceneClip& c : track.clips) on = on || (to >= c.start && to < c.end);
                if (go->activeSelf() != on) go->SetActive(on);
                break;
            }
            case CutsceneTrackKind::Transform: {
                Transform* t = go->transform();
                const CutsceneKey *a = nullptr, *b = nullptr;
                float f = 0;
                // Position and rotation are searched separately: if only the key at 0 has a
                // rotation, it holds throughout while the position still moves. f stays within 0
                // to 1, so the unclamped lerp cannot overshoot.
                if (Bracket(track.keys, to, [](const CutsceneKey& k) { return k.hasPosition; }, a, b, f)) {
                    const Vector3 p = Vector3::LerpUnclamped(a->position, b->position, f);
                    track.local ? t->SetLocalPosition(p) : t->SetPosition(p);
                }
                if (Bracket(track.keys, to, [](const CutsceneKey& k) { return k.hasRotation; }, a, b, f)) {
                    const Quaternion q = Quaternion::Slerp(a->rotation, b->rotation, f);
                    track.local ? t->SetLocalRotation(q) : t->SetRotation(q);
                }
                break;
            }
            case CutsceneTrackKind::Animation:
            case CutsceneTrackKind::Parameter:
            case CutsceneTrackKind::Audio:
                if (fireSignals) FireInstant(track, go, from, to);
                break;
            case CutsceneTrackKind::Signal: break;
        }
    }
}

}  // namespace nw
