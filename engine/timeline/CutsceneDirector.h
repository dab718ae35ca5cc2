#pragma once
// Plays a cutscene asset: binds its tracks by name to scene objects, advances its time (game
// time, or real time when `timeUpdateMode` says so), applies transform and activation tracks,
// starts animator states, sets animator parameters and starts sounds when their clips begin, and
// calls signal markers as the playhead passes them. A track bound to no object is skipped (one
// logged error per start); the rest of the cutscene plays on. At the end it stops (wrap None),
// holds the last frame (Hold) or starts over (Loop).
#include <string>
#include <vector>

#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/timeline/CutsceneAsset.h"

namespace nw {

enum class DirectorWrapMode { Hold = 0, Loop = 1, None = 2 };
enum class DirectorUpdateMode { GameTime = 0, UnscaledGameTime = 1 };
enum class PlayState { Paused = 0, Playing = 1 };

struct CutsceneBinding {
    NW_RECORD;
    std::string track;
    Ref<GameObject> target;
};

class CutsceneDirector : public Component {
public:
    AssetRef<CutsceneAsset> playableAsset;
    std::vector<CutsceneBinding> bindings;
    DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
    DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
    bool playOnAwake = false;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

    void Play();
    void Play(const AssetRef<CutsceneAsset>& asset);
    void Stop();
    void Pause();
    void Resume();
    // Applies the state at the current time to every track once, without calling signals.
    void Evaluate();

    double time() const { return time_; }
    void SetTime(double t);
    double duration() const { return playableAsset ? playableAsset->duration : 0; }
    PlayState state() const { return playing_ ? PlayState::Playing : PlayState::Paused; }
    bool isPlaying() const { return playing_; }
    DirectorWrapMode wrapMode() const { return extrapolationMode; }
    void SetWrapMode(DirectorWrapMode m) { extrapolationMode = m; }
    // Binds (or rebinds) a track to an object.
    void SetBinding(const std::string& track, GameObject* target);
    GameObject* GetBinding(const std::string& track) const;

    // Raised when playback stops by itself at the end or by Stop().
    std::vector<std::function<void()>> stopped;

private:
    void Apply(double from, double to, bool fireSignals);
    void ReportUnbound();
    void FireInstant(const CutsceneTrack& track, GameObject* go, double from, double to);
    double time_ = 0;
    bool playing_ = false;
};

}  // namespace nw
