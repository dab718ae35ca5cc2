/*
 * Moves the car along a curve sampled once at the start, and hands the scene over when a trigger
 * is hit. Start builds the samples and places the car; from then on Update advances pathProgress
 * by speed over curve length, and the position and facing are read from the samples. _MoveCar only
 * records the button and switches the engine sound, so the motion itself happens in Drive.
 * canMovement gates the whole frame step, and Arrive clears it to end the drive.
 */
#include "src/world/CarController.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/time/Time.h"
#include "src/ui/ToastNotification.h"

namespace nw {

NW_REGISTER_COMPONENT(CarController, Component) {
    t.Field("isEnginRunning", &CarController::isEnginRunning);
    t.Field("startEngin", &CarController::startEngin);
    t.Field("idlePose", &CarController::idlePose);
    t.Field("isMoving", &CarController::isMoving);
    t.Field("maxSpeed", &CarController::maxSpeed);
    t.Field("acceleration", &CarController::acceleration);
    t.Field("deceleration", &CarController::deceleration);
    t.Field("minRotationSpeed", &CarController::minRotationSpeed);
    t.Field("rotationSpeedAtMaxSpeed", &CarController::rotationSpeedAtMaxSpeed);
    t.Field("rotationPredictionDistance", &CarController::rotationPredictionDistance);
    t.Field("loopPath", &CarController::loopPath);
    t.Field("waypoints", &CarController::waypoints);
    t.Field("reachedDestination", &CarController::reachedDestination);
    t.Field("pathTension", &CarController::pathTension);
    t.Field("pathResolution", &CarController::pathResolution);
    t.Field("soundController", &CarController::soundController);
    t.Field("currentSpeed", &CarController::currentSpeed);
    t.Field("pathProgress", &CarController::pathProgress);
    t.Field("smoothedPath", &CarController::smoothedPath);
    t.Field("targetDirection", &CarController::targetDirection);
    t.Field("targetRotation", &CarController::targetRotation);
    t.Field("canMovement", &CarController::canMovement);
    t.Field("canShowGizmo", &CarController::canShowGizmo);
    t.Field("pathColor", &CarController::pathColor);
    t.Field("waypointColor", &CarController::waypointColor);
    t.Field("currentTargetColor", &CarController::currentTargetColor);
    t.Field("waypointSize", &CarController::waypointSize);
    t.Method("_MoveCar", &CarController::_MoveCar);
    t.Method("CanGetInput", &CarController::CanGetInput);
}

NW_REGISTER_COMPONENT(CarTrigger, Component) {
    t.Field("loadingGameplay", &CarTrigger::loadingGameplay);
    t.Field("event", &CarTrigger::event);
    t.Field("cantrigger", &CarTrigger::cantrigger);
}

// ---- the curve

Vector3 CarController::CardinalPoint(Vector3 c0, Vector3 c1, Vector3 c2, Vector3 c3, float t, float tension) {
    // Hermite form: the curve passes through c1 at t = 0 and c2 at t = 1, while c0 and c3 only
    // shape the tangents there. Tension 0.5 gives k = 0.25; tension 1 makes both tangents zero.
    const float k = (1 - tension) * 0.5f;
    const Vector3 m1 = (c2 - c0) * k;
    const Vector3 m2 = (c3 - c1) * k;
    const float t2 = t * t, t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1;
    const float h10 = t3 - 2 * t2 + t;
    const float h01 = -2 * t3 + 3 * t2;
    const float h11 = t3 - t2;
    return c1 * h00 + m1 * h10 + c2 * h01 + m2 * h11;
}

void CarController::BuildPath() {
    smoothedPath.clear();
    if (waypoints.size() < 2) return;
    std::vector<Vector3> p;
    // Empty waypoint entries are skipped, and the curve joins the points on either side of them.
    for (const Ref<Transform>& w : waypoints)
        if (w) p.push_back(w->position());
    if (p.empty()) return;
    const Vector3 first = p.front(), last = p.back();
    std::vector<Vector3> c;
    c.reserve(p.size() + 3);
    // The window of four needs a neighbour before and after each segment. For a loop of A, B, C
    // the controls are C, A, B, C, A, B, whose three windows draw A to B, B to C and C to A.
    if (loopPath) {
        c.push_back(last);
        c.insert(c.end(), p.begin(), p.end());
        c.push_back(p[0]);
        c.push_back(p.size() > 1 ? p[1] : p[0]);
    } else {
        c.push_back(first);
        c.insert(c.end(), p.begin(), p.end());
        c.push_back(last);
        c.push_back(last);
    }
    const float steps = 1.0f / pathResolution;
    // A zero resolution gives infinite steps and a negative one gives negative steps; both add no
    // samples. At 0.1 there are 11 samples per window, and the end of one window repeats the start
    // of the next.
    if (std::isfinite(steps) && steps >= 0) {
        const int m = static_cast<int>(std::floor(steps));
        for (size_t i = 0; i + 3 < c.size(); ++i)
            for (int j = 0; j <= m; ++j)
                smoothedPath.push_back(CardinalPoint(c[i], c[i + 1], c[i + 2], c[i + 3], pathResolution * static_cast<float>(j), pathTension));
    }
    if (!loopPath) smoothedPath.push_back(last);
}

float CarController::PathLength() const {
    float length = 0;
    for (size_t i = 1; i < smoothedPath.size(); ++i) length += Vector3::Distance(smoothedPath[i - 1], smoothedPath[i]);
    return length;
}

int CarController::SampleIndex(float progress) const {
    // Progress is spread evenly over the samples: with 45 of them, 0.5 falls on index 22, and only
    // 1 reaches the last index, 44.
    const float f = progress * static_cast<float>(static_cast<int>(smoothedPath.size()) - 1);
    return static_cast<int>(std::floor(f));
}

Vector3 CarController::PositionAt(float progress) const {
    const int count = static_cast<int>(smoothedPath.size());
    if (count == 0) return transform()->position();
    const float f = progress * static_cast<float>(count - 1);
    const int i = static_cast<int>(std::floor(f));
    // Outside the samples the nearest end is returned, which also keeps i + 1 within the vector
    // below.
    if (i < 0) return smoothedPath.front();
    if (i >= count - 1) return smoothedPath.back();
    return Vector3::Lerp(smoothedPath[i], smoothedPath[i + 1], Mathf::Clamp01(f - static_cast<float>(i)));
}

// ---- the drive

void CarController::Start() { StartCoroutine(StartRoutine()); }

Routine CarController::StartRoutine() {
    if (!waypoints.empty()) {
        BuildPath();
        if (!smoothedPath.empty()) {
            transform()->SetPosition(smoothedPath.front());
            if (waypoints[0]) transform()->SetRotation(waypoints[0]->rotation());
        } else if (waypoints[0]) {
            // One waypoint: the car simply stands on it.
            transform()->SetPositionAndRotation(waypoints[0]->position(), waypoints[0]->rotation());
        }
    }
    // With the engine already running the hint comes after 0.7 s; otherwise the ignition pose
    // shows for 2 s, with the engine sound starting 0.5 s into it.
    if (isEnginRunning) {
        co_await Wait(0.7f);
        if (soundController) soundController->StartEngine(true);
    } else {
        if (idlePose) idlePose->SetActive(false);
        if (startEngin) startEngin->SetActive(true);
        co_await Wait(0.5f);
        if (soundController) soundController->StartEngine(false);
        co_await Wait(1.5f);
        if (idlePose) idlePose->SetActive(true);
        if (startEngin) startEngin->SetActive(false);
    }
    ToastNotification::Show("Press Race Button", 5.0f);
}

void CarController::_MoveCar(bool state) {
    isMoving = state;
    // A car still rolling keeps its engine sound as it is, so pressing the button again while
    // coasting does not restart it. The new button state has already been stored by then.
    if (currentSpeed > 0.01f) return;
    if (!soundController) return;
    if (state) soundController->StartEngine(isEnginRunning);
    else soundController->StopEngine();
}

void CarController::CanGetInput(bool state) { canMovement = state; }

void CarController::Update() {
    if (!canMovement) return;
    Drive();
    if (soundController) soundController->UpdateEngineSound(maxSpeed > 0 ? currentSpeed / maxSpeed : 0);
}

// Turns a distance into a share of the curve: at speed 5 on a curve of 50 units, a frame of 0.02 s
// adds 0.002.
void CarController::Advance(float length) {
    // A path of no length is covered at once.
    const float step = length > 0 ? currentSpeed * Time::deltaTime() / length : 1.0f;
    pathProgress = Mathf::Clamp01(pathProgress + step);
}

void CarController::Drive() {
    if (waypoints.size() < 2 || smoothedPath.empty()) return;
    const float dt = Time::deltaTime();
    const int last = static_cast<int>(smoothedPath.size()) - 1;
    Transform* t = transform();
    if (isMoving) {
        currentSpeed = Mathf::MoveTowards(currentSpeed, maxSpeed, acceleration * dt);
        const float length = PathLength();
        Advance(length);
        const bool onCurve = SampleIndex(pathProgress) < last;
        Vector3 p;
        if (onCurve) {
            p = PositionAt(pathProgress);
            const float q = Mathf::Clamp01(pathProgress + (length > 0 ? rotationPredictionDistance / length : 1.0f));
            // When the look-ahead point runs past the last sample, the previous targetDirection is
            // kept and the car goes on turning towards it.
            if (SampleIndex(q) < last) {
                const Vector3 d = PositionAt(q) - p;
                // Samples can coincide, and a direction between equal points has no meaning; zero
                // marks that, and the turn below is skipped.
                targetDirection = d.magnitude() > 0.00001f ? d.normalized() : Vector3::zero();
            }
        }
        if (targetDirection != Vector3::zero()) {
            targetRotation = Quaternion::LookRotation(targetDirection, Vector3::up());
            // The turning factor grows with speed: with the defaults, 2.5 units per second gives
            // 3, so a frame of 0.02 s covers 0.06 of the remaining angle. The cap of 1 keeps a
            // long frame from turning past the target.
            const float turn = minRotationSpeed + (rotationSpeedAtMaxSpeed - minRotationSpeed) *
                                                      Mathf::Clamp01(maxSpeed > 0 ? currentSpeed / maxSpeed : 0);
            t->SetRotation(Quaternion::Slerp(t->rotation(), targetRotation, std::min(1.0f, turn * dt)));
        }
        if (onCurve) t->SetPosition(p);
        // Must stay the last step, since a listener of reachedDestination may destroy the car.
        if (pathProgress >= 0.8f) Arrive();
        return;
    }
    // Coasting moves the car without turning it and does not test for arrival; that happens only
    // on frames with the button held.
    currentSpeed = Mathf::MoveTowards(currentSpeed, 0, deceleration * dt);
    if (currentSpeed <= 0) return;
    if (currentSpeed > 0.01f) {
        Advance(PathLength());
        if (SampleIndex(pathProgress) < last) t->SetPosition(PositionAt(pathProgress));
    }
}

void CarController::Arrive() {
    // Cleared before the event, so a listener that calls CanGetInput(true) has the last word.
    canMovement = false;
    Ref<CarController> self(this);
    reachedDestination.Invoke();
    if (!self) return;
    const Transform* lastPoint = nullptr;
    // Searches from the back for a waypoint that still exists, and the car takes its rotation.
    for (auto it = waypoints.rbegin(); it != waypoints.rend() && !lastPoint; ++it) lastPoint = it->get();
    if (lastPoint) transform()->SetRotation(lastPoint->rotation());
    // A loop starts over from the first sample and keeps the button state, so it drives on as soon
    // as canMovement is set again. An open path keeps its progress and drops the button.
    if (loopPath) pathProgress = 0;
    else isMoving = false;
}

// ---- CarTrigger

void CarTrigger::OnTriggerEnter(Collider* other) {
    if (!cantrigger || !other || !other->CompareTag("Player")) return;
    // Acts as a release of the race button, so the car coasts to a stop and is not halted on the
    // spot.
    if (CarController* car = FindObjectOfType<CarController>()) car->_MoveCar(false);
    Ref<CarTrigger> self(this);
    event.Invoke();
    if (!self) return;
    // The event may have switched this object off, in which case no hand-over is started, yet the
    // trigger still counts as used.
    if (gameObject()->activeInHierarchy())
        StartCoroutine(HandOver(Ref<GameObject>(other->transform()->root()->gameObject())));
    cantrigger = false;
}

Routine CarTrigger::HandOver(Ref<GameObject> car) {
    co_await Wait(1.0f);
    if (loadingGameplay) loadingGameplay->SetActive(true);
    // The car is held by reference because it may be gone after the wait. It is hidden only once
    // the loading screen is on.
    if (car) car->SetActive(false);
    co_await Wait(1.0f);
}

}  // namespace nw
