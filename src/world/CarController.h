#pragma once
// The opening drive. The car is placed, not simulated: frame by frame it moves along a cardinal
// spline sampled through the authored waypoints while the race button is held, coasts when it
// is released, and turns to face a point a little further along the curve. At eight tenths of
// the curve's length the drive ends and fires reachedDestination. CarTrigger, a volume on the
// route, hands over to the gameplay's loading screen when the car drives into it.
#include <vector>

#include "engine/base/Math.h"
#include "engine/events/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Routine.h"
#include "src/world/CarSoundController.h"

namespace nw {

class CarController : public Component {
public:
    bool isEnginRunning = false;      // the engine runs from the start (no ignition pose)
    Ref<GameObject> startEngin;       // the driver's ignition pose
    Ref<GameObject> idlePose;         // the driver's idle pose
    bool isMoving = false;            // the race button is held
    float maxSpeed = 5;               // units per second
    float acceleration = 2;           // units per second squared while the button is held
    float deceleration = 3;           // units per second squared while coasting
    float minRotationSpeed = 1;       // turning factor at rest
    float rotationSpeedAtMaxSpeed = 5;  // turning factor at top speed
    float rotationPredictionDistance = 1;  // look-ahead along the curve, units
    bool loopPath = true;             // the last waypoint joins the first
    std::vector<Ref<Transform>> waypoints;
    EventList reachedDestination;
    float pathTension = 0.5f;         // 0 gives a Catmull-Rom curve
    float pathResolution = 0.1f;      // curve parameter step between samples
    Ref<CarSoundController> soundController;
    float currentSpeed = 0;
    float pathProgress = 0;           // fraction of the curve's length, 0..1
    std::vector<Vector3> smoothedPath;
    Vector3 targetDirection = Vector3::zero();
    Quaternion targetRotation = Quaternion::identity();
    bool canMovement = true;

    // Authoring-view drawing only.
    bool canShowGizmo = false;
    Color pathColor = Color::blue();
    Color waypointColor = Color::red();
    Color currentTargetColor{1, 0.92156863f, 0.015686275f, 1};
    float waypointSize = 0.3f;

    void Start() override;
    void Update() override;

    // The race button: pressed (true) and released (false).
    void _MoveCar(bool state);
    void CanGetInput(bool state);

    // ---- the curve
    void BuildPath();
    float PathLength() const;
    // The sample index a progress value falls on.
    int SampleIndex(float progress) const;
    // The position for a progress value; only meaningful while SampleIndex is below the last.
    Vector3 PositionAt(float progress) const;
    // The cardinal spline of one window of four control points at parameter t.
    static Vector3 CardinalPoint(Vector3 c0, Vector3 c1, Vector3 c2, Vector3 c3, float t, float tension);

private:
    Routine StartRoutine();
    void Drive();
    void Advance(float length);
    void Arrive();
};

class CarTrigger : public Component {
public:
    Ref<GameObject> loadingGameplay;  // the loading screen whose target is the gameplay
    EventList event;
    bool cantrigger = true;           // fires once

    void OnTriggerEnter(Collider* other) override;

private:
    Routine HandOver(Ref<GameObject> car);
};

}  // namespace nw
