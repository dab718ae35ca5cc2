/*
 * Emits, moves and retires particles for five kinds of effect. Play() starts a cycle with its
 * burst; after that each Simulate() step ages and moves the living particles, removes the dead,
 * emits by rate and handles the end of the cycle. `playing_` covers the whole life of the effect
 * and `emitting_` just the part that makes new particles, so a finished one-shot stays playing
 * until its last particle is gone. Random draws come from the component's own generator, seeded at
 * the first emission.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"

namespace nw {

void ParticleEffect::EnsureSeeded() {
    if (seeded_) return;
    // The effect's own stream, so effects never shift the game's draws; the same for the same
    // seed and object path on every run.
    uint32_t h = 2166136261u;
    for (char c : gameObject()->Path()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    const Engine* e = Engine::CurrentOrNull();
    // The path hash separates objects and the multiplied engine seed separates runs with different
    // seeds; without an engine the seed counts as 1.
    rng_.Seed(h ^ ((e ? e->options().seed : 1u) * 0x9E3779B9u));
    seeded_ = true;
}

void ParticleEffect::OnEnable() {
    // Enabling again while still playing leaves the current cycle alone instead of firing a second
    // burst.
    if (playOnAwake && !playing_) Play();
}

void ParticleEffect::StartCycle() {
    cycleTime_ = 0;
    // Drops the fraction of a particle left from the previous cycle, so each cycle starts its rate
    // count from nothing.
    emitAccumulator_ = 0;
    emitting_ = true;
    Emit(burstCount);
}

void ParticleEffect::Play() {
    // A looping effect already running carries on; a one-shot starts over (each shot flashes).
    if (playing_ && loop) return;
    playing_ = true;
    StartCycle();
}

void ParticleEffect::Stop() {
    // Living particles are left in place; Simulate() goes on ageing and moving them without
    // emitting.
    playing_ = false;
    emitting_ = false;
}

void ParticleEffect::Clear() { particles_.clear(); }

void ParticleEffect::Emit(int count) {
    EnsureSeeded();
    // Particles beyond the cap are dropped, not queued for later. A negative cap counts as zero
    // and a negative count emits nothing.
    for (int i = 0; i < count && particleCount() < std::max(0, maxParticles); ++i) EmitOne();
}

void ParticleEffect::EmitOne() {
    const Transform* t = transform();
    const Vector3 origin = t->position();
    auto inBox = [&](float yLo, float yHi) {
        return origin + Vector3(rng_.Range(-0.5f, 0.5f) * shapeSize.x, rng_.Range(yLo, yHi) * shapeSize.y,
                                rng_.Range(-0.5f, 0.5f) * shapeSize.z);
    };
    auto inCone = [&]() {
        // The square root spreads directions about evenly over the cone's cross-section; a plain
        // draw would crowd its axis. With spread 25, a draw of 0.25 gives 12.5 degrees.
        const float theta = spread * std::sqrt(rng_.Value()) * Mathf::Deg2Rad;
        const float phi = rng_.Range(0.0f, 2.0f * Mathf::PI);
        return t->rotation() * Vector3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    };
    Particle p;
    // A lifetime of 2 gives 1.5 to 2 seconds; the floor keeps a zero or negative setting from
    // making particles with no life at all.
    p.lifetime = std::max(0.01f, lifetime * rng_.Range(0.75f, 1.0f));
    p.size = startSize * rng_.Range(0.7f, 1.3f);
    p.seed = rng_.Value();
    switch (kind) {
        case ParticleKind::Rain:
            // Rain starts between the object's height and shapeSize.y above it, while the other
            // kinds use a box centred on the object.
            p.position = inBox(0.0f, 1.0f);
            p.velocity = Vector3(rng_.Range(-0.05f, 0.05f), -1.0f, rng_.Range(-0.05f, 0.05f)) * startSpeed;
            break;
        case ParticleKind::Smoke:
            p.position = inBox(-0.5f, 0.5f);
            p.velocity = Vector3(rng_.Range(-0.15f, 0.15f), rng_.Range(0.6f, 1.0f), rng_.Range(-0.15f, 0.15f)) * startSpeed;
            break;
        case ParticleKind::MuzzleFlash:
            p.position = inBox(-0.5f, 0.5f);
            p.velocity = inCone() * (startSpeed * rng_.Range(0.3f, 1.0f));
            break;
        case ParticleKind::BloodSplash:
            p.position = inBox(-0.5f, 0.5f);
            p.velocity = inCone() * (startSpeed * rng_.Range(0.4f, 1.0f));
            break;
        case ParticleKind::Flicker:
            p.position = inBox(-0.5f, 0.5f);
            p.velocity = Vector3(rng_.Range(-1.0f, 1.0f), rng_.Range(-0.2f, 1.0f), rng_.Range(-1.0f, 1.0f)) * startSpeed;
            break;
    }
    particles_.push_back(p);
}

void ParticleEffect::Simulate(float dt) {
    if (dt <= 0) return;
    const float g = 9.81f * gravityModifier;
    for (Particle& p : particles_) {
        p.age += dt;
        switch (kind) {
            case ParticleKind::Rain: break;  // already at terminal speed
            case ParticleKind::Smoke: {
                // Drag, a little lift and a slow sideways wander.
                p.velocity *= std::max(0.0f, 1.0f - 0.6f * dt);
                p.velocity.y += 0.15f * dt;
                // The particle's seed shifts the phase of the wander, so puffs born together do
                // not sway in step.
                const float w = p.age * 0.8f + p.seed * 10.0f;
                p.velocity.x += std::sin(w * 1.7f) * 0.08f * dt;
                p.velocity.z += std::cos(w * 1.3f) * 0.08f * dt;
                break;
            }
            // Drag is clamped at zero because a long step would otherwise reverse the motion: a dt
            // of 0.05 keeps 0.6 of the speed, and from 0.125 upwards nothing remains.
            case ParticleKind::MuzzleFlash: p.velocity *= std::max(0.0f, 1.0f - 8.0f * dt); break;
            case ParticleKind::BloodSplash:
                p.velocity.y -= g * dt;
                p.velocity *= std::max(0.0f, 1.0f - 1.0f * dt);
                break;
            case ParticleKind::Flicker:
                p.velocity.y -= g * 0.3f * dt;
                p.velocity *= std::max(0.0f, 1.0f - 1.5f * dt);
                break;
        }
        p.position += p.velocity * dt;
    }
    // The dead are removed before emission, so their places under maxParticles are free in the
    // same step. New particles are first aged and moved in the next one.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());

    if (playing_ && emitting_) {
        cycleTime_ += dt;
        const float cycle = std::max(duration, 0.001f);
        float emitTime = dt;
        // With duration 1 and a dt of 0.05 that brings cycleTime_ to 1.02, only 0.03 seconds count
        // towards emission.
        if (cycleTime_ >= cycle) emitTime -= cycleTime_ - cycle;  // only the part inside this cycle
        emitAccumulator_ += std::max(0.0f, emissionRate) * std::max(0.0f, emitTime);
        // Whole particles are emitted and the fraction is carried over: at 10 per second and 60
        // steps per second each step adds about 0.17, so one appears roughly every sixth step.
        const int n = static_cast<int>(emitAccumulator_);
        emitAccumulator_ -= static_cast<float>(n);
        Emit(n);
        if (cycleTime_ >= cycle) {
            if (loop) {
                // The overshoot is taken before StartCycle() zeroes the clock and is put back
                // after it. With duration 1 and cycleTime_ at 2.3, one new cycle starts at about
                // 0.3.
                const float over = std::fmod(cycleTime_ - cycle, cycle);
                StartCycle();
                cycleTime_ = over;
            } else {
                emitting_ = false;
            }
        }
    }
    // Ends a one-shot once its emission is over and no particle is left; isPlaying() turns false
    // here.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleEffect::Update() { Simulate(Time::deltaTime()); }

NW_REGISTER_ENUM(ParticleKind, {{"Rain", ParticleKind::Rain},
                                {"Smoke", ParticleKind::Smoke},
                                {"MuzzleFlash", ParticleKind::MuzzleFlash},
                                {"BloodSplash", ParticleKind::BloodSplash},
                                {"Flicker", ParticleKind::Flicker}});

NW_REGISTER_COMPONENT(ParticleEffect, Component) {
    t.Field("kind", &ParticleEffect::kind);
    t.Field("playOnAwake", &ParticleEffect::playOnAwake);
    t.Field("loop", &ParticleEffect::loop);
    t.Field("duration", &ParticleEffect::duration);
    t.Field("emissionRate", &ParticleEffect::emissionRate);
    t.Field("burstCount", &ParticleEffect::burstCount);
    t.Field("lifetime", &ParticleEffect::lifetime);
    t.Field("startSpeed", &ParticleEffect::startSpeed);
    t.Field("startSize", &ParticleEffect::startSize);
    t.Field("color", &ParticleEffect::color);
    t.Field("shapeSize", &ParticleEffect::shapeSize);
    t.Field("spread", &ParticleEffect::spread);
    t.Field("gravityModifier", &ParticleEffect::gravityModifier);
    t.Field("maxParticles", &ParticleEffect::maxParticles);
    t.Method("Play", &ParticleEffect::Play);
    t.Method("Stop", &ParticleEffect::Stop);
    t.Method("Clear", &ParticleEffect::Clear);
    t.Method("Emit", &ParticleEffect::Emit);
}

}  // namespace nw
