// Cutscene playback: tracks bound by name, wrap modes, signals once per pass, evaluate.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "engine/timeline/CutsceneDirector.h"

using namespace nw;

namespace {
// Receiver for the signal track's markers. It records what reached it, so a test can tell how
// often Freeze ran and which argument SetScale last got.
class SignalCounter : public Component {
public:
    int freezes = 0;
    // Starts at -1, a value no marker sends, so a SetScale call that never came can't pass for the
    // 0.5 the asset sends.
    float lastScale = -1;
    void Freeze() { ++freezes; }
    void SetScale(float s) { lastScale = s; }
};
// Markers name the component and method as text, so both must be registered under these exact
// strings. The bad-file table below relies on this too: its marker fails only because "Nope" isn't
// registered here.
NW_REGISTER_COMPONENT(SignalCounter, Component) {
    t.Method("Freeze", &SignalCounter::Freeze);
    t.Method("SetScale", &SignalCounter::SetScale);
}

// Two seconds long, with round numbers at the half: at 1 s Cam is at z 2 and turned 45 degrees,
// Props is inside its 0.5 to 1.5 clip, and the Freeze marker is due. SetScale follows at 1.5 with
// 0.5.
std::shared_ptr<CutsceneAsset> MakeAsset() {
    return CutsceneAsset::FromJson(Json::parse(R"({
      "duration": 2,
      "tracks": [
        {"name": "Cam", "kind": "transform", "keys": [{"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
                                                      {"time": 2, "position": [0, 0, 4], "rotation": [0, 90, 0]}]},
        {"name": "Props", "kind": "activation", "clips": [{"start": 0.5, "end": 1.5}]},
        {"name": "Sig", "kind": "signal", "markers": [{"time": 1.0, "component": "SignalCounter", "method": "Freeze"},
                                                      {"time": 1.5, "component": "SignalCounter", "method": "SetScale", "arg": 0.5}]}
      ]})"), "test.cutscene.json");
}

// Members initialise in declaration order, so sig must stay above counter, which is added to it.
// Each test builds its Engine before the Rig, so the objects are created while an engine exists.
// The binding names must match the track names in MakeAsset.
struct Rig {
    GameObject* cam = GameObject::Create("Cam");
    GameObject* props = GameObject::Create("Props");
    GameObject* sig = GameObject::Create("Sig");
    // The director sits on an object of its own, so the activation track switching Props off can't
    // switch off the player as well.
    CutsceneDirector* director = GameObject::Create("Director")->AddComponent<CutsceneDirector>();
    SignalCounter* counter = sig->AddComponent<SignalCounter>();
    Rig() {
        director->SetBinding("Cam", cam);
        director->SetBinding("Props", props);
        director->SetBinding("Sig", sig);
        director->playableAsset = AssetRef<CutsceneAsset>(MakeAsset());
    }
};
}  // namespace

TEST(CutsceneDirector, PlaysTracksAndStopsAtTheEnd) {
    Engine engine;
    Rig r;
    r.director->Play();
    // No frame has run yet, so Play itself must apply the state at time 0, which lies before the
    // clip's start at 0.5.
    EXPECT_FALSE(r.props->activeSelf()) << "outside its clip the object is off";
    engine.RunFrames(60);  // 1 s
    EXPECT_NEAR(r.cam->transform()->localPosition().z, 2.0f, 1e-3);
    EXPECT_NEAR(r.cam->transform()->localEulerAngles().y, 45.0f, 0.1);
    EXPECT_TRUE(r.props->activeSelf());
    EXPECT_EQ(r.counter->freezes, 1);
    // One frame more than the second that is left: 121 frames in all reach about 2.017 s, clearly
    // past the end even if the summed frame times fall slightly short of 2.
    engine.RunFrames(61);
    EXPECT_FALSE(r.director->isPlaying()) << "wrap None stops at the end";
    EXPECT_FLOAT_EQ(r.counter->lastScale, 0.5f);
    EXPECT_EQ(r.counter->freezes, 1);
    EXPECT_NEAR(r.cam->transform()->localPosition().z, 4.0f, 1e-4) << "the end state is applied";
}

TEST(CutsceneDirector, LoopFiresSignalsEachPassHoldKeepsPlaying) {
    Engine engine;
    Rig r;
    r.director->SetWrapMode(DirectorWrapMode::Loop);
    r.director->Play();
    // 300 frames are 5 s. Freeze sits at 1 s in a 2 s pass, so it falls due at 1, 3 and 5 s, the
    // third time right at the end of this run.
    engine.RunFrames(60 * 5);  // 2.5 passes
    EXPECT_TRUE(r.director->isPlaying());
    EXPECT_EQ(r.counter->freezes, 3);
    // The mode changes in the middle of a pass, at about 1 s. Two more seconds would lead to 3,
    // but Hold pins the time at the duration, 2, and still reports playing.
    r.director->SetWrapMode(DirectorWrapMode::Hold);
    engine.RunFrames(120);
    EXPECT_TRUE(r.director->isPlaying());
    EXPECT_DOUBLE_EQ(r.director->time(), 2.0);
}

TEST(CutsceneDirector, EvaluateAppliesWithoutSignalsAndGameTimeHolds) {
    Engine engine;
    Rig r;
    // Jumps over both markers without playing. Evaluate then applies the pose at 2 s, and the
    // Freeze count must stay at 0.
    r.director->SetTime(r.director->duration());
    r.director->Evaluate();
    EXPECT_NEAR(r.cam->transform()->localPosition().z, 4.0f, 1e-4);
    EXPECT_EQ(r.counter->freezes, 0);
    r.director->SetTime(0);
    r.director->Play();
    // With a scale of 0 the default update mode adds nothing per frame, so the time can be
    // compared exactly with 0.
    Time::SetTimeScale(0);
    engine.RunFrames(60);
    EXPECT_DOUBLE_EQ(r.director->time(), 0.0);
    // Switched during playback without another Play: the same 60 frames now count in full and
    // carry the time from 0 to 1.
    r.director->timeUpdateMode = DirectorUpdateMode::UnscaledGameTime;
    engine.RunFrames(60);
    EXPECT_NEAR(r.director->time(), 1.0, 1e-6);
}

TEST(CutsceneDirector, ParameterClipsSetTheAnimatorAndAnUnboundTrackIsSkippedWithOneError) {
    Engine engine;
    RecordingSink log;
    Log::AddSink(&log);
    GameObject* body = GameObject::Create("Body");
    auto* animator = body->AddComponent<Animator>();
    // The Run parameter that the clips set and GetBool reads comes from this controller, so the
    // test depends on that content file.
    animator->SetController(AssetRef<AnimatorController>(Assets::Load<AnimatorController>("content/anim/cutscene_body.controller.json")));
    GameObject* props = GameObject::Create("Props");
    auto* director = GameObject::Create("Director")->AddComponent<CutsceneDirector>();
    director->SetBinding("Body", body);
    director->SetBinding("Props", props);
    // Ghost has no SetBinding call and stands first, so the tracks after it prove that skipping it
    // doesn't end the scene. The parameter clips have a start only: Run turns true at 0.5 and
    // keeps that value until the second clip at 1.5.
    director->playableAsset = AssetRef<CutsceneAsset>(CutsceneAsset::FromJson(Json::parse(R"({
      "duration": 2,
      "tracks": [
        {"name": "Ghost", "kind": "activation", "clips": [{"start": 0, "end": 1}]},
        {"name": "Body", "kind": "parameter", "clips": [{"start": 0.5, "parameter": "Run", "bool": true},
                                                       {"start": 1.5, "parameter": "Run", "bool": false}]},
        {"name": "Props", "kind": "activation", "clips": [{"start": 0.25, "end": 2}]}
      ]})"), "ghost.cutscene.json"));
    director->Play();
    engine.RunFrames(60);
    EXPECT_TRUE(animator->GetBool("Run"));
    EXPECT_TRUE(props->activeSelf()) << "the scene plays on past the unbound track";
    // 100 frames in all, about 1.67 s, which is past the clip at 1.5 that sets Run back to false.
    engine.RunFrames(40);
    EXPECT_FALSE(animator->GetBool("Run"));
    // Counted over the whole run, so an error repeated on each of the 100 frames would show up
    // here.
    int errors = 0;
    for (const LogEntry& e : log.Entries())
        if (e.level == LogLevel::Error && e.message.find("ghost.cutscene.json: track \"Ghost\" is bound to no object") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
    // The log was given the address of a local, so it must be taken out before the test returns.
    // The checks above are EXPECT and not ASSERT, because a failed ASSERT would return before this
    // line.
    Log::RemoveSink(&log);
}

TEST(CutsceneAsset, BadFilesNameTheProblem) {
    // Each row breaks one rule, and the expected text is a fragment that mostly includes the path
    // to the bad field. Missing, negative and zero durations each have their own message. A clip
    // whose end equals its start is refused, and so is a trigger set to false.
    const struct {
        const char* json;
        const char* expect;
    } cases[] = {
        {R"({"tracks": []})", "duration: a cutscene needs a duration"},
        {R"({"duration": 1, "tracks": [{"name": "a", "kind": "wobble"}]})", "tracks[0].kind: unknown track kind"},
        {R"({"duration": 1, "tracks": [{"name": "a", "kind": "signal", "markers": [{"time": 1, "component": "SignalCounter", "method": "Nope"}]}]})",
         "tracks[0].markers[0].method"},
        {R"({"duration": 1, "tracks": [{"name": "a", "kind": "transform", "keys": [{"time": 2}, {"time": 1}]}]})", "keys must be in time order"},
        {R"({"duration": -1})", "duration: expected a time of 0 or more"},
        {R"({"duration": 0})", "duration: a cutscene lasts longer than 0 s"},
        {R"({"duration": 2, "tracks": [{"name": "a", "kind": "activation", "clips": [{"start": 1, "end": 1}]}]})",
         "tracks[0].clips[0].end: an activation clip ends after it starts"},
        {R"({"duration": 2, "tracks": [{"name": "a", "kind": "audio", "clips": [{"start": -0.5, "clip": "x"}]}]})",
         "tracks[0].clips[0].start: expected a time of 0 or more"},
        {R"({"duration": 2, "tracks": [{"name": "a", "kind": "parameter", "clips": [{"start": 1, "parameter": "Run"}]}]})",
         "tracks[0].clips[0]: a parameter clip sets exactly one of bool, float, int or trigger"},
        {R"({"duration": 2, "tracks": [{"name": "a", "kind": "parameter", "clips": [{"start": 1, "parameter": "Run", "bool": true, "float": 1}]}]})",
         "exactly one of"},
        {R"({"duration": 2, "tracks": [{"name": "a", "kind": "parameter", "clips": [{"start": 1, "bool": true}]}]})",
         "tracks[0].clips[0].parameter: expected an animator parameter name"},
        {R"({"duration": 2, "tracks": [{"name": "a", "kind": "parameter", "clips": [{"start": 1, "parameter": "Hit", "trigger": false}]}]})",
         "tracks[0].clips[0].trigger"},
    };
    for (const auto& c : cases) {
        try {
            CutsceneAsset::FromJson(Json::parse(c.json), "bad.cutscene.json");
            // Reached only when FromJson threw nothing. ADD_FAILURE records the row and lets the
            // loop go on to the others.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
            // The message must also carry the name passed to FromJson, so an author knows which
            // file to open.
            EXPECT_NE(std::string(e.what()).find("bad.cutscene.json"), std::string::npos);
        }
    }
}
