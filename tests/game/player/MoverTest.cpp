// The first-person mover: footstep timing read from the audio play log (every step a one-shot on
// the body's source), the run test of the hands' pose, and the set-up failures that switch the
// component off.
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "src/player/FPSCharacterController.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace nw {
namespace {

using playertest::PlayerTest;

Json WalkScene() {
    return Json::parse(R"({ "name": "Walk", "objects": [
        { "id": "floor", "name": "Floor", "position": [0, -0.5, 0], "scale": [200, 1, 200],
          "components": [ { "type": "BoxCollider" } ] },
        { "template": "content/templates/player.json", "id": "player", "position": [0, 0, -90] } ] })");
}

// Times (game seconds) of the footstep one-shots of the body's source.
std::vector<double> StepTimes(uint64_t since) {
    std::vector<double> times;
    for (const PlayRecord& r : AudioSystem::PlayedSince(since))
        if (r.object == "Player" && r.kind == "PlayOneShot" && r.clip.rfind("footstep_", 0) == 0) times.push_back(r.realtime);
    return times;
}

uint64_t LastSequence() {
    const auto all = AudioSystem::Played();
    return all.empty() ? 0 : all.back().sequence;
}

struct StepCase {
    const char* label;
    float deflection;  // forward stick
    bool run;
    double interval;   // expected time between footsteps
};

class Footsteps : public PlayerTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Footsteps, FollowTheWalkOrRunInterval) {
    const StepCase& c = GetParam();
    LoadSceneJson(WalkScene());
    WaitGame(0.5);  // grounded, landing played
    const uint64_t mark = LastSequence();
    Input::SetAxis("Vertical", c.deflection);
    Input::SetHeld(c.run ? std::vector<KeyCode>{KeyCode::LeftShift} : std::vector<KeyCode>{});
    WaitGame(3.0);
    const std::vector<double> steps = StepTimes(mark);
    ASSERT_GE(steps.size(), 4u);
    // A step plays on the first frame past the interval, so gaps are the interval plus at most a frame.
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GE(steps[i] - steps[i - 1], c.interval - 1e-6) << i;
        EXPECT_LE(steps[i] - steps[i - 1], c.interval + 1.0 / 60 + 1e-6) << i;
    }
    auto* body = Get<FPSCharacterController>("player");
    EXPECT_EQ(body->IsRunning(), c.run);
    EXPECT_NEAR(body->GetMoveVelocityMagnitude(), c.run ? 4.0f : 2.2f, 0.01f);
    // Standing still: no more steps, and the run key alone is not running.
    Input::SetAxis("Vertical", 0);
    Frames(2);
    const uint64_t still = LastSequence();
    WaitGame(1.5);
    EXPECT_TRUE(StepTimes(still).empty());
    EXPECT_FALSE(body->IsRunning());
    EXPECT_FLOAT_EQ(body->GetMoveVelocityMagnitude(), 0);
}

INSTANTIATE_TEST_SUITE_P(Player, Footsteps,
                         ::testing::Values(StepCase{"Walk", 1.0f, false, 0.5}, StepCase{"SmallDeflectionWalk", 0.05f, false, 0.5},
                                           StepCase{"Run", 1.0f, true, 0.3}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.label); });

TEST_F(PlayerTest, WalkingOffALedgeStepsNothingInTheAirAndLandsOnce) {
    LoadSceneJson(Json::parse(R"({ "name": "Ledge", "objects": [
        { "id": "high", "name": "High", "position": [0, 1.5, 0], "scale": [4, 1, 4], "components": [ { "type": "BoxCollider" } ] },
        { "id": "low", "name": "Low", "position": [0, -0.5, 10], "scale": [4, 1, 16], "components": [ { "type": "BoxCollider" } ] },
        { "template": "content/templates/player.json", "id": "player", "position": [0, 2, 0] } ] })"));
    WaitGame(0.5);
    auto* body = Get<FPSCharacterController>("player");
    auto* mover = Get<CharacterMover>("player");
    ASSERT_TRUE(mover->isGrounded());
    Input::SetAxis("Vertical", 1);
    // Walk to the edge and over it; collect the frames spent in the air.
    int airborne = 0, landings = 0;
    bool wasAir = false;
    uint64_t airMark = 0;
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        if (!mover->isGrounded()) {
            if (!wasAir) airMark = LastSequence();
            ++airborne;
            wasAir = true;
            EXPECT_FALSE(body->wasGroundedLastFrame);
        } else if (wasAir) {
            ++landings;
            wasAir = false;
            // Nothing sounded while airborne; this frame played the landing (and maybe a step).
            const auto sounds = StepTimes(airMark);
            EXPECT_GE(sounds.size(), 1u);
            EXPECT_LE(sounds.size(), 2u);
            for (double t : sounds) EXPECT_NEAR(t, engine_->clock().realtimeSinceStartup(), 1e-6);
        }
    }
    EXPECT_GT(airborne, 10);
    EXPECT_EQ(landings, 1);
}

TEST_F(PlayerTest, LandingPlaysAtTheLandingVolume) {
    LoadSceneJson(WalkScene());
    auto* body = Get<FPSCharacterController>("player");
    ASSERT_FLOAT_EQ(body->landingSoundVolume, 1.2f);
    Frames(1);
    // The first grounded frame after start plays one landing, as a one-shot scaled 1.2.
    auto* source = Get<AudioSource>("player");
    bool found = false;
    for (const AudioSource::Voice& v : source->oneShots())
        if (v.clip && v.clip->name().rfind("footstep_", 0) == 0) {
            EXPECT_FLOAT_EQ(v.volumeScale, 1.2f);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(PlayerTest, MissingMoverOrCameraSwitchesTheControllerOff) {
    StartEngine();
    Input::state().SetCursorLockState(CursorLockMode::None);
    Input::state().SetCursorVisible(true);
    GameObject* noMover = GameObject::Create("NoMover");
    auto* a = noMover->AddComponent<FPSCharacterController>();
    EXPECT_FALSE(a->enabled());
    EXPECT_TRUE(Logged(LogLevel::Error, "CharacterController component missing!"));
    EXPECT_FALSE(Input::state().cursorLocked()) << "the pointer stays free without a mover";

    GameObject* noCamera = GameObject::Create("NoCamera");
    noCamera->AddComponent<CharacterMover>();
    auto* b = noCamera->AddComponent<FPSCharacterController>();
    EXPECT_FALSE(b->enabled());
    EXPECT_TRUE(Logged(LogLevel::Error, "Camera Transform reference is missing!"));
    EXPECT_TRUE(Input::state().cursorLocked());
    EXPECT_FALSE(Input::state().cursorVisible());
    Frames(3);  // disabled components do nothing, and nothing breaks
}

TEST_F(PlayerTest, NoSourceOrNoClipsMeansSilentSteps) {
    LoadSceneJson(WalkScene());
    auto* body = Get<FPSCharacterController>("player");
    body->footstepSounds.clear();
    WaitGame(0.2);
    const uint64_t mark = LastSequence();
    Input::SetAxis("Vertical", 1);
    WaitGame(1.2);
    EXPECT_TRUE(StepTimes(mark).empty());
    EXPECT_GT(body->nextStepTime, 0) << "the step clock still runs";
}

TEST_F(PlayerTest, BodyTurnsTowardTravelButTheCameraKeepsItsYaw) {
    LoadSceneJson(WalkScene());
    WaitGame(0.3);
    Input::SetAxis("Horizontal", 1);
    WaitGame(1.0);
    auto* body = Get<FPSCharacterController>("player");
    EXPECT_NEAR(body->transform()->forward().x, 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(body->cameraYaw, 0);
    EXPECT_NEAR(body->cameraTransform->forward().z, 1.0f, 1e-4f);
    // Gravity multiplier scales the fall.
    body->gravityMultiplier = 2;
    body->transform()->SetPosition({0, 30, 0});
    Input::SetAxis("Horizontal", 0);
    // The first frame still holds the grounded push from before the move; then 30 frames of fall.
    Frames(31);
    EXPECT_NEAR(body->currentVelocity.y, -0.5f - 9.81f * 2 * 30 / 60.0f, 0.01f);
}

}  // namespace
}  // namespace nw
