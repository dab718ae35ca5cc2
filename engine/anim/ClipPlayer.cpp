/*
 * Plays single animation clips on a game object's bones without a state machine, with optional
 * cross-fades. Clips sit in entries_ under a name, each with a binding to the bones, and current_
 * indexes the active one. Play and CrossFade only set up state through Begin; Evaluate then does
 * the work of each step: it advances time, samples the clip over the rest pose, blends, writes the
 * bones and fires events last. Binding is put off until a game object exists, and it has to come
 * before any use of the pose buffers.
 */
#include "engine/anim/ClipPlayer.h"

#include <algorithm>

#include "engine/anim/AnimationSystem.h"
#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"

namespace nw {

NW_REGISTER_ENUM(WrapMode, {{"Default", WrapMode::Default},
                            {"Once", WrapMode::Once},
                            {"Loop", WrapMode::Loop},
                            {"PingPong", WrapMode::PingPong},
                            {"ClampForever", WrapMode::ClampForever}});

NW_REGISTER_COMPONENT(ClipPlayer, Component) {
    t.Field("clip", &ClipPlayer::clip);
    t.Field("clips", &ClipPlayer::clips);
    t.Field("playAutomatically", &ClipPlayer::playAutomatically);
    t.Field("wrapMode", &ClipPlayer::wrapMode);
    t.Field("speed", &ClipPlayer::speed);
    t.Field("unscaledTime", &ClipPlayer::unscaledTime);
    // Goes through the setter rather than the raw field, so that assigning a rig rebinds the
    // clips.
    t.Property("rig", &ClipPlayer::rig, &ClipPlayer::SetRig);
    t.Method("Play", &ClipPlayer::PlayByName);
    t.Method("CrossFade", &ClipPlayer::CrossFadeByName);
    // Stop is overloaded, so the cast is needed to pick the version without arguments.
    t.Method("Stop", static_cast<void (ClipPlayer::*)()>(&ClipPlayer::Stop));
}

// Before the first binding the rig is just stored. Afterwards bound_ is cleared, because
// EnsureBound would otherwise return at once and keep bindings to the old rig.
void ClipPlayer::SetRig(const AssetRef<RigDefinition>& r) {
    rig_ = r;
    if (bound_) {
        bound_ = false;
        EnsureBound();
    }
}

void ClipPlayer::Awake() {
    if (clip) AddClip(clip, clip->name);
    // The first clip with a given name wins, with the main clip ahead of the list. Without the
    // check AddClip would replace the earlier one.
    for (const AssetRef<AnimationClip>& c : clips)
        if (c && !HasClip(c->name)) AddClip(c, c->name);
    EnsureBound();
}

void ClipPlayer::OnEnable() {
    // A player that was disabled in mid-clip carries on where it was, since OnDisable leaves the
    // playback state alone. The automatic start is only noted here and happens in the next
    // Evaluate.
    if (!playing_) autoPlayPending_ = playAutomatically;
    if (auto* sys = Engine::System<AnimationSystem>()) sys->Register(*this);
}

void ClipPlayer::OnDisable() {
    if (auto* sys = Engine::System<AnimationSystem>()) sys->Unregister(*this);
}

// Can be called freely: it does nothing once bound or without a game object. Bones are bound
// before the clips that refer to them, and the buffers are sized last, from the final rest pose.
void ClipPlayer::EnsureBound() {
    if (bound_ || !gameObject()) return;
    bound_ = true;
    bones_.Bind(gameObject(), rig_.get());
    for (Entry& e : entries_) e.binding = bones_.BindClip(*e.clip);
    Resize();
}

// Pose buffers only grow, and new slots take the rest pose, so a snapshot in use by a fade keeps
// its values. With 20 slots and 23 rest bones, rest[20] to rest[22] are appended.
void ClipPlayer::Resize() {
    const std::vector<BoneLocal>& rest = bones_.rest();
    for (std::vector<BoneLocal>* v : {&pose_, &snapshot_})
        while (v->size() < rest.size()) v->push_back(rest[v->size()]);
    mask_.resize(rest.size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Clips

int ClipPlayer::Find(const std::string& name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

void ClipPlayer::AddClip(const AssetRef<AnimationClip>& c, const std::string& name) { AddClip(c.shared(), name); }

// Reusing a name swaps the clip but keeps the entry's index and wrap override, so current_ stays
// valid. While unbound, the binding is left to EnsureBound.
void ClipPlayer::AddClip(std::shared_ptr<AnimationClip> c, const std::string& name) {
    if (!c) return;
    int i = Find(name);
    if (i < 0) {
        entries_.push_back(Entry{name, nullptr, {}, WrapMode::Default});
        i = static_cast<int>(entries_.size() - 1);
    }
    Entry& e = entries_[static_cast<size_t>(i)];
    e.clip = std::move(c);
    if (bound_) {
        e.binding = bones_.BindClip(*e.clip);
        Resize();
    }
}

void ClipPlayer::RemoveClip(const std::string& name) {
    const int i = Find(name);
    if (i < 0) return;
    if (i == current_) {
        playing_ = fading_ = false;
        current_ = -1;
    } else if (i < current_) {
        // Erasing shifts later entries down by one: with current_ at 3, removing entry 1 leaves
        // the playing clip at 2.
        --current_;
    }
    entries_.erase(entries_.begin() + i);
}

bool ClipPlayer::HasClip(const std::string& name) const { return Find(name) >= 0; }

AnimationClip* ClipPlayer::GetClip(const std::string& name) const {
    const int i = Find(name);
    return i < 0 ? nullptr : entries_[static_cast<size_t>(i)].clip.get();
}

void ClipPlayer::SetClipWrapMode(const std::string& name, WrapMode mode) {
    const int i = Find(name);
    if (i >= 0) entries_[static_cast<size_t>(i)].wrap = mode;
}

// The entry's own mode beats the component's, which beats the clip's loop flag. The result is
// never Default, so the default branch in Evaluate's switch handles Once.
WrapMode ClipPlayer::ModeOf(const Entry& e) const {
    if (e.wrap != WrapMode::Default) return e.wrap;
    if (wrapMode != WrapMode::Default) return wrapMode;
    return e.clip->loop ? WrapMode::Loop : WrapMode::Once;
}

// ---------------------------------------------------------------------------------------------
// Playing

bool ClipPlayer::Play() {
    if (!clip) return false;
    // The clip field may have been assigned after Awake, in which case it has no entry yet.
    if (!HasClip(clip->name)) AddClip(clip, clip->name);
    return Play(clip->name);
}

bool ClipPlayer::Play(const std::string& name) {
    const int i = Find(name);
    if (i < 0) {
        // insert reports whether the name is new, so a missing clip requested every frame is
        // logged once.
        if (warned_.insert(name).second)
            Log::Warning("ClipPlayer on " + (gameObject() ? gameObject()->name() : std::string("?")) + ": no clip named '" +
                             name + "'",
                         this);
        return false;
    }
    Begin(i, false, 0.0f);
    return true;
}

// Asking for the clip already playing leaves it running, unlike Play, which restarts it. An
// unknown name is passed to Play for its warning. A length of zero or less is a hard cut, which
// also keeps zero out of Evaluate's division by fadeDuration_.
bool ClipPlayer::CrossFade(const std::string& name, float fadeLength) {
    const int i = Find(name);
    if (i < 0) return Play(name);
    if (playing_ && i == current_) return true;
    Begin(i, fadeLength > 0.0f, fadeLength);
    return true;
}

// Binding comes first because the snapshot buffer must have its size before bones are read into
// it. The snapshot takes the bones as they stand, so a fade can interrupt another fade.
void ClipPlayer::Begin(int index, bool fade, float fadeLength) {
    EnsureBound();
    // An explicit start cancels the pending automatic one, which would otherwise replace it in the
    // next Evaluate.
    autoPlayPending_ = false;
    if (fade) {
        bones_.Read(snapshot_.data());
        fadeElapsed_ = 0;
        fadeDuration_ = fadeLength;
    }
    fading_ = fade;
    current_ = index;
    currentName_ = entries_[static_cast<size_t>(index)].name;
    time_ = 0;
    playing_ = true;
    fresh_ = true;
}

// Keeps current_ and doesn't touch the bones, which stay in their last pose.
void ClipPlayer::Stop() {
    playing_ = fading_ = false;
    autoPlayPending_ = false;
    time_ = 0;
}

void ClipPlayer::Stop(const std::string& name) {
    if (current_ >= 0 && entries_[static_cast<size_t>(current_)].name == name) Stop();
}

bool ClipPlayer::IsPlaying(const std::string& name) const {
    return playing_ && current_ >= 0 && entries_[static_cast<size_t>(current_)].name == name;
}

float ClipPlayer::normalizedTime() const {
    if (current_ < 0) return 0.0f;
    // Not wrapped: 5 seconds into a 2-second clip gives 2.5.
    return time_ / entries_[static_cast<size_t>(current_)].clip->length;
}

void ClipPlayer::Evaluate(float deltaTime) {
    if (!gameObject()) return;
    EnsureBound();
    if (autoPlayPending_) {
        autoPlayPending_ = false;
        Play();
    }
    if (!playing_ || current_ < 0) return;
    // Event handlers may destroy this component; the reference lets the loop at the end notice.
    Ref<ClipPlayer> self(this);
    const Entry& e = entries_[static_cast<size_t>(current_)];
    const AnimationClip& c = *e.clip;
    const WrapMode mode = ModeOf(e);
    const float dt = deltaTime * speed;
    const float previous = time_;
    // time_ keeps counting past the clip's end. The switch derives the sample time from it: at 3
    // seconds in a 2-second clip, PingPong and Loop both sample 1, while the clamped modes sample
    // 2.
    time_ += dt;

    bool finished = false;
    float seconds = time_;
    switch (mode) {
        case WrapMode::Loop: seconds = c.SecondsAt(time_ / c.length, true); break;
        case WrapMode::PingPong: seconds = Mathf::PingPong(time_, c.length); break;
        case WrapMode::ClampForever: seconds = Mathf::Clamp(time_, 0.0f, c.length); break;
        default:
            seconds = Mathf::Clamp(time_, 0.0f, c.length);
            finished = time_ >= c.length;
            break;
    }

    // Events are copied, with the entry's name as source, because a handler may add or remove
    // clips and so invalidate e and c.
    std::vector<AnimationEvent> events;
    ForEventsCrossed(c.events, previous / c.length, time_ / c.length, mode == WrapMode::Loop || mode == WrapMode::PingPong,
                     fresh_, [&](const AnimationEvent& ev) {
                         events.push_back(ev);
                         events.back().source = e.name;
                     });
    fresh_ = false;

    const std::vector<BoneLocal>& rest = bones_.rest();
    // Starting from the rest pose means bones the clip doesn't move return to rest instead of
    // keeping the last frame's values.
    std::copy(rest.begin(), rest.end(), pose_.begin());
    std::fill(mask_.begin(), mask_.end(), 0);
    c.Sample(seconds, e.binding, pose_.data(), mask_.data());
    if (fading_) {
        // The fade runs on scaled time, and Abs lets it advance in reverse playback too. A
        // 0.3-second fade at speed 2 ends after 0.15 seconds; halfway, w is 0.5.
        fadeElapsed_ += Mathf::Abs(dt);
        const float w = Mathf::Clamp01(fadeElapsed_ / fadeDuration_);
        for (size_t b = 0; b < pose_.size(); ++b) {
            pose_[b].position = Vector3::LerpUnclamped(snapshot_[b].position, pose_[b].position, w);
            pose_[b].rotation = Quaternion::SlerpUnclamped(snapshot_[b].rotation, pose_[b].rotation, w);
        }
        if (w >= 1.0f) fading_ = false;
    }
    bones_.Write(pose_.data());
    // Done after the write, so the last pose is shown, and before the events, so a handler that
    // calls Play isn't undone.
    if (finished) {
        playing_ = false;
        fading_ = false;
    }

    for (const AnimationEvent& ev : events) {
        onAnimationEvent.Invoke(ev);
        if (!self) return;
        // Dispatch works on a local copy of the warned set, which stays valid if a handler
        // destroys the component; it is stored back only if the component survives.
        std::unordered_set<std::string> warned = eventWarned_;
        DispatchAnimationEvent(gameObject(), ev, warned);
        if (!self) return;
        eventWarned_ = std::move(warned);
    }
}

}  // namespace nw
