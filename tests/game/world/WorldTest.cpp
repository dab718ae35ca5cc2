// The world's pieces where a scenario cannot say it: many codes, rotations compared over time,
// sources' playing state and position, and keypad entries of every shape.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "src/world/Ambient.h"
#include "src/world/AudioZone.h"
#include "src/world/CarController.h"
#include "src/world/CutSceneManager.h"
#include "src/world/LoopMachineEffect.h"
#include "tests/support/FreshInstall.h"

namespace nw {
namespace {

class WorldTest : public test::FreshInstallTest {
protected:
    // The base part must run first, so that the data folder, preference store and log sink are in
    // place before the engine is built.
    void SetUp() override {
        FreshInstallTest::SetUp();
        engine_ = std::make_unique<Engine>();
    }
};

// Four digits from 0 to 8 give 9^4 = 6561 codes. With even draws, 400 of them would repeat only
// about 12 times, so the bound of 300 leaves wide room for chance yet fails a machine that keeps
// its first code.
TEST_F(WorldTest, MachineCodeNeverHoldsANineAndIsRedrawnOnEveryEnable) {
    GameObject* go = GameObject::Create("Machine");
    auto* machine = go->AddComponent<LoopMachineEffect>();
    std::set<int> digits;
    std::set<std::string> codes;
    for (int i = 0; i < 400; ++i) {
        // The object is already active, so switching it on alone would change nothing; it has to
        // go off first for each pass to count as a new enable.
        go->SetActive(false);
        go->SetActive(true);
        ASSERT_EQ(machine->randomNumbers.size(), 4u);
        for (int d : machine->randomNumbers) digits.insert(d);
        codes.insert(machine->CodeText());
    }
    EXPECT_EQ(digits, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << "every digit but 9 turns up";
    EXPECT_GT(codes.size(), 300u) << "switching off and on draws a new code";
}

TEST_F(WorldTest, KeypadEntriesOfAnyShapeAreAnsweredWithoutStopping) {
    auto* machine = GameObject::Create("Machine")->AddComponent<LoopMachineEffect>();
    // Replaces whatever code was drawn, so the correct entry is known below.
    machine->randomNumbers = {1, 2, 3, 4};
    machine->isPasswordGiven = true;
    const std::string entries[] = {"", " ", "1", "12345678901234567890", "-1-2", "\xff\xfe\x80", "\xe2\x82", "12\x00" "4",
                                   std::string(10000, '7'), "\t1234", "1 34", "١٢٣٤"};
    for (const std::string& e : entries) {
        machine->OpenPasswordPanel();
        // Each byte goes in as its character code, so '1' presses 49 rather than 1, and where char
        // is signed \xff presses -1.
        for (char c : e) machine->KeyboardBtn(c);  // any number, negative ones too
        machine->CheckPassword();
        EXPECT_FALSE(machine->isMachineStop) << "entry of " << e.size() << " bytes";
    }
    // The right code, pressed here as the plain numbers 1 to 4, must still stop the machine after
    // all the refused entries, which shows that nothing left over from them gets in its way.
    machine->OpenPasswordPanel();
    for (int d : {1, 2, 3, 4}) machine->KeyboardBtn(d);
    machine->CheckPassword();
    EXPECT_TRUE(machine->isMachineStop);
}

TEST_F(WorldTest, CoastingCarKeepsItsHeadingAndStopsAtACrawl) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* c = GameObject::Create("C");
    // A to B runs straight along z, then B to C goes 25 across for 15 forward, a change of heading
    // of about 59 degrees, so the path has a real bend to turn through.
    b->transform()->SetPosition({0, 0, 15});
    c->transform()->SetPosition({25, 0, 30});
    auto* car = GameObject::Create("Car")->AddComponent<CarController>();
    car->loopPath = false;
    car->waypoints = {Ref<Transform>(a->transform()), Ref<Transform>(b->transform()), Ref<Transform>(c->transform())};
    engine_->RunFrames(2);
    car->_MoveCar(true);
    engine_->RunFrames(4 * 60);  // into the bend, turning
    const Quaternion turning = car->transform()->rotation();
    // Proves that the car is turning at this point. Without it, the check for no turning while
    // coasting would also pass on a straight stretch.
    engine_->RunFrames(10);
    EXPECT_GT(Quaternion::Angle(turning, car->transform()->rotation()), 0.5f) << "accelerating through the bend turns the car";
    car->_MoveCar(false);
    // Heading and position are taken before another frame runs, so the differences measured below
    // come from coasting alone.
    const Quaternion released = car->transform()->rotation();
    const Vector3 where = car->transform()->position();
    engine_->RunFrames(60);
    EXPECT_LT(Quaternion::Angle(released, car->transform()->rotation()), 1e-3f) << "no turning while coasting";
    EXPECT_GT(Vector3::Distance(where, car->transform()->position()), 1.0f) << "it rolls on along the curve";
    // By 120 frames after release the speed must be exactly 0, and the positions 30 frames apart
    // are then compared without tolerance, so even a slight creep fails.
    engine_->RunFrames(60);
    EXPECT_FLOAT_EQ(car->currentSpeed, 0);
    const Vector3 rest = car->transform()->position();
    engine_->RunFrames(30);
    EXPECT_EQ(rest, car->transform()->position());
}

TEST_F(WorldTest, ALoopingZoneKeepsPlayingSilentlyOutsideAndResumesWhereItWas) {
    GameObject* ears = GameObject::Create("Ears");
    ears->AddComponent<AudioListener>();
    auto clip = AssetRef<AudioClip>(Assets::Load<AudioClip>("content/sounds/machine_hum.sound.json"));
    // Both zones share the clip and sit 2 units either side of the listener's starting point, so
    // they are equally far from it at each stop and differ only in the loop flag.
    auto makeZone = [&](bool loop, float x) {
        GameObject* go = GameObject::Create(loop ? "Looping" : "Plain");
        go->transform()->SetPosition({x, 0, 0});
        auto* s = go->AddComponent<AudioSource>();
        s->clip = clip;
        // With this off, the playing state checked later is the zone's doing and not the source
        // starting by itself.
        s->playOnAwake = false;
        go->AddComponent<AudioZone>()->loop = loop;
        return s;
    };
    AudioSource* looping = makeZone(true, 2);
    AudioSource* plain = makeZone(false, -2);
    engine_->RunFrames(60);
    ASSERT_TRUE(looping->isPlaying());
    ASSERT_TRUE(plain->isPlaying());
    ears->transform()->SetPosition({0, 0, 50});
    engine_->RunFrames(60);
    EXPECT_FLOAT_EQ(looping->volume, 0);
    EXPECT_TRUE(looping->isPlaying()) << "a looping zone plays on at volume 0";
    EXPECT_FALSE(plain->isPlaying()) << "a plain zone stops once faded out";
    // Taken while the source is silent; a clip started afresh on return would report a time near 0
    // instead of going on from this value.
    const float at = looping->time();
    ears->transform()->SetPosition({0, 0, 0});
    engine_->RunFrames(2);
    EXPECT_GT(looping->volume, 0);
    EXPECT_GE(looping->time(), at) << "heard again from where it was, not from the start";
}

TEST_F(WorldTest, UnknownCutsceneNamesWarnByNameOrNumberAndKeepTheCurrentOne) {
    GameObject* go = GameObject::Create("Cutscenes");
    go->AddComponent<CutsceneDirector>();
    GameObject* skip = GameObject::Create("Skip");
    auto* manager = go->AddComponent<CutSceneManager>();
    manager->skipBtn = Ref<GameObject>(skip);
    // One value has a name and two lie outside the named ones, which covers both forms of the
    // warning: text for the first, the bare number for 7 and -1.
    for (CutsceneName name : {CutsceneName::ExpermintFail, static_cast<CutsceneName>(7), static_cast<CutsceneName>(-1)}) {
        // Shown again before each call, so that finding it hidden afterwards is the result of that
        // call and not of an earlier one.
        skip->SetActive(true);
        manager->PlayCutScene(name);
        EXPECT_FALSE(skip->activeSelf());
    }
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Cutscene 'ExpermintFail' not found in sceneData array!"));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Cutscene '7' not found in sceneData array!"));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Cutscene '-1' not found in sceneData array!"));
    EXPECT_EQ(manager->currentCutscene.name, CutsceneName::HospitalEnter);
}

TEST_F(WorldTest, HeadingsMapToMinus180To180) {
    // The range is open at -180 and closed at 180: 180 stays, while 181 becomes 181 - 360 = -179.
    // The last case, 765, takes off two full turns to reach 45.
    const struct { float in, out; } cases[] = {{0, 0}, {350, -10}, {180, 180}, {181, -179}, {-30, -30}, {720 + 45, 45}};
    for (const auto& c : cases) EXPECT_NEAR(RainSetter::SignedHeading(c.in), c.out, 1e-4) << c.in;
}

}  // namespace
}  // namespace nw
