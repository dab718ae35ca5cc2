#pragma once
// Value tweens: a value moves from where it is to where it should be over a duration, along an
// ease. Game time by default (held while the time scale is 0), real time per tween. A tween
// bound to a target stops silently when the target dies; Kill(target) stops all of its tweens.
//
//   Tweens::Move(transform, {0, 2, 0}, 1.5f)->SetEase(Ease::OutQuad)->OnComplete([]{ ... });
//   auto seq = Tweens::Sequence();
//   seq->Append(Tweens::Scale(t, {1,1,1}, 0.3f))->AppendInterval(0.5f)->AppendCallback([]{ ... });
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ease.h"
#include "engine/base/Math.h"
#include "engine/scene/Object.h"

namespace nw {

class Transform;
class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;

enum class RotateMode {
    Fast,           // the shortest way to the target rotation
    FastBeyond360,  // each Euler angle moves by its full difference, turns above 360 included
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;

    Tween* SetEase(Ease ease) { ease_ = ease; return this; }
    Tween* SetDelay(float seconds) { delay_ = seconds; return this; }
    // true: real time, independent of the time scale.
    Tween* SetUpdate(bool realtime) { realtime_ = realtime; return this; }
    Tween* SetLoops(int loops) { loops_ = loops; return this; }  // -1: forever
    Tween* SetTarget(Object* target);
    Tween* OnComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return this; }
    Tween* OnUpdate(std::function<void()> fn) { onUpdate_ = std::move(fn); return this; }
    Tween* OnKill(std::function<void()> fn) { onKill_ = std::move(fn); return this; }
    Tween* OnStart(std::function<void()> fn) { onStart_ = std::move(fn); return this; }

    // Stops the tween; with complete, it jumps to its end and runs its completion first.
    void Kill(bool complete = false);
    void Complete();
    void Pause() { paused_ = true; }
    void Play() { paused_ = false; }
    bool IsActive() const { return !killed_; }
    bool IsPlaying() const { return !killed_ && !paused_; }
    bool IsComplete() const { return completed_; }
    float Duration() const { return duration_; }
    float Elapsed() const { return static_cast<float>(elapsed_); }
    bool realtime() const { return realtime_; }
    const Object* targetObject() const { return targetRaw_; }
    bool TargetDied() const { return hasTarget_ && !target_; }

    // Advance by dt seconds; returns false once finished or killed.
    bool Advance(double dt);
    // Put the tween at time t seconds after its delay; returns false once it has finished.
    bool Goto(double t);
    float TotalDuration() const;  // delay + duration x loops (infinite loops: the duration once)

protected:
    // Shows the state at t seconds into one loop.
    virtual void Seek(double t);
    // eased in [0, 1] (may overshoot for elastic and back eases)
    virtual void Apply(float eased) = 0;
    // Captures the start value when the tween first runs (after its delay).
    virtual void Begin() {}
    float duration_ = 0;

private:
    friend class Sequence;
    friend class TweenManager;
    Ease ease_ = Ease::OutQuad;
    float delay_ = 0;
    bool realtime_ = false;
    int loops_ = 1;
    int loopsDone_ = 0;
    double elapsed_ = 0;  // including the delay
    bool begun_ = false, paused_ = false, killed_ = false, completed_ = false;
    bool inSequence_ = false;
    bool hasTarget_ = false;
    Ref<Object> target_;
    const Object* targetRaw_ = nullptr;
    std::function<void()> onComplete_, onUpdate_, onKill_, onStart_;
};

// A tween over a value reached through a getter and a setter.
template <class T>
class ValueTween : public Tween {
public:
    ValueTween(std::function<T()> get, std::function<void(const T&)> set, T to, float duration,
               std::function<T(const T&, const T&, float)> lerp)
        : get_(std::move(get)), set_(std::move(set)), to_(to), lerp_(std::move(lerp)) {
        duration_ = duration;
    }
    ValueTween* From(T from) { from_ = from; hasFrom_ = true; return this; }

protected:
    void Begin() override {
        if (!hasFrom_) from_ = get_();
    }
    void Apply(float eased) override { set_(lerp_(from_, to_, eased)); }

private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
    T from_{}, to_{};
    bool hasFrom_ = false;
    std::function<T(const T&, const T&, float)> lerp_;
};

class Sequence : public Tween {
public:
    Sequence() { SetEase(Ease::Linear); }
    Sequence* Append(const TweenPtr& t);
    Sequence* Join(const TweenPtr& t);
    Sequence* Insert(float at, const TweenPtr& t);
    Sequence* AppendInterval(float seconds);
    Sequence* AppendCallback(std::function<void()> fn);
    Sequence* InsertCallback(float at, std::function<void()> fn);

protected:
    void Seek(double t) override;
    void Apply(float) override {}

private:
    struct Item {
        double start;
        TweenPtr tween;
        std::function<void()> callback;
        bool fired = false;
    };
    void Place(double at, const TweenPtr& t);
    std::vector<Item> items_;
    double lastStart_ = 0;
    double position_ = 0;
};

class TweenManager {
public:
    void Add(const TweenPtr& t);
    void Step(float gameDelta, float realDelta);
    int Kill(const Object* target, bool complete = false);
    void KillAll();
    size_t count() const { return tweens_.size(); }
    std::vector<TweenPtr> TweensOf(const Object* target) const;

private:
    std::vector<TweenPtr> tweens_;
};

namespace Tweens {
TweenPtr Move(Transform* t, Vector3 to, float duration);
TweenPtr MoveX(Transform* t, float to, float duration);
TweenPtr MoveY(Transform* t, float to, float duration);
TweenPtr MoveZ(Transform* t, float to, float duration);
TweenPtr LocalMove(Transform* t, Vector3 to, float duration);
TweenPtr Rotate(Transform* t, Vector3 euler, float duration, RotateMode mode = RotateMode::Fast);
TweenPtr LocalRotate(Transform* t, Vector3 euler, float duration, RotateMode mode = RotateMode::Fast);
TweenPtr LocalRotateQuaternion(Transform* t, Quaternion to, float duration);
TweenPtr Scale(Transform* t, Vector3 to, float duration);
TweenPtr Scale(Transform* t, float to, float duration);
// Shakes the position around where it is and comes back to it: `vibrato` moves per second,
// `randomness` in degrees (0..180) how far each move may turn from the opposite of the last.
TweenPtr ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                       bool snapping = false, bool fadeOut = true);
TweenPtr ShakePosition(Transform* t, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                       bool snapping = false, bool fadeOut = true);
TweenPtr ShakeRotation(Transform* t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                       bool fadeOut = true);
TweenPtr Float(Object* target, std::function<float()> get, std::function<void(float)> set, float to, float duration);
TweenPtr Vector(Object* target, std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float duration);
TweenPtr ColorTo(Object* target, std::function<Color()> get, std::function<void(Color)> set, Color to, float duration);
// Types `text` into the setter over the duration: rich-text tags come whole, never half, and
// count for nothing; the text is never scrambled.
TweenPtr Text(Object* target, std::function<void(const std::string&)> set, std::string text, float duration);
TweenPtr DelayedCall(float delay, std::function<void()> fn, bool realtime = false);
SequencePtr Sequence();
int Kill(const Object* target, bool complete = false);
}  // namespace Tweens

}  // namespace nw
