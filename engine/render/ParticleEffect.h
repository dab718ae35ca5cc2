#pragma once
// Simple particle effects: rain over an area, smoke rising and spreading, a muzzle flash, a
// blood splash thrown forward, and flickering sparks. Simulated on the engine clock (game time,
// so a paused game freezes them) with a generator seeded from the game's seed and the
// object's path: headless and windowed runs hold the same particles frame by frame.
//
// Particles live in world space from where they were emitted. A cycle lasts `duration`
// seconds: `burstCount` particles at its start, then `emissionRate` per second; a looping
// effect starts the next cycle, a one-shot stops emitting and stops playing when its last
// particle dies. Stop() ends emission at once and lets the living particles fade out.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Random.h"
#include "engine/scene/Component.h"

namespace nw {

enum class ParticleKind { Rain, Smoke, MuzzleFlash, BloodSplash, Flicker };

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    float seed = 0;  // 0..1, for per-particle variation in the look
};

class ParticleEffect : public Component {
public:
    ParticleKind kind = ParticleKind::Smoke;
    bool playOnAwake = true;
    bool loop = true;
    float duration = 1.0f;
    float emissionRate = 10.0f;   // per second
    int burstCount = 0;
    float lifetime = 2.0f;        // seconds each particle lives (varied by up to a quarter less)
    float startSpeed = 1.0f;      // metres per second
    float startSize = 0.1f;       // metres
    Color color = Color::white();
    Vector3 shapeSize{0.2f, 0.2f, 0.2f};  // box (world axes) around the object particles start in
    float spread = 25.0f;         // degrees around the object's forward, for thrown particles
    float gravityModifier = 1.0f; // blood and sparks fall with it; rain and smoke ignore it
    int maxParticles = 500;

    void OnEnable() override;
    void Update() override;

    void Play();
    void Stop();
    void Clear();
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return cycleTime_; }
    const std::vector<Particle>& particles() const { return particles_; }

    // Steps the particles by dt seconds (Update does this with the frame's game time).
    void Simulate(float dt);

private:
    void EnsureSeeded();
    void StartCycle();
    void EmitOne();

    std::vector<Particle> particles_;
    RandomGenerator rng_;
    bool seeded_ = false;
    bool playing_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float emitAccumulator_ = 0;
};

}  // namespace nw
