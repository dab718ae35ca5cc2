#pragma once
// Moves the player's body on its capsule mover and aims the first-person camera. Every frame it
// turns stick deflection into a camera-relative walk or run (any deflection is full speed),
// applies gravity and moves the body; after all updates it turns and places the camera and
// plays footsteps and landings. No jumping, crouching or head bob: the camera is a rigid point
// above the body.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Math.h"
#include "engine/physics/CharacterMover.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace nw {

class FPSCharacterController : public Component {
public:
    // ---- authored settings
    std::string inputAxis_MoveHorizontal = "Horizontal";
    std::string inputAxis_MoveVertical = "Vertical";
    std::string inputAxis_MouseX = "Mouse X";
    std::string inputAxis_MouseY = "Mouse Y";
    float moveSpeed_Walk = 2.2f;
    float moveSpeed_Run = 4.0f;
    float gravityMultiplier = 1.0f;
    float cameraHeight = 1.7f;
    float cameraMouseSensitivity = 1.0f;  // replaced from "Aim_Value" at level start
    float cameraMinPitch = -80.0f;        // looking up: pitch grows downward
    float cameraMaxPitch = 80.0f;
    Ref<Transform> cameraTransform;
    Ref<AudioSource> audioSource;
    std::vector<AssetRef<AudioClip>> footstepSounds;
    float walkStepInterval = 0.5f;
    float runStepInterval = 0.3f;
    float landingSoundVolume = 1.2f;

    // ---- run-time state
    bool runInputHeld = false;
    float cameraPitch = 0;
    float cameraYaw = 0;        // accumulates without wrapping
    Vector2 movementInput;      // x sideways, y forward; unit length or zero
    Vector2 inputMouseDelta;
    Ref<CharacterMover> characterController;
    float nextStepTime = 0;
    bool wasGroundedLastFrame = false;
    Vector3 currentVelocity;    // only the vertical part is used

    // Grounded, run key held, and moving faster than about 0.316 units/s across the ground.
    bool IsRunning() const;
    // The mover's speed across the ground while grounded; 0 in the air.
    float GetMoveVelocityMagnitude() const;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

    void UpdateInput();
    void UpdateMovement();
    void UpdateCameraRotation();
    void UpdateCameraPosition();
    void UpdateFootstepSounds();
    void PlayFootstepSound();
    void PlayLandingSound();

private:
    const AssetRef<AudioClip>* RandomFootstep() const;
    // The pointer is locked for looking while the game runs and free for the interface while
    // game time stands still (objective, pause, death and win panels) or the body is gone.
    void KeepPointer();
    bool holdsPointer_ = false;
};

}  // namespace nw
