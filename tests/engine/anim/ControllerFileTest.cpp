// Controller files: what a broken one reports (file and JSON path), that an Animator given one
// stays harmless, and animation events delivered once per crossing.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/reflect/Register.h"
#include "engine/time/Engine.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace nw;
using animtest::AnimatedObject;
using animtest::Controller;
using animtest::LogCapture;
using animtest::PoseClip;
using animtest::WriteFile;

// Each row breaks a document in one place and pairs it with the location and complaint expected in
// the error. Paths count from zero, so the second of two states named A is reported as
// layers[0].states[1].name. A misspelled member is named in the path itself, while a missing one
// has no path of its own and is reported at the object that lacks it, as with "defaultState" at
// layers[0].
TEST(ControllerFiles, ErrorsNameTheFileAndTheJsonPath) {
    // A valid state named Idle, spliced into the rows whose fault lies elsewhere, so that the
    // state is not what the loader complains about.
    const std::string state = R"({"name": "Idle", "clip": )" + PoseClip(0) + "}";
    struct Case {
        std::string json;
        std::string where;    // JSON path in the message
        std::string problem;  // what was wrong
    };
    const Case cases[] = {
        {R"({"layers": [{"defaultState": "Idle", "states": [)" + state +
             R"(], "transitions": [{"from": "Idle", "to": "Rnu", "hasExitTime": true}]}]})",
         "layers[0].transitions[0].to", "unknown state \"Rnu\" (states: Idle)"},
        {R"({"layers": [{"defaultState": "Idle", "states": [)" + state +
             R"(], "transitions": [{"from": "Walk", "to": "Idle", "hasExitTime": true}]}]})",
         "layers[0].transitions[0].from", "unknown state \"Walk\""},
        {R"({"layers": [{"states": [)" + state + "]}]}", "layers[0]", "missing \"defaultState\""},
        {R"({"layers": [{"defaultState": "Sleep", "states": [)" + state + "]}]}", "layers[0].defaultState",
         "unknown state \"Sleep\""},
        {R"({"parameters": [{"name": "Walk", "type": "boolean"}], "layers": []})", "parameters[0].type",
         "unknown parameter type \"boolean\""},
        {R"({"parameters": [{"name": "Speed", "type": "float"}], "layers": [{"defaultState": "Idle", "states": [)" + state +
             R"(], "transitions": [{"from": "Idle", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "true"}]}]}]})",
         "layers[0].transitions[0].conditions[0].mode", "needs a bool or trigger parameter"},
        {R"({"layers": [{"defaultState": "Idle", "states": [)" + state +
             R"(], "transitions": [{"from": "Idle", "to": "Idle", "conditions": [{"parameter": "Nope", "mode": "true"}]}]}]})",
         "layers[0].transitions[0].conditions[0].parameter", "unknown parameter \"Nope\""},
        {R"({"layers": [{"defaultState": "Idle", "states": [)" + state + R"(], "transitions": [{"from": "Idle", "to": "Idle"}]}]})",
         "layers[0].transitions[0]", "needs conditions or an exit time"},
        {R"({"layers": [{"defaultState": "Idle", "states": [)" + state +
             R"(], "transitions": [{"from": "Idle", "to": "Idle", "hasExitTme": true}]}]})",
         "layers[0].transitions[0].hasExitTme", "unknown member"},
        {R"({"layers": [{"defaultState": "A", "states": [{"name": "A", "clip": {"keys": [{"time": 1, "bones": {}},
                                                                                       {"time": 0.5, "bones": {}}]}}]}]})",
         "layers[0].states[0].clip.keys[1].time", "must not decrease"},
        {R"({"layers": [{"defaultState": "A", "states": [{"name": "A", "clip": "Idle"}]}]})", "layers[0].states[0].clip",
         "has no \"rig\""},
        {R"({"rig": "content/anim/humanoid.rig.json", "layers": [{"defaultState": "A", "states": [{"name": "A", "clip": "Idel"}]}]})",
         "layers[0].states[0].clip", "unknown clip \"Idel\""},
        {R"({"rig": "content/anim/humanoid.rig.json", "layers": [{"defaultState": "A", "states": [{"name": "A",
             "clip": {"keys": [{"time": 0, "bones": {"Tail": [0, 0, 0]}}]}}]}]})",
         "layers[0].states[0].clip.keys[0].bones.Tail", "unknown bone \"Tail\""},
        {R"({"layers": [{"defaultState": "A", "states": [{"name": "A", "events": [{"time": 1.5, "function": "F"}]}]}]})",
         "layers[0].states[0].events[0].time", "must lie in 0..1"},
        {R"({"layers": [{"defaultState": "A", "states": [{"name": "A"}, {"name": "A"}]}]})", "layers[0].states[1].name",
         "declared twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Declared inside the loop so that a message from an earlier case cannot satisfy the
        // checks of a later one.
        std::string error;
        // The same file name is rewritten for each case, so a load has to report on the text just
        // written and not on what the path held before.
        const std::string path = WriteFile("broken.controller.json", c.json);
        EXPECT_FALSE(Assets::Load<AnimatorController>(path, &error));
        // The colon and space after the path matter: they make the match cover the whole JSON
        // path. Without them "layers[0]" would also be found in a message about
        // "layers[0].defaultState".
        EXPECT_NE(error.find(path + ": " + c.where + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }

    std::string error;
    // Text that does not parse has no JSON path to give, so the message carries a line instead.
    // The value after "name" is left out on the third line of this string.
    const std::string bad = WriteFile("syntax.controller.json", "{\n  \"layers\": [\n    {\"name\": }\n  ]\n}\n");
    EXPECT_FALSE(Assets::Load<AnimatorController>(bad, &error));
    EXPECT_NE(error.find(bad + ": line 3"), std::string::npos) << error;
    // The error string still holds the syntax message here, but that one names a different file,
    // so finding this name shows that the second failure was reported too.
    EXPECT_FALSE(Assets::Load<AnimatorController>("content/anim/missing.controller.json", &error));
    EXPECT_NE(error.find("missing.controller.json"), std::string::npos) << error;
}

// The controller is handed over through the reflected field loader rather than SetController,
// because the message has to tell both where the reference stands in the scene and what is wrong
// inside the controller file.
TEST(ControllerFiles, AnAnimatorNamingABrokenControllerStaysHarmless) {
    Engine engine;
    // Has to exist before the field is loaded, since the load failure is one of the messages
    // looked for.
    LogCapture log;
    const std::string path =
        WriteFile("broken.controller.json", R"({"layers": [{"defaultState": "Gone", "states": [{"name": "Idle"}]}]})");
    GameObject* go = GameObject::Create("Zombie");
    auto* a = go->AddComponent<Animator>();
    const FieldInfo* field = a->type().FindField("controller");
    // Stops the test here, because the pointer is dereferenced a few lines down.
    ASSERT_NE(field, nullptr);
    LoadContext ctx;
    ctx.file = "content/scenes/Test.scene.json";
    // The last argument is the JSON path of the reference within the file named by the context;
    // the log is expected to join the two.
    field->load(a, Json{{"asset", path}}, ctx, "objects[2].components[0].fields.controller");

    const std::string said = log.All();
    EXPECT_NE(said.find("content/scenes/Test.scene.json: objects[2].components[0].fields.controller"), std::string::npos) << said;
    EXPECT_NE(said.find(path + ": layers[0].defaultState: unknown state \"Gone\""), std::string::npos) << said;
    EXPECT_FALSE(a->controller());

    // Every call is a no-op, and says so once.
    a->SetBool("Walk", true);
    a->SetTrigger("Scream");
    a->Play("Idle");
    a->CrossFade("Idle", 0.2f);
    EXPECT_FALSE(a->GetBool("Walk"));
    EXPECT_FALSE(a->HasState(0, "Idle"));
    // Asking for the current state without a controller gives an info with an empty name, so
    // callers can read it without checking first.
    EXPECT_EQ(a->GetCurrentState(0).name, "");
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Head), nullptr);
    engine.RunFrames(3);
    // One warning covers the whole run of setters, Play, CrossFade, queries and three frames, so
    // an Animator without a controller does not flood the log.
    EXPECT_EQ(log.Count("no controller"), 1) << log.All();
}

// ---------------------------------------------------------------------------------------------
// Events

namespace {
// Takes events through the receiver interface and keeps them in delivery order as function@source.
// For the events below the source is the state's name, also for the one declared inside the
// state's clip.
class EventLog : public Component, public AnimationEventReceiver {
public:
    std::vector<std::string> seen;
    void OnAnimationEvent(const AnimationEvent& e) override { seen.push_back(e.functionName + "@" + e.source); }
};

// Does not implement the receiver interface: events reach it by matching their function name to a
// registered method, which is the second delivery route under test.
class Footsteps : public Component {
public:
    int steps = 0;
    float lastVolume = 0;
    void Step() { ++steps; }
    // Receives the event's "float" value as its argument, 0.8 for the event in the Swing state.
    void Loud(float volume) { lastVolume = volume; }
};
}  // namespace
// Registration is what makes the two methods findable by name; the event names in the JSON must
// match these strings.
NW_REGISTER_COMPONENT(Footsteps, Component) {
    t.Method("Step", &Footsteps::Step);
    t.Method("Loud", &Footsteps::Loud);
}

TEST(AnimationEvents, FireOncePerCrossingOfTheirPoint) {
    Engine engine;
    // Event times are fractions of the state's length. Walk mixes an event from its clip (0.75)
    // with two from the state (0 and 0.25), and they must come out in time order as one sequence.
    // Swing lasts 0.5 s, so Loud falls at 0.25 s and End at 0.5 s, although End is listed first.
    auto ctl = Controller(R"({"layers": [{"defaultState": "Walk", "states": [
        {"name": "Walk", "clip": {"length": 1, "loop": true, "keys": [{"time": 0, "bones": {}}],
                                  "events": [{"time": 0.75, "function": "Step"}]},
         "events": [{"time": 0, "function": "Begin"}, {"time": 0.25, "function": "Step"}]},
        {"name": "Swing", "clip": {"length": 0.5, "keys": [{"time": 0, "bones": {}}]},
         "events": [{"time": 1.0, "function": "End"}, {"time": 0.5, "function": "Loud", "float": 0.8}]}]}]})");
    Animator* a = AnimatedObject(ctl);
    auto* rec = a->gameObject()->AddComponent<EventLog>();
    auto* feet = a->gameObject()->AddComponent<Footsteps>();
    std::vector<std::string> raised;
    a->onAnimationEvent.AddListener([&](const AnimationEvent& e) { raised.push_back(e.functionName); });

    engine.RunFrames(110);  // 1.83 s of a 1 s loop
    // The first loop passes 0, 0.25 and 0.75; the second passes 1.0, 1.25 and 1.75 before time
    // stops at 1.83. That makes six events, four of them Step.
    EXPECT_EQ(rec->seen, (std::vector<std::string>{"Begin@Walk", "Step@Walk", "Step@Walk", "Begin@Walk", "Step@Walk",
                                                   "Step@Walk"}));
    EXPECT_EQ(feet->steps, 4) << "every component that takes the event gets it, receivers and bindable methods alike";
    // The listener is raised once per event, however many components took it.
    EXPECT_EQ(raised.size(), rec->seen.size());

    // The reflected-method route: Footsteps.Step() and Footsteps.Loud(float).
    rec->SetEnabled(false);
    // With the recorder disabled, End has no taker: Footsteps has no method of that name, and the
    // onAnimationEvent listener does not count as one, or there would be no warning.
    LogCapture log;
    a->Play("Swing");
    // One second is twice the length of Swing, so both of its events are passed.
    engine.RunFrames(60);
    EXPECT_NEAR(feet->lastVolume, 0.8f, 1e-6f);
    EXPECT_EQ(log.Count("'End'"), 1) << "nobody takes End: warned once\n" << log.All();
    // Reaches End a second time to show that the warning is not repeated.
    a->Play("Swing");
    engine.RunFrames(60);
    EXPECT_EQ(log.Count("'End'"), 1) << log.All();

    // Starting at 0.1 leaves the Begin event at 0 behind, and the next Step lies at 0.25.
    a->Play("Walk", 0, 0.1f);
    engine.RunFrames(12);  // 0.1 -> 0.3
    EXPECT_EQ(feet->steps, 5);
    engine.RunFrames(60);  // 0.3 -> 1.3: 0.75, then 1.0 (Begin), 1.25
    EXPECT_EQ(feet->steps, 7);

    // A big step past several points fires each once; an animator with events off fires none.
    a->Play("Walk", 0, 0.1f);
    // Goes from 0.1 to 3.1 in one call and passes 0.25, 0.75, 1.25, 1.75, 2.25 and 2.75, hence the
    // six further steps.
    a->Evaluate(3.0f);
    EXPECT_EQ(feet->steps, 7 + 6);
    a->fireEvents = false;
    // Another second of the loop would pass 3.25 and 3.75, so an unchanged count shows that the
    // switch works.
    engine.RunFrames(60);
    EXPECT_EQ(feet->steps, 13);
}

TEST(AnimationEvents, AHandlerMayDestroyTheAnimatedObject) {
    Engine engine;
    class Killer : public Component, public AnimationEventReceiver {
    public:
        // Destroys the object at once, while the Animator is still inside the Evaluate call that
        // delivered the event.
        void OnAnimationEvent(const AnimationEvent&) override { DestroyImmediate(gameObject()); }
    };
    // The second event follows the first so that delivery may still have work pending when the
    // handler returns from destroying its Animator.
    auto ctl = Controller(R"({"layers": [{"defaultState": "A", "states": [{"name": "A",
        "events": [{"time": 0.1, "function": "Die"}, {"time": 0.2, "function": "Again"}]}]}]})");
    Animator* a = AnimatedObject(ctl);
    a->gameObject()->AddComponent<Killer>();
    // The raw pointer dangles once Evaluate has run, so the outcome is read through this
    // reference, which turns false when its target is destroyed.
    Ref<Animator> weak(a);
    a->Evaluate(0.5f);
    EXPECT_FALSE(weak);
    // Further frames make sure the engine no longer updates the destroyed Animator.
    engine.RunFrames(2);
}
