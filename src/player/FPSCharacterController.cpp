/*
 * Turns input into motion of the body in Update, then places the camera and plays sounds in
 * LateUpdate. Movement takes its heading from the camera as the previous frame left it, while the
 * camera takes its position from the body just moved, so the two passes depend on each other
 * across frames. Vertical speed is carried from frame to frame in currentVelocity, and ground
 * speed is rebuilt from the input. The cursor lock is tracked in a flag, so that it is released
 * when time stops or the component is disabled.
 */
#include "src/player/FPSCharacterController.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/Register.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_COMPONENT(FPSCharacterController, Component) {
    using C = FPSCharacterController;
    t.Field("inputAxis_MoveHorizontal", &C::inputAxis_MoveHorizontal);
    t.Field("inputAxis_MoveVertical", &C::inputAxis_MoveVertical);
    t.Field("inputAxis_MouseX", &C::inputAxis_MouseX);
    t.Field("inputAxis_MouseY", &C::inputAxis_MouseY);
    t.Field("moveSpeed_Walk", &C::moveSpeed_Walk);
    t.Field("moveSpeed_Run", &C::moveSpeed_Run);
    t.Field("gravityMultiplier", &C::gravityMultiplier);
    t.Field("cameraHeight", &C::cameraHeight);
    t.Field("cameraMouseSensitivity", &C::cameraMouseSensitivity);
    t.Field("cameraMinPitch", &C::cameraMinPitch);
    t.Field("cameraMaxPitch", &C::cameraMaxPitch);
    t.Field("cameraTransform", &C::cameraTransform);
    t.Field("audioSource", &C::audioSource);
    t.Field("footstepSounds", &C::footstepSounds);
    t.Field("walkStepInterval", &C::walkStepInterval);
    t.Field("runStepInterval", &C::runStepInterval);
    t.Field("landingSoundVolume", &C::landingSoundVolume);
    t.Field("runInputHeld", &C::runInputHeld);
    t.Field("cameraPitch", &C::cameraPitch);
    t.Field("cameraYaw", &C::cameraYaw);
    t.Field("movementInput", &C::movementInput);
    t.Field("inputMouseDelta", &C::inputMouseDelta);
    t.Field("characterController", &C::characterController);
    t.Field("nextStepTime", &C::nextStepTime);
    t.Field("wasGroundedLastFrame", &C::wasGroundedLastFrame);
    t.Field("currentVelocity", &C::currentVelocity);
}

namespace {
// Vectors shorter than this count as zero, which keeps UpdateInput from dividing by zero and
// UpdateMovement from normalizing nothing.
constexpr float kInputEpsilon = 0.00001f;
// A small constant push while grounded keeps the mover on the floor and on slopes.
constexpr float kGroundedPush = -0.5f;
}  // namespace

bool FPSCharacterController::IsRunning() const {
    const CharacterMover* mover = characterController.get();
    if (!mover || !mover->isGrounded() || !runInputHeld) return false;
    const Vector3 v = mover->velocity();
    // Compares the squared speed to spare a root: 0.3 and 0.2 give 0.09 + 0.04 = 0.13, which
    // counts as running. The vertical part is left out, so the grounded push adds nothing.
    return v.x * v.x + v.z * v.z > 0.1f;
}

float FPSCharacterController::GetMoveVelocityMagnitude() const {
    const CharacterMover* mover = characterController.get();
    if (!mover || !mover->isGrounded()) return 0;
    const Vector3 v = mover->velocity();
    return Mathf::Sqrt(v.x * v.x + v.z * v.z);
}

void FPSCharacterController::Awake() {
    characterController = Ref<CharacterMover>(GetComponent<CharacterMover>());
    if (!characterController) {
        Log::Error("CharacterController component missing!", this);
        SetEnabled(false);
        return;
    }
    Input::state().SetCursorLockState(CursorLockMode::Locked);
    Input::state().SetCursorVisible(false);
    // Set together with the lock, so that OnDisable knows there is a lock to release.
    holdsPointer_ = true;
    if (Transform* cam = cameraTransform.get()) {
        const Vector3 e = cam->eulerAngles();
        cameraPitch = e.x;
        // Yaw continues from the heading the camera was placed with, so the first LateUpdate does
        // not swing the view round.
        cameraYaw = e.y;
    } else {
        Log::Error("Camera Transform reference is missing!", this);
        SetEnabled(false);
    }
}

void FPSCharacterController::KeepPointer() {
    // On a touch screen there is no pointer to lock (and a desktop that turns mouse presses
    // into touches must not pin the "finger" to the middle of the window).
    const bool playing = Time::timeScale() > 0 && !Input::state().touchInUse();
    // The cursor is touched just when the wanted state changes, not on each frame.
    if (playing == holdsPointer_) return;
    holdsPointer_ = playing;
    Input::state().SetCursorLockState(playing ? CursorLockMode::Locked : CursorLockMode::None);
    Input::state().SetCursorVisible(!playing);
}

void FPSCharacterController::OnDisable() {
    if (!holdsPointer_) return;
    // With the flag cleared, a re-enabled component sees a change in KeepPointer and locks the
    // cursor again.
    holdsPointer_ = false;
    Input::state().SetCursorLockState(CursorLockMode::None);
    Input::state().SetCursorVisible(true);
}

// Input goes first, so that the move uses this frame's keys and not the last frame's.
void FPSCharacterController::Update() {
    UpdateInput();
    UpdateMovement();
}

// Runs after the body has moved in Update; placing the camera earlier would leave it a frame
// behind.
void FPSCharacterController::LateUpdate() {
    KeepPointer();
    UpdateCameraRotation();
    UpdateCameraPosition();
    UpdateFootstepSounds();
}

void FPSCharacterController::UpdateInput() {
    runInputHeld = Input::GetKey(KeyCode::LeftShift);
    Vector2 move{Input::GetAxis(inputAxis_MoveHorizontal), Input::GetAxis(inputAxis_MoveVertical)};
    // Dividing by the length gives a unit vector: (0.3, 0.4) has length 0.5 and becomes (0.6,
    // 0.8).
    const float length = move.magnitude();
    // Any deflection, however small, is a full-speed walk or run.
    movementInput = length > kInputEpsilon ? move / length : Vector2{};
    inputMouseDelta = {Input::GetAxis(inputAxis_MouseX), Input::GetAxis(inputAxis_MouseY)};
}

void FPSCharacterController::UpdateMovement() {
    CharacterMover* mover = characterController.get();
    Transform* cam = cameraTransform.get();
    if (!mover || !cam) return;
    const float dt = Time::deltaTime();
    Vector3 direction = cam->forward() * movementInput.y + cam->right() * movementInput.x;
    // Flattened and normalized again, so looking up or down does not slow the walk: at 60 degrees
    // of pitch the ground part of forward is just 0.5 long.
    direction.y = 0;
    direction = direction.magnitude() > kInputEpsilon ? direction.normalized() : Vector3::zero();
    const float speed = runInputHeld ? moveSpeed_Run : moveSpeed_Walk;

    // Fall speed builds up in the air and is reset on the ground, so a new fall starts from -0.5.
    // With gravity -10 and multiplier 1, a 0.02 s frame takes -0.5 to -0.7.
    float vertical = currentVelocity.y;
    if (mover->isGrounded())
        vertical = kGroundedPush;
    else
        vertical += Physics::gravity().y * gravityMultiplier * dt;
    currentVelocity.y = vertical;

    const Vector3 planar = direction * speed;
    // Called even without input, since gravity and the grounded push must still act.
    mover->Move((planar + Vector3::up() * vertical) * dt);

    // A standing body keeps its last facing. The blend closes a sixth of the gap per frame at 60
    // fps, and the clamp stops frames longer than 0.1 s from overshooting.
    if (planar.magnitude() > 0.1f) {
        Transform* body = transform();
        body->SetForward(Vector3::Lerp(body->forward(), direction, Mathf::Clamp01(dt * 10.0f)));
    }
}

void FPSCharacterController::UpdateCameraRotation() {
    Transform* cam = cameraTransform.get();
    if (!cam) return;
    // Look input is a per-frame delta: no frame time, so looking still works while paused.
    cameraPitch = Mathf::Clamp(cameraPitch - cameraMouseSensitivity * inputMouseDelta.y, cameraMinPitch, cameraMaxPitch);
    // Moving the mouse right turns right; in the line above, moving it up lowers the pitch, and
    // -79 with a delta of 3 at sensitivity 1 stops at -80.
    cameraYaw = cameraYaw + inputMouseDelta.x * cameraMouseSensitivity;
    cam->SetRotation(Quaternion::Euler(cameraPitch, cameraYaw, 0));
}

void FPSCharacterController::UpdateCameraPosition() {
    Transform* cam = cameraTransform.get();
    if (!cam) return;
    // World up, so a tilted body still carries an upright camera.
    cam->SetPosition(transform()->position() + Vector3::up() * cameraHeight);
}

void FPSCharacterController::UpdateFootstepSounds() {
    const CharacterMover* mover = characterController.get();
    if (!mover || !mover->isGrounded()) {
        wasGroundedLastFrame = false;
        return;
    }
    if (mover->velocity().magnitude() > 0.1f) {
        const float interval = runInputHeld ? runStepInterval : walkStepInterval;
        // The next step is an absolute time fixed when a step sounds, so pressing run midway does
        // not shorten the current wait. After standing longer than the interval, the first step
        // sounds at once.
        if (Time::time() > nextStepTime) {
            PlayFootstepSound();
            nextStepTime = Time::time() + interval;
        }
    }
    // The flag is false in the air and at start, so this plays once per touchdown, including the
    // first contact after loading.
    if (!wasGroundedLastFrame) PlayLandingSound();
    wasGroundedLastFrame = true;
}

// Null stands for both no clips and no audio source, so callers may use audioSource once they have
// a clip.
const AssetRef<AudioClip>* FPSCharacterController::RandomFootstep() const {
    if (footstepSounds.empty() || !audioSource) return nullptr;
    return Random::Pick(footstepSounds);
}

void FPSCharacterController::PlayFootstepSound() {
    if (const AssetRef<AudioClip>* clip = RandomFootstep()) audioSource->PlayOneShot(*clip, 1.0f);
}

void FPSCharacterController::PlayLandingSound() {
    if (const AssetRef<AudioClip>* clip = RandomFootstep()) audioSource->PlayOneShot(*clip, landingSoundVolume);
}

}  // namespace nw
