#pragma once
// A spherical sound area: its sound starts when the listener comes within the radius, grows
// louder towards the centre, fades out when the listener leaves, and may be limited to one
// play. The in-range test is a job on the engine's job system, scheduled and completed within
// the zone's frame step: the frame thread writes both positions into the shared one-element
// buffers, the job writes the answer, and the frame thread reads it after Complete().
#include "engine/audio/AudioSource.h"
#include "engine/base/Math.h"
#include "engine/jobs/Jobs.h"
#include "engine/scene/Component.h"

namespace nw {

struct DistanceCheckJob {
    NativeValue<Vector3> zonePos;
    NativeValue<Vector3> listenerPos;
    float triggerRadius = 0;
    NativeValue<bool> result;

    // In range when the distance is at most the radius (the rim counts).
    void Execute();
};

class AudioZone : public Component {
public:
    float triggerRadius = 10;
    bool playOnce = false;   // the sound may start only once per zone life
    bool loop = false;       // loops; also keeps playing silently outside the zone
    bool debug = false;      // log the test every frame
    float maxVolume = 1;     // at the centre
    float minVolume = 0.1f;  // at the rim
    float fadeSpeed = 2;     // volume per second
    Ref<AudioSource> audioSource;
    bool hasPlayed = false;
    NativeValue<Vector3> zonePosition;
    NativeValue<Vector3> listenerPosition;
    NativeValue<bool> result;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The volume the zone fades towards at distance d, inside the radius.
    float TargetVolume(float d) const;
};

}  // namespace nw
