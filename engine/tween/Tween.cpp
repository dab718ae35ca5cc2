/*
 * Runs timed value changes: TweenManager::Step hands frame time to the registered tweens, Advance
 * takes off the delay, Goto works out the loop and the end, and Seek turns the time into an eased
 * fraction for Apply to write. Begin runs in the first Goto, so a start value read there is the
 * one current when the delay ends. A Sequence is itself a tween that drives its children through
 * Goto, and a child placed in one is no longer stepped by the manager. The factories in Tweens
 * build tweens and register them with the current engine.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Random.h"
#include "engine/base/RichText.h"
#include "engine/scene/Transform.h"
#include "engine/time/Engine.h"

namespace nw {

// ---- Tween

Tween* Tween::SetTarget(Object* target) {
    target_ = Ref<Object>(target);
    // The raw pointer is kept for comparing identities in Kill and TweensOf. hasTarget_ tells a
    // tween that never had a target from one whose target has died, since target_ tests false in
    // both cases.
    targetRaw_ = target;
    hasTarget_ = target != nullptr;
    return this;
}

// The delay counts once, not per loop: delay 0.5, duration 2 and 3 loops give 6.5.
float Tween::TotalDuration() const { return delay_ + duration_ * static_cast<float>(loops_ > 0 ? loops_ : 1); }

void Tween::Seek(double t) {
    // A zero duration maps to the end state, which also avoids dividing by zero.
    const float x = duration_ > 0 ? Mathf::Clamp01(static_cast<float>(t / duration_)) : 1.0f;
    Apply(Evaluate(ease_, x));
}

bool Tween::Goto(double local) {
    if (killed_) return false;
    // Begin must come before the first Seek, because Apply works from what it captures. It runs
    // once, so later loops start from the same value.
    if (!begun_) {
        begun_ = true;
        Begin();
        if (onStart_) onStart_();
        // onStart_ may have killed this tween, in which case nothing is applied.
        if (killed_) return false;
    }
    const bool forever = loops_ < 0;
    const double total = duration_ * (loops_ > 0 ? loops_ : 1);
    // The end is handled apart from the loop arithmetic below, where fmod would give 0 and show
    // the start again. With duration 2 and 3 loops, local 6 lands here and shows the state at 2.
    if (!forever && local >= total) {
        Seek(duration_);
        completed_ = true;
        // Marked dead before the callbacks run, so they see an inactive tween and a Kill or
        // Complete made from them does nothing.
        killed_ = true;
        if (onUpdate_) onUpdate_();
        if (onComplete_) onComplete_();
        return false;
    }
    double t = local;
    // Folds the time into the current loop: with duration 2, local 5 becomes 1, halfway through
    // the third loop.
    if (duration_ > 0 && local >= duration_) t = std::fmod(local, static_cast<double>(duration_));
    Seek(t);
    if (onUpdate_) onUpdate_();
    return !killed_;
}

bool Tween::Advance(double dt) {
    if (killed_) return false;
    if (hasTarget_ && !target_) {
        // The target died: stop without a word.
        killed_ = true;
        return false;
    }
    // Returning true keeps a paused tween alive; its elapsed time stands still, delay included.
    if (paused_) return true;
    elapsed_ += dt;
    if (elapsed_ < delay_) return true;
    // Time beyond the delay carries over into the tween: with delay 0.5 and 0.6 elapsed, it starts
    // at 0.1.
    return Goto(elapsed_ - delay_);
}

void Tween::Complete() {
    if (killed_) return;
    if (hasTarget_ && !target_) {
        killed_ = true;
        return;
    }
    elapsed_ = TotalDuration();
    // Goes straight to Goto, so any remaining delay is passed over. A tween that has not begun
    // still captures its start value and runs onStart_ here first.
    Goto(duration_ * (loops_ > 0 ? loops_ : 1));
}

void Tween::Kill(bool complete) {
    if (killed_) return;
    if (complete) {
        Complete();
        return;
    }
    killed_ = true;
    // This is the one place that calls onKill_; reaching the end, Complete and the death of the
    // target do not.
    if (onKill_) onKill_();
}

// ---- Sequence

void Sequence::Place(double at, const TweenPtr& t) {
    if (!t) return;
    // From here on the manager skips this tween and drops it at the end of its next Step; items_
    // keeps it alive.
    t->inSequence_ = true;
    // The child's delay is folded into its start here, since Seek calls Goto and bypasses Advance.
    // A child with delay 0.5 placed at 1 starts at 1.5, and a delay changed after this has no
    // effect on its place.
    items_.push_back({at + t->delay_, t, nullptr, false});
    // Grows only when the child ends later than everything so far, so a short joined tween does
    // not shorten the sequence.
    duration_ = std::max(duration_, static_cast<float>(at) + t->TotalDuration());
}
Sequence* Sequence::Append(const TweenPtr& t) {
    // Remembered for Join. Only Append moves it, so a Join after an interval, a callback or an
    // Insert still starts together with the last appended tween.
    lastStart_ = duration_;
    Place(duration_, t);
    return this;
}
Sequence* Sequence::Join(const TweenPtr& t) {
    Place(lastStart_, t);
    return this;
}
Sequence* Sequence::Insert(float at, const TweenPtr& t) {
    Place(at, t);
    return this;
}
Sequence* Sequence::AppendInterval(float seconds) {
    duration_ += std::max(0.0f, seconds);
    return this;
}
Sequence* Sequence::AppendCallback(std::function<void()> fn) {
    // Sits at the current end and takes no time, so a tween appended next starts at the same
    // moment.
    items_.push_back({duration_, nullptr, std::move(fn), false});
    return this;
}
Sequence* Sequence::InsertCallback(float at, std::function<void()> fn) {
    items_.push_back({at, nullptr, std::move(fn), false});
    // Stretches the sequence to the callback's time, so that playback reaches it.
    duration_ = std::max(duration_, at);
    return this;
}
void Sequence::Seek(double t) {
    // The sequence's own ease bends the time of the whole timeline; with the default Linear, t 1
    // of 4 stays at 1.
    position_ = duration_ > 0 ? Evaluate(ease_, Mathf::Clamp01(static_cast<float>(t / duration_))) * duration_ : t;
    // Items are visited in the order they were added, not by start time, so this order decides
    // which callback runs first when one step passes several. The index and the size are read
    // afresh each round because a callback may add items.
    for (size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        // The small tolerance lets an item start on time when rounding leaves the position a hair
        // short of it.
        if (position_ + 1e-9 < item.start) continue;
        if (item.callback) {
            if (!item.fired) {
                item.fired = true;
                // Called through a copy, because the callback may add to this sequence and move
                // the items in memory, the running function included.
                auto fn = item.callback;
                fn();
            }
        } else if (item.tween && item.tween->IsActive()) {
            // Goto does not look at the target, so the check Advance makes for standalone tweens
            // is repeated here, before Begin or Apply can use a dead object.
            if (item.tween->TargetDied()) {
                item.tween->killed_ = true;
                continue;
            }
            item.tween->Goto(position_ - item.start);
        }
    }
}

// ---- TweenManager

void TweenManager::Add(const TweenPtr& t) { tweens_.push_back(t); }

void TweenManager::Step(float gameDelta, float realDelta) {
    // Tweens added by callbacks during this step lie beyond n and get their first time in the next
    // step.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        // A shared copy keeps the tween alive and in reach if a callback grows the list while it
        // runs.
        TweenPtr t = tweens_[i];
        if (!t || t->inSequence_) continue;
        t->Advance(t->realtime_ ? realDelta : gameDelta);
    }
    std::erase_if(tweens_, [](const TweenPtr& t) { return !t || !t->IsActive() || t->inSequence_; });
}

int TweenManager::Kill(const Object* target, bool complete) {
    int n = 0;
    // Works on a copy because the callbacks run by Kill may add tweens to the list. A null target
    // matches nothing, so tweens without a target are not swept up.
    std::vector<TweenPtr> copy = tweens_;
    for (auto& t : copy)
        if (t && t->IsActive() && t->targetRaw_ == target && target) {
            t->Kill(complete);
            ++n;
        }
    return n;
}
void TweenManager::KillAll() {
    std::vector<TweenPtr> copy;
    // The list is emptied before the kills, so tweens started from an onKill_ callback go into the
    // fresh list and survive.
    copy.swap(tweens_);
    for (auto& t : copy)
        if (t) t->Kill(false);
}
std::vector<TweenPtr> TweenManager::TweensOf(const Object* target) const {
    std::vector<TweenPtr> out;
    for (auto& t : tweens_)
        if (t && t->IsActive() && t->targetRaw_ == target) out.push_back(t);
    return out;
}

// ---- factories

namespace {
template <class T>
std::shared_ptr<T> Register(std::shared_ptr<T> t) {
    // Without a current engine the tween is still returned, but no manager advances it.
    if (Engine* e = Engine::CurrentOrNull()) e->tweens().Add(t);
    return t;
}

std::shared_ptr<ValueTween<Vector3>> Vec3Tween(Object* target, std::function<Vector3()> get,
                                               std::function<void(const Vector3&)> set, Vector3 to, float d) {
    auto t = std::make_shared<ValueTween<Vector3>>(std::move(get), std::move(set), to, d,
                                                   [](const Vector3& a, const Vector3& b, float x) { return Vector3::LerpUnclamped(a, b, x); });
    // Unclamped interpolation lets elastic and back eases run past the goal and return. The target
    // bound here is what Kill by target matches.
    t->SetTarget(target);
    return Register(t);
}

std::shared_ptr<ValueTween<float>> FloatTween(Object* target, std::function<float()> get, std::function<void(const float&)> set,
                                              float to, float d) {
    auto t = std::make_shared<ValueTween<float>>(std::move(get), std::move(set), to, d,
                                                 [](const float& a, const float& b, float x) { return Mathf::LerpUnclamped(a, b, x); });
    t->SetTarget(target);
    return Register(t);
}

class QuaternionTween : public Tween {
public:
    QuaternionTween(Transform* t, bool local, Quaternion to, float d) : t_(t), local_(local), to_(to) {
        duration_ = d;
        SetTarget(t);
    }

protected:
    void Begin() override { from_ = local_ ? t_->localRotation() : t_->rotation(); }
    void Apply(float x) override {
        if (Transform* t = t_.get()) {
            // The goal is stored as a rotation, so whole turns are lost: a goal of 370 degrees is
            // the same as 10.
            const Quaternion q = Quaternion::SlerpUnclamped(from_, to_, x);
            local_ ? t->SetLocalRotation(q) : t->SetRotation(q);
        }
    }

private:
    Ref<Transform> t_;
    bool local_;
    Quaternion from_, to_;
};

class EulerTween : public Tween {
public:
    EulerTween(Transform* t, bool local, Vector3 to, float d) : t_(t), local_(local), to_(to) {
        duration_ = d;
        SetTarget(t);
    }

protected:
    void Begin() override { from_ = local_ ? t_->localEulerAngles() : t_->eulerAngles(); }
    void Apply(float x) override {
        if (Transform* t = t_.get()) {
            // Interpolates the angles themselves, so whole turns survive: from 10 to 370 degrees
            // it passes 190 at the halfway point, where a quaternion blend would not move.
            const Quaternion q = Quaternion::Euler(Vector3::LerpUnclamped(from_, to_, x));
            local_ ? t->SetLocalRotation(q) : t->SetRotation(q);
        }
    }

private:
    Ref<Transform> t_;
    bool local_;
    Vector3 from_, to_;
};

// Shake offsets around the start value, made when the tween starts: `vibrato` moves a second,
// each turning roughly opposite the last, shrinking when fading out, ending back at zero.
class ShakeTween : public Tween {
public:
    ShakeTween(Transform* t, bool rotation, float d, Vector3 strength, int vibrato, float randomness, bool snapping, bool fadeOut)
        : t_(t), rotation_(rotation), strength_(strength), vibrato_(vibrato), randomness_(randomness), snapping_(snapping), fadeOut_(fadeOut) {
        duration_ = d;
        SetTarget(t);
        SetEase(Ease::Linear);
    }

protected:
    void Begin() override {
        Transform* t = t_.get();
        start_ = rotation_ ? t->localEulerAngles() : t->localPosition();
        // Vibrato 10 over 0.5 seconds gives 5 moves. At least two are needed, one to go out and
        // one to come back.
        int iterations = static_cast<int>(static_cast<float>(vibrato_) * duration_);
        if (iterations < 2) iterations = 2;
        float magnitude = strength_.magnitude();
        const float decay = magnitude / static_cast<float>(iterations);
        std::vector<double> durations(static_cast<size_t>(iterations));
        double sum = 0;
        for (int i = 0; i < iterations; ++i) {
            const double perc = (i + 1) / static_cast<double>(iterations);
            // When fading out the moves grow longer as they grow weaker. These are only weights,
            // scaled below to fill the duration: 5 moves weigh 1 to 5 parts of 15, so over 0.5
            // seconds the first takes about 0.033 and the last about 0.167.
            durations[static_cast<size_t>(i)] = fadeOut_ ? duration_ * perc : duration_ / iterations;
            sum += durations[static_cast<size_t>(i)];
        }
        float angle = Random::Range(0.0f, 360.0f);
        double at = 0;
        for (int i = 0; i < iterations; ++i) {
            Vector3 to{};
            if (i < iterations - 1) {
                if (i > 0) angle = angle - 180.0f + Random::Range(-randomness_, randomness_);
                // The circle below lies in the x-y plane; this tilt about the up axis turns part
                // of x into z.
                const Quaternion tilt = Quaternion::AngleAxis(Random::Range(-randomness_, randomness_), Vector3::up());
                const float rad = angle * Mathf::Deg2Rad;
                to = tilt * Vector3(std::cos(rad) * magnitude, std::sin(rad) * magnitude, 0);
                // The magnitude is the length of the whole strength vector, about 1.73 for (1, 1,
                // 1), so each axis is held to its own limit. An axis with strength 0 does not
                // move.
                to.x = Mathf::Clamp(to.x, -strength_.x, strength_.x);
                to.y = Mathf::Clamp(to.y, -strength_.y, strength_.y);
                to.z = Mathf::Clamp(to.z, -strength_.z, strength_.z);
                if (fadeOut_) magnitude -= decay;
            }
            at += durations[static_cast<size_t>(i)] / sum * duration_;
            points_.push_back({at, to});
        }
    }
    void Apply(float x) override {
        Transform* t = t_.get();
        if (!t || points_.empty()) return;
        const double time = static_cast<double>(x) * duration_;
        Vector3 prev{};
        double prevAt = 0;
        // Stands when rounding puts the time just past the last point; that point is zero, so the
        // value still ends at its start.
        Vector3 offset = points_.back().offset;
        for (auto& p : points_) {
            if (time <= p.at) {
                const double span = p.at - prevAt;
                const float f = span > 0 ? static_cast<float>((time - prevAt) / span) : 1.0f;
                offset = Vector3::LerpUnclamped(prev, p.offset, f);
                break;
            }
            prev = p.offset;
            prevAt = p.at;
        }
        Vector3 v = start_ + offset;
        // Rounds the final value, not the offset, so the result lies on whole units even when the
        // start does not.
        if (snapping_) v = {std::round(v.x), std::round(v.y), std::round(v.z)};
        rotation_ ? t->SetLocalEulerAngles(v) : t->SetLocalPosition(v);
    }

private:
    struct Point {
        double at;
        Vector3 offset;
    };
    Ref<Transform> t_;
    bool rotation_;
    Vector3 strength_;
    int vibrato_;
    float randomness_;
    bool snapping_, fadeOut_;
    Vector3 start_;
    std::vector<Point> points_;
};

class TextTween : public Tween {
public:
    TextTween(Object* target, std::function<void(const std::string&)> set, std::string text, float d)
        : set_(std::move(set)), text_(std::move(text)) {
        duration_ = d;
        SetTarget(target);
        SetEase(Ease::Linear);
        visible_ = VisibleLength(text_);
    }

protected:
    void Apply(float x) override {
        const size_t n = static_cast<size_t>(std::max(0, Mathf::RoundToInt(Mathf::Clamp01(x) * static_cast<float>(visible_))));
        // Skips the setter while the visible count is unchanged. shownOnce_ lets the first call
        // through even at 0, so the old text is cleared at once.
        if (n == shown_ && shownOnce_) return;
        shown_ = n;
        shownOnce_ = true;
        // At full count the text goes out unchanged. Before that, 10 visible characters at 0.34
        // round to 3.
        set_(n >= visible_ ? text_ : RevealPrefix(text_, n));
    }

private:
    std::function<void(const std::string&)> set_;
    std::string text_;
    size_t visible_ = 0, shown_ = 0;
    bool shownOnce_ = false;
};

// Has a duration of 0, so the first Goto after the delay finishes it and runs the function as its
// completion.
class CallTween : public Tween {
public:
    explicit CallTween(float delay, std::function<void()> fn) {
        SetDelay(delay);
        OnComplete(std::move(fn));
    }

protected:
    void Apply(float) override {}
};
}  // namespace

namespace Tweens {
TweenPtr Move(Transform* t, Vector3 to, float d) {
    // The closures hold a Ref, not the raw pointer, so they do nothing once the transform is gone.
    Ref<Transform> r(t);
    return Vec3Tween(t, [r] { return r ? r->position() : Vector3{}; }, [r](const Vector3& v) { if (r) r->SetPosition(v); }, to, d);
}
TweenPtr LocalMove(Transform* t, Vector3 to, float d) {
    Ref<Transform> r(t);
    return Vec3Tween(t, [r] { return r ? r->localPosition() : Vector3{}; }, [r](const Vector3& v) { if (r) r->SetLocalPosition(v); }, to, d);
}
namespace {
TweenPtr MoveAxis(Transform* t, int axis, float to, float d) {
    Ref<Transform> r(t);
    return FloatTween(
        t, [r, axis] { return r ? r->position()[axis] : 0.0f; },
        [r, axis](const float& v) {
            if (!r) return;
            // Reads the position afresh on each write and changes one component, so tweens on the
            // other axes can run at the same time.
            Vector3 p = r->position();
            p[axis] = v;
            r->SetPosition(p);
        },
        to, d);
}
}  // namespace
TweenPtr MoveX(Transform* t, float to, float d) { return MoveAxis(t, 0, to, d); }
TweenPtr MoveY(Transform* t, float to, float d) { return MoveAxis(t, 1, to, d); }
TweenPtr MoveZ(Transform* t, float to, float d) { return MoveAxis(t, 2, to, d); }
TweenPtr Rotate(Transform* t, Vector3 euler, float d, RotateMode mode) {
    if (mode == RotateMode::Fast) return Register(std::make_shared<QuaternionTween>(t, false, Quaternion::Euler(euler), d));
    return Register(std::make_shared<EulerTween>(t, false, euler, d));
}
TweenPtr LocalRotate(Transform* t, Vector3 euler, float d, RotateMode mode) {
    if (mode == RotateMode::Fast) return Register(std::make_shared<QuaternionTween>(t, true, Quaternion::Euler(euler), d));
    return Register(std::make_shared<EulerTween>(t, true, euler, d));
}
TweenPtr LocalRotateQuaternion(Transform* t, Quaternion to, float d) {
    return Register(std::make_shared<QuaternionTween>(t, true, to, d));
}
TweenPtr Scale(Transform* t, Vector3 to, float d) {
    Ref<Transform> r(t);
    return Vec3Tween(t, [r] { return r ? r->localScale() : Vector3{}; }, [r](const Vector3& v) { if (r) r->SetLocalScale(v); }, to, d);
}
TweenPtr Scale(Transform* t, float to, float d) { return Scale(t, Vector3(to, to, to), d); }
TweenPtr ShakePosition(Transform* t, float d, Vector3 strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
    return Register(std::make_shared<ShakeTween>(t, false, d, strength, vibrato, randomness, snapping, fadeOut));
}
TweenPtr ShakePosition(Transform* t, float d, float strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
    return ShakePosition(t, d, Vector3(strength, strength, strength), vibrato, randomness, snapping, fadeOut);
}
TweenPtr ShakeRotation(Transform* t, float d, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    return Register(std::make_shared<ShakeTween>(t, true, d, strength, vibrato, randomness, false, fadeOut));
}
TweenPtr Float(Object* target, std::function<float()> get, std::function<void(float)> set, float to, float d) {
    return FloatTween(target, std::move(get), [set](const float& v) { set(v); }, to, d);
}
TweenPtr Vector(Object* target, std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float d) {
    return Vec3Tween(target, std::move(get), [set](const Vector3& v) { set(v); }, to, d);
}
TweenPtr ColorTo(Object* target, std::function<Color()> get, std::function<void(Color)> set, Color to, float d) {
    auto t = std::make_shared<ValueTween<Color>>(std::move(get), [set](const Color& c) { set(c); }, to, d,
                                                 [](const Color& a, const Color& b, float x) {
                                                     // Channels are not clamped, so an overshooting ease
                                                     // can push them outside the range between the two
                                                     // colours.
                                                     return Color{Mathf::LerpUnclamped(a.r, b.r, x), Mathf::LerpUnclamped(a.g, b.g, x),
                                                                  Mathf::LerpUnclamped(a.b, b.b, x), Mathf::LerpUnclamped(a.a, b.a, x)};
                                                 });
    t->SetTarget(target);
    return Register(t);
}
TweenPtr Text(Object* target, std::function<void(const std::string&)> set, std::string text, float d) {
    return Register(std::make_shared<TextTween>(target, std::move(set), std::move(text), d));
}
TweenPtr DelayedCall(float delay, std::function<void()> fn, bool realtime) {
    // No target is bound, so the call outlives whatever object asked for it unless the returned
    // tween is killed or KillAll runs.
    auto t = std::make_shared<CallTween>(delay, std::move(fn));
    t->SetUpdate(realtime);
    return Register(t);
}
// The class needs its namespace here because this function hides its name.
SequencePtr Sequence() { return Register(std::make_shared<nw::Sequence>()); }
int Kill(const Object* target, bool complete) {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->tweens().Kill(target, complete) : 0;
}
}  // namespace Tweens

}  // namespace nw
