#pragma once
// Plays keyframed clips by name on an object's bones, without a state machine (the guard dog,
// props). One clip plays at a time; CrossFade fades from the pose as it stands into the next.
//
// Clips are added under a name (the authored `clip` and `clips` under their own names, on
// Awake). Each frame of the animation pass the playing clip advances by Time::deltaTime()
// (unscaled with unscaledTime) times `speed`, and its pose is written to the bones. How a clip
// ends depends on its wrap mode: Once stops at the end (isPlaying turns false, the bones keep
// the last pose), Loop repeats, PingPong goes back and forth, ClampForever holds the last pose
// and keeps playing. Default takes the clip's own loop flag (Loop, else Once).
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Rig.h"
#include "engine/events/Event.h"
#include "engine/scene/Component.h"

namespace nw {

enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };

class ClipPlayer : public Component {
public:
    // ---- authored
    AssetRef<AnimationClip> clip;                // the default clip
    std::vector<AssetRef<AnimationClip>> clips;  // more clips, added under their own names
    bool playAutomatically = true;               // play `clip` when enabled with nothing playing
    WrapMode wrapMode = WrapMode::Default;       // for clips whose own mode is Default
    float speed = 1.0f;
    bool unscaledTime = false;
    AssetRef<RigDefinition> rig() const { return rig_; }
    void SetRig(const AssetRef<RigDefinition>& r);

    // ---- clips
    // Adds (or replaces) a clip under `name`. A null clip is ignored.
    void AddClip(const AssetRef<AnimationClip>& c, const std::string& name);
    void AddClip(std::shared_ptr<AnimationClip> c, const std::string& name);
    void RemoveClip(const std::string& name);
    bool HasClip(const std::string& name) const;
    AnimationClip* GetClip(const std::string& name) const;
    int GetClipCount() const { return static_cast<int>(entries_.size()); }
    void SetClipWrapMode(const std::string& name, WrapMode mode);

    // ---- playing
    // Plays `clip` (the default clip). False when there is none.
    bool Play();
    // Plays a clip from its start, replacing whatever plays (a playing clip restarts). False,
    // with a warning once per name, when there is no clip of that name.
    bool Play(const std::string& name);
    // Fades from the current pose into the clip over `fadeLength` seconds; a clip already
    // playing goes on undisturbed.
    bool CrossFade(const std::string& name, float fadeLength = 0.3f);
    void Stop();
    void Stop(const std::string& name);
    bool IsPlaying(const std::string& name) const;
    bool isPlaying() const { return playing_; }
    // The clip last started (empty before any).
    const std::string& currentClipName() const { return currentName_; }
    // Seconds into the current clip (from 0, not wrapped).
    float time() const { return time_; }
    float normalizedTime() const;

    // Raised for every clip event, before it is sent to the object's components.
    Event<const AnimationEvent&> onAnimationEvent;

    // One step by `deltaTime` seconds (before `speed`); the animation pass calls it.
    void Evaluate(float deltaTime);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Bindable forms of the calls above (content event lists take no results).
    void PlayByName(const std::string& name) { Play(name); }
    void CrossFadeByName(const std::string& name) { CrossFade(name); }

private:
    struct Entry {
        std::string name;
        std::shared_ptr<AnimationClip> clip;
        std::vector<int> binding;
        WrapMode wrap = WrapMode::Default;
    };
    AssetRef<RigDefinition> rig_;
    RigInstance bones_;
    bool bound_ = false;
    std::vector<Entry> entries_;
    int current_ = -1;
    std::string currentName_;
    float time_ = 0;
    bool playing_ = false;
    bool fresh_ = false;
    bool fading_ = false;
    float fadeElapsed_ = 0, fadeDuration_ = 0;
    bool autoPlayPending_ = false;
    std::vector<BoneLocal> pose_, snapshot_;
    std::vector<uint8_t> mask_;
    std::unordered_set<std::string> warned_, eventWarned_;

    int Find(const std::string& name) const;
    void EnsureBound();
    void Resize();
    WrapMode ModeOf(const Entry& e) const;
    void Begin(int index, bool fade, float fadeLength);
};

}  // namespace nw
