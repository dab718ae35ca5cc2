// The Animator's state machine as game code drives it: parameters and triggers, transition
// conditions, exit times, Any State, fixed-time cross-fades, Play, has-state and state info.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/time/Engine.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace nw;
using animtest::AnimatedObject;
using animtest::Controller;
using animtest::LogCapture;
using animtest::PoseClip;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Two states A (Bone at x 0) and B (Bone at x 1); `extra` adds parameters and transitions.
std::string TwoStates(const std::string& parameters, const std::string& transitions, bool loopA = true) {
    // State C, with Bone at x 2, is included as well for tests that need a third place to go. The
    // distinct x values let a test read the blend straight from the bone. Empty strings for the
    // parameters or transitions give empty arrays, and loopA affects A alone.
    return R"({"parameters": [)" + parameters + R"(], "layers": [{"defaultState": "A", "states": [
               {"name": "A", "clip": )" + PoseClip(0, 1, loopA) + R"(},
               {"name": "B", "clip": )" + PoseClip(1) + R"(},
               {"name": "C", "clip": )" + PoseClip(2) + R"(}],
             "transitions": [)" + transitions + "]}]}";
}

// During a fade this is still the state being left; the target becomes current when the fade ends.
std::string Current(const Animator* a) { return a->GetCurrentState(0).name; }

}  // namespace

TEST(AnimatorParameters, DefaultsSetGetAndUnknownNamesWarnOnce) {
    Engine engine;
    LogCapture log;
    auto ctl = Controller(TwoStates(R"({"name": "Walk", "type": "bool", "default": true},
                                      {"name": "Speed", "type": "float", "default": 1.5},
                                      {"name": "Weapon", "type": "int", "default": 3},
                                      {"name": "Scream", "type": "trigger"})",
                                    ""));
    Animator* a = AnimatedObject(ctl);
    EXPECT_TRUE(a->GetBool("Walk"));
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(a->GetInteger("Weapon"), 3);
    // A trigger is read through GetBool and starts out unset.
    EXPECT_FALSE(a->GetBool("Scream"));

    a->SetBool("Walk", false);
    a->SetFloat("Speed", -2.0f);
    a->SetInteger("Weapon", 7);
    a->SetTrigger("Scream");
    EXPECT_FALSE(a->GetBool("Walk"));
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), -2.0f);
    EXPECT_EQ(a->GetInteger("Weapon"), 7);
    EXPECT_TRUE(a->GetBool("Scream")) << "a trigger reads as set until consumed";
    a->ResetTrigger("Scream");
    EXPECT_FALSE(a->GetBool("Scream"));

    // Both mistakes are made three times, yet each may be logged just once. The messages are kept
    // per problem: an unknown name and a wrong type do not silence each other.
    for (int i = 0; i < 3; ++i) {
        a->SetBool("Runn", true);
        a->SetFloat("Walk", 1.0f);  // wrong type
    }
    // Setting an unknown parameter does not create it, so it still reads false. This read is a
    // further use of the bad name and adds no second warning.
    EXPECT_FALSE(a->GetBool("Runn"));
    EXPECT_EQ(log.Count("parameter 'Runn' does not exist"), 1) << log.All();
    EXPECT_EQ(log.Count("parameter 'Walk' is a bool, not a float"), 1) << log.All();
    // Walk was set to false above, so a float of 1 that was converted to a bool would show up here
    // as true.
    EXPECT_FALSE(a->GetBool("Walk")) << "a call with the wrong type changes nothing";
}

TEST(AnimatorTransitions, TriggerIsConsumedOnlyByTheTransitionItFires) {
    Engine engine;
    // A duration of 0 makes B current on the frame the transition fires, with no fade to wait for.
    auto ctl = Controller(TwoStates(R"({"name": "Go", "type": "trigger"}, {"name": "Ready", "type": "bool"})",
                                    R"({"from": "A", "to": "B", "duration": 0,
                                        "conditions": [{"parameter": "Go", "mode": "trigger"},
                                                       {"parameter": "Ready", "mode": "true"}]})"));
    Animator* a = AnimatedObject(ctl);
    a->SetTrigger("Go");
    // Several frames, so a trigger that lasted for one update would have been lost by the time
    // Ready is set.
    engine.RunFrames(5);
    EXPECT_EQ(Current(a), "A") << "Ready is still false";
    EXPECT_TRUE(a->GetBool("Go")) << "a trigger stays set while its transition cannot fire";
    a->SetBool("Ready", true);
    // A single frame is enough, because Go is still pending from before and Ready was the one
    // condition lacking.
    engine.RunFrames(1);
    EXPECT_EQ(Current(a), "B");
    EXPECT_FALSE(a->GetBool("Go")) << "firing the transition consumed the trigger";
}

TEST(AnimatorTransitions, ConditionModes) {
    struct Case {
        const char* parameter;  // JSON of the parameter
        const char* condition;  // JSON of the condition
        std::function<void(Animator*)> set;
        bool fires;
    };
    // The rows sit on the boundaries where they can: 0.5 is not greater than 0.5, -1 is not less
    // than -1, and 4 is not less than 4, so the comparisons are strict. Rows that set nothing rest
    // on the default, which for a bool without one is false. Mode "true" also accepts a trigger.
    const Case cases[] = {
        {R"({"name": "P", "type": "bool"})", R"({"parameter": "P", "mode": "true"})", [](Animator* a) { a->SetBool("P", true); }, true},
        {R"({"name": "P", "type": "bool"})", R"({"parameter": "P", "mode": "true"})", [](Animator*) {}, false},
        {R"({"name": "P", "type": "bool", "default": true})", R"({"parameter": "P", "mode": "false"})", [](Animator* a) { a->SetBool("P", false); }, true},
        {R"({"name": "P", "type": "bool", "default": true})", R"({"parameter": "P", "mode": "false"})", [](Animator*) {}, false},
        {R"({"name": "P", "type": "trigger"})", R"({"parameter": "P", "mode": "true"})", [](Animator* a) { a->SetTrigger("P"); }, true},
        {R"({"name": "P", "type": "float"})", R"({"parameter": "P", "mode": "greater", "threshold": 0.5})", [](Animator* a) { a->SetFloat("P", 0.51f); }, true},
        {R"({"name": "P", "type": "float"})", R"({"parameter": "P", "mode": "greater", "threshold": 0.5})", [](Animator* a) { a->SetFloat("P", 0.5f); }, false},
        {R"({"name": "P", "type": "float"})", R"({"parameter": "P", "mode": "less", "threshold": -1})", [](Animator* a) { a->SetFloat("P", -1.5f); }, true},
        {R"({"name": "P", "type": "float"})", R"({"parameter": "P", "mode": "less", "threshold": -1})", [](Animator* a) { a->SetFloat("P", -1.0f); }, false},
        {R"({"name": "P", "type": "int"})", R"({"parameter": "P", "mode": "equals", "threshold": 2})", [](Animator* a) { a->SetInteger("P", 2); }, true},
        {R"({"name": "P", "type": "int"})", R"({"parameter": "P", "mode": "equals", "threshold": 2})", [](Animator* a) { a->SetInteger("P", 3); }, false},
        {R"({"name": "P", "type": "int"})", R"({"parameter": "P", "mode": "notEquals", "threshold": 0})", [](Animator* a) { a->SetInteger("P", 1); }, true},
        {R"({"name": "P", "type": "int"})", R"({"parameter": "P", "mode": "greater", "threshold": 4})", [](Animator* a) { a->SetInteger("P", 5); }, true},
        {R"({"name": "P", "type": "int"})", R"({"parameter": "P", "mode": "less", "threshold": 4})", [](Animator* a) { a->SetInteger("P", 4); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " " + c.condition);
        // A new engine for each row keeps the Animators of earlier rows out of the frames run
        // here.
        Engine engine;
        auto ctl = Controller(TwoStates(c.parameter, std::string(R"({"from": "A", "to": "B", "duration": 0, "conditions": [)") +
                                                         c.condition + "]}"));
        Animator* a = AnimatedObject(ctl);
        c.set(a);
        engine.RunFrames(2);
        // A row that must not fire is checked as well: A loops and has no other way out, so the
        // state has to be A still.
        EXPECT_EQ(Current(a), c.fires ? "B" : "A");
    }
}

TEST(AnimatorTransitions, CrossFadeInFixedTimeBlendsByElapsedSeconds) {
    Engine engine;
    Transform* bone = nullptr;
    Animator* a = AnimatedObject(Controller(TwoStates("", "")), &bone);
    engine.RunFrames(1);
    EXPECT_NEAR(bone->localPosition().x, 0.0f, 1e-6f);

    a->CrossFadeInFixedTime("B", 0.2f, 0);
    // The fade begins in the call itself; no frame has run since.
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "B");
    engine.RunFrames(6);  // 0.1 s: half way
    // 0.1 s of a 0.2 s fade gives a weight of 0.5, and the bone stands halfway between x 0 and x
    // 1.
    EXPECT_NEAR(a->GetTransitionWeight(0), 0.5f, 1e-3f);
    EXPECT_NEAR(bone->localPosition().x, 0.5f, 1e-3f);
    EXPECT_EQ(Current(a), "A") << "the source stays current until the fade ends";

    // Asking again for the state being faded into changes nothing.
    a->CrossFade("B", 5.0f, 0);
    // These frames complete the original 0.2 s. Had the second request restarted the fade with its
    // duration of 5, it would still be running now.
    engine.RunFrames(6);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(Current(a), "B");
    EXPECT_NEAR(bone->localPosition().x, 1.0f, 1e-5f);

    // Interrupting a fade fades out of the pose where it stood.
    a->CrossFade("A", 0.2f, 0);
    engine.RunFrames(6);
    EXPECT_NEAR(bone->localPosition().x, 0.5f, 1e-3f);
    a->CrossFade("C", 0.2f, 0);
    engine.RunFrames(6);
    // The new fade starts from the blended pose, so halfway gives 0.5 + 1.5 * 0.5 = 1.25. Starting
    // from B's own pose would give 1.5, and from A's 1.0, both far outside the tolerance.
    EXPECT_NEAR(bone->localPosition().x, 0.5f + (2.0f - 0.5f) * 0.5f, 2e-3f) << "from the frozen 0.5 toward 2";

    // A zero duration switches at once.
    a->CrossFade("A", 0.0f, 0);
    // Checked without running a frame: the switch happens inside the CrossFade call.
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(Current(a), "A");
}

TEST(AnimatorTransitions, CrossFadeFollowsGameTimeUnlessUnscaled) {
    for (AnimatorUpdateMode mode : {AnimatorUpdateMode::Normal, AnimatorUpdateMode::UnscaledTime}) {
        Engine engine;
        Transform* bone = nullptr;
        Animator* a = AnimatedObject(Controller(TwoStates("", "")), &bone);
        a->updateMode = mode;
        // Stops scaled time while frames keep running, which separates the two update modes.
        Time::SetTimeScale(0.0f);
        a->CrossFade("B", 0.2f);
        engine.RunFrames(6);
        // In Normal mode the fade gets no time and the bone stays at 0. In UnscaledTime mode six
        // frames give 0.1 s of the 0.2 s, so it is halfway to 1.
        EXPECT_NEAR(bone->localPosition().x, mode == AnimatorUpdateMode::Normal ? 0.0f : 0.5f, 1e-3f);
    }
}

TEST(AnimatorTransitions, ExitTime) {
    Engine engine;
    // A does not loop: B follows once A has played half way, with no condition.
    Animator* once = AnimatedObject(Controller(TwoStates("", R"({"from": "A", "to": "B", "duration": 0,
                                                                 "hasExitTime": true, "exitTime": 0.5})",
                                                         false)));
    // A loops: B needs Go and waits for A to pass 0.5 of a loop, even when Go comes later.
    Animator* looping = AnimatedObject(Controller(TwoStates(R"({"name": "Go", "type": "bool"})",
                                                            R"({"from": "A", "to": "B", "duration": 0, "hasExitTime": true,
                                                                "exitTime": 0.5, "conditions": [{"parameter": "Go", "mode": "true"}]})")));
    // Both Animators live in the same engine and advance together, so the frame counts below apply
    // to both. The clips last 1 s, which makes seconds and loops the same number.
    engine.RunFrames(29);  // 0.483 s
    EXPECT_EQ(Current(once), "A");
    engine.RunFrames(2);  // 0.517 s
    EXPECT_EQ(Current(once), "B");
    // It has passed 0.5 as well, so the unmet condition alone holds it back.
    EXPECT_EQ(Current(looping), "A") << "Go is false";

    engine.RunFrames(5);  // 0.6 s: past this loop's exit point
    // Go arrives at 0.6, after this loop's exit point. An exit time that merely had to be behind
    // the state would fire on the very next frame.
    looping->SetBool("Go", true);
    engine.RunFrames(50);  // 1.43 s
    EXPECT_EQ(Current(looping), "A") << "the next chance is at 1.5";
    // Crosses 1.5, the exit point of the second loop, with Go still set.
    engine.RunFrames(6);  // 1.53 s
    EXPECT_EQ(Current(looping), "B");
}

TEST(AnimatorTransitions, AnyStateFiresFromEveryStateButNotIntoItself) {
    Engine engine;
    // The transition to C leaves out canTransitionToSelf and the one to B sets it, so one
    // controller covers both behaviours.
    auto ctl = Controller(TwoStates(R"({"name": "Die", "type": "bool"}, {"name": "Hit", "type": "trigger"})",
                                    R"({"from": "Any State", "to": "C", "duration": 0, "conditions": [{"parameter": "Die", "mode": "true"}]},
                                       {"from": "Any State", "to": "B", "duration": 0, "canTransitionToSelf": true,
                                        "conditions": [{"parameter": "Hit", "mode": "trigger"}]})"));
    for (const char* start : {"A", "B"}) {
        SCOPED_TRACE(start);
        Animator* a = AnimatedObject(ctl);
        a->Play(start);
        a->SetBool("Die", true);
        engine.RunFrames(1);
        EXPECT_EQ(Current(a), "C");
        // Die stays true throughout, so the condition is met on each of these frames and nothing
        // but the rule against entering its own state keeps C running.
        engine.RunFrames(30);
        EXPECT_EQ(Current(a), "C");
        // Thirty frames are half of C's 1 s clip, so the time is near 0.5. Restarting on each
        // frame would hold it close to 0, which the name check alone could not reveal.
        EXPECT_GT(a->GetCurrentState(0).normalizedTime, 0.45f) << "C kept playing instead of restarting itself";
    }
    // A transition allowed into its own state restarts it.
    Animator* a = AnimatedObject(ctl);
    a->Play("B");
    engine.RunFrames(30);
    a->SetTrigger("Hit");
    engine.RunFrames(1);
    EXPECT_EQ(Current(a), "B");
    // B had played to about 0.5 before Hit, so a small time is the proof of a restart; the state's
    // name is the same either way.
    EXPECT_LT(a->GetCurrentState(0).normalizedTime, 0.05f);
    // The self transition consumes its trigger like any other, so it restarts the state once and
    // not on later frames.
    EXPECT_FALSE(a->GetBool("Hit"));
}

TEST(AnimatorStates, PlayHasStateAndStateInfo) {
    Engine engine;
    LogCapture log;
    Animator* a = AnimatedObject(Controller(TwoStates("", "")));
    EXPECT_TRUE(a->HasState(0, "B"));
    EXPECT_FALSE(a->HasState(0, "D"));
    EXPECT_FALSE(a->HasState(1, "B")) << "there is no layer 1";
    EXPECT_TRUE(a->HasState(0, Animator::StringToHash("C")));
    // A hash may be made from the bare state name or from the name with its layer in front. The
    // JSON gives the layer no name, so it goes by "Base Layer".
    EXPECT_TRUE(a->HasState(0, Animator::StringToHash("Base Layer.C")));
    EXPECT_FALSE(a->HasState(0, Animator::StringToHash("D")));

    a->Play("B", 0, 0.25f);
    engine.RunFrames(15);
    const AnimatorStateInfo info = a->GetCurrentState(0);
    EXPECT_TRUE(info.IsName("B"));
    EXPECT_EQ(info.nameHash, Animator::StringToHash("B"));
    EXPECT_FLOAT_EQ(info.length, 1.0f);
    // Starts at 0.25 and adds 15 frames of a 1 s clip, which is another 0.25.
    EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-4f);

    a->speed = 2.0f;
    engine.RunFrames(15);
    // At double speed the same 15 frames add 0.5 instead of 0.25, taking the state from 0.5 to
    // 1.0.
    EXPECT_NEAR(a->GetCurrentState(0).normalizedTime, 1.0f, 1e-4f) << "animator speed scales time";

    a->Play("Nope");
    a->CrossFade("Nope", 0.1f);
    EXPECT_EQ(Current(a), "B") << "a missing state keeps the current one";
    // Play and CrossFade share the warning for a missing state, so two failed calls log one line.
    EXPECT_EQ(log.Count("no state 'Nope'"), 1) << log.All();
}

TEST(AnimatorStates, TimeParameterDrivesTheState) {
    Engine engine;
    Transform* bone = nullptr;
    // The clip moves Bone from x 0 to x 4 on a linear curve, so x is four times the parameter:
    // 0.25 gives 1. The parameter is a fraction of the clip and not seconds, although the clip
    // lasts 2 s.
    Animator* a = AnimatedObject(Controller(R"({"parameters": [{"name": "AnimationTime", "type": "float"}],
        "layers": [{"defaultState": "Swing", "states": [{"name": "Swing", "timeParameter": "AnimationTime",
            "clip": {"length": 2, "curve": "linear", "keys": [{"time": 0, "bones": {"Bone": {"position": [0, 0, 0]}}},
                                                              {"time": 2, "bones": {"Bone": {"position": [4, 0, 0]}}}]}}]}]})"),
                                 &bone);
    for (float p : {0.25f, 0.75f, 0.5f, 1.4f}) {
        a->SetFloat("AnimationTime", p);
        // Three frames with the parameter unchanged must leave the time where it is, as the state
        // does not advance on its own. The step from 0.75 to 0.5 shows that it may also run
        // backward.
        engine.RunFrames(3);
        EXPECT_NEAR(a->GetCurrentState(0).normalizedTime, p, 1e-6f);
        // Past the end the reported time keeps the raw 1.4 while the pose is held at the last key,
        // hence the minimum.
        EXPECT_NEAR(bone->localPosition().x, 4.0f * Mathf::Min(p, 1.0f), 1e-4f) << "p=" << p;
    }
}

TEST(AnimatorLayers, UpperLayerOverridesTheBonesItAnimatesByWeight) {
    Engine engine;
    GameObject* go = GameObject::Create("Two bones");
    GameObject* b1 = GameObject::Create("Bone");
    GameObject* b2 = GameObject::Create("Other");
    b1->transform()->SetParent(go->transform(), false);
    b2->transform()->SetParent(go->transform(), false);
    auto* a = go->AddComponent<Animator>();
    // The base layer poses both bones, the upper one just Bone. At weight 0.25 it takes Bone a
    // quarter of the way from 1 to 5, giving x 2, and leaves Other at y 1.
    a->SetController(Controller(R"({"layers": [
        {"defaultState": "Base", "states": [{"name": "Base", "clip": {"keys": [{"time": 0, "bones": {
            "Bone": {"position": [1, 0, 0]}, "Other": {"position": [0, 1, 0]}}}]}}]},
        {"name": "Arms", "weight": 0.25, "defaultState": "Wave", "states": [{"name": "Wave", "clip": {"keys": [{"time": 0, "bones": {
            "Bone": {"position": [5, 0, 0]}}}]}}]}]})"));
    engine.RunFrames(1);
    EXPECT_NEAR(b1->transform()->localPosition().x, 1.0f + 4.0f * 0.25f, 1e-5f);
    EXPECT_NEAR(b2->transform()->localPosition().y, 1.0f, 1e-5f) << "bones the upper layer leaves alone keep the base pose";
    EXPECT_EQ(a->GetLayerIndex("Arms"), 1);
    a->SetLayerWeight(1, 1.0f);
    // The new weight shows in the bones after the next update.
    engine.RunFrames(1);
    EXPECT_NEAR(b1->transform()->localPosition().x, 5.0f, 1e-5f);
}

TEST(AnimatorStates, DisablingRestartsUnlessKept) {
    for (bool keep : {false, true}) {
        Engine engine;
        Animator* a = AnimatedObject(Controller(TwoStates(R"({"name": "Walk", "type": "bool"})", "")));
        // The default is put aside by setting the flag in both passes, before the object is
        // deactivated.
        a->keepStateOnDisable = keep;
        a->Play("B");
        a->SetBool("Walk", true);
        engine.RunFrames(10);
        a->gameObject()->SetActive(false);
        engine.RunFrames(10);
        // The state can still be read while the object is inactive, even in the pass that loses it
        // later.
        EXPECT_EQ(Current(a), "B") << "nothing advances while inactive";
        a->gameObject()->SetActive(true);
        // No frame runs after reactivation, so the return to the default state A happens during
        // SetActive or before it.
        EXPECT_EQ(Current(a), keep ? "B" : "A");
        // Parameters share the fate of the state: without the flag Walk falls back to its default
        // of false.
        EXPECT_EQ(a->GetBool("Walk"), keep);
    }
}
