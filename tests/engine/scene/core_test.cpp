// The engine core as game code meets it: lifecycle order, routines and delayed calls against
// game and real time, tweens, reflection round trips and copies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/events/EventList.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"
#include "engine/time/Routine.h"
#include "engine/tween/Tween.h"

using namespace nw;

namespace {
// These tests build small scenes on a headless engine of their own, advance it by counted frames
// of 1/60 s, and compare what components recorded with the exact order or moment expected.
// Recorder and Bystander write into this shared list, so a test that reads it clears it first.
// Waiter keeps its own log of how far a routine got, and Sample supplies the fields and bindable
// methods for reflection, scene loading and copying.
std::vector<std::string> gCalls;

class Recorder : public Component {
public:
    std::string label = "r";
    void Awake() override { gCalls.push_back(label + ".Awake"); }
    void OnEnable() override { gCalls.push_back(label + ".OnEnable"); }
    void Start() override { gCalls.push_back(label + ".Start"); }
    // Logs the first update alone, so that running more frames does not flood the expected list.
    void Update() override {
        if (updates++ == 0) gCalls.push_back(label + ".Update");
    }
    void OnDisable() override { gCalls.push_back(label + ".OnDisable"); }
    void OnDestroy() override { gCalls.push_back(label + ".OnDestroy"); }
    int updates = 0;
};

// The values have a gap, so a member's value differs from its position in the list.
enum class Mood { Calm = 0, Angry = 3 };
NW_REGISTER_ENUM(Mood, {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});

struct Pose {
    NW_RECORD;
    Vector3 position;
    float weight = 1;
};
NW_REGISTER_RECORD(Pose) {
    t.Field("position", &Pose::position);
    t.Field("weight", &Pose::weight);
}

// Holds a field of each kind the reflection tests exercise: plain values, an enum, a record,
// lists, references and an event list. The two counters at the end are not registered, so saving
// and loading pass them by.
class Sample : public Component {
public:
    int count = 2;
    float speed = 1.5f;
    bool flag = false;
    std::string title = "x";
    Vector3 offset{1, 2, 3};
    Color tint = Color::white();
    Mood mood = Mood::Calm;
    Pose pose;
    std::vector<int> numbers;
    std::vector<Pose> poses;
    Ref<GameObject> other;
    Ref<Sample> peer;
    EventList onHit;
    int hits = 0;
    int lastArg = 0;
    void Hit() { ++hits; }
    void HitBy(int n) { lastArg = n; }
};
// The strings are the keys used in scene JSON, and a key not listed here is refused as an unknown
// field. Methods need registering as well, or an event binding cannot find them by name.
NW_REGISTER_COMPONENT(Sample, Component) {
    t.Field("count", &Sample::count);
    t.Field("speed", &Sample::speed);
    t.Field("flag", &Sample::flag);
    t.Field("title", &Sample::title);
    t.Field("offset", &Sample::offset);
    t.Field("tint", &Sample::tint);
    t.Field("mood", &Sample::mood);
    t.Field("pose", &Sample::pose);
    t.Field("numbers", &Sample::numbers);
    t.Field("poses", &Sample::poses);
    t.Field("other", &Sample::other);
    t.Field("peer", &Sample::peer);
    t.Field("onHit", &Sample::onHit);
    t.Method("Hit", &Sample::Hit);
    t.Method("HitBy", &Sample::HitBy);
}

class Waiter : public Component {
public:
    std::vector<std::string> log;
    // Passes through a game-time wait, a real-time wait and a nested routine in turn. The log
    // entry after each wait shows which one has been passed.
    Routine Run() {
        log.push_back("begin");
        co_await Wait(1.0f);
        log.push_back("game");
        co_await WaitRealtime(1.0f);
        log.push_back("real");
        // The outer routine resumes in the same frame in which the child finishes.
        co_await Child();
        log.push_back("after child");
    }
    Routine Child() {
        log.push_back("child");
        co_await NextFrame();
        log.push_back("child end");
    }
};
}  // namespace

TEST(Lifecycle, OrderWhenAnInactiveParentIsActivated) {
    Engine engine;
    gCalls.clear();
    GameObject* parent = GameObject::Create("P");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    auto* a = parent->AddComponent<Recorder>();
    // The label has to be set while the object is inactive. On an active object Awake would
    // already have run inside AddComponent and logged the default "r".
    a->label = "p";
    auto* b = child->AddComponent<Recorder>();
    b->label = "c";
    EXPECT_TRUE(gCalls.empty()) << "nothing wakes under an inactive parent";
    parent->SetActive(true);
    // Each object finishes Awake and OnEnable before its child begins, rather than all the Awakes
    // coming first.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    gCalls.clear();
    engine.Frame();
    // Start and Update do go in rounds: both components start before either one updates.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p.Start", "c.Start", "p.Update", "c.Update"}));
    gCalls.clear();
    parent->SetActive(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
    gCalls.clear();
    // A Ref does not keep its target alive, so it can show the moment the component is gone.
    Ref<Recorder> weak(b);
    Destroy(parent);
    EXPECT_TRUE(weak) << "Destroy waits for the end of the frame";
    engine.Frame();
    EXPECT_FALSE(weak);
    // There is no second OnDisable, because the objects were already inactive when they were
    // destroyed.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p.OnDestroy", "c.OnDestroy"}));
}

TEST(Lifecycle, DisabledComponentAwakesButDoesNotStart) {
    Engine engine;
    gCalls.clear();
    GameObject* go = GameObject::Create("G");
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    // Disabled before the object becomes active, so activation finds it disabled and runs Awake
    // without OnEnable.
    r->SetEnabled(false);
    go->SetActive(true);
    engine.RunFrames(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r.Awake"}));
    r->SetEnabled(true);
    engine.Frame();
    // Enabling supplies the steps that were held back, and Awake is not repeated.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
}

TEST(Routines, GameTimeWaitsHoldAtTimeScaleZeroRealTimeWaitsRun) {
    Engine engine;
    auto* w = GameObject::Create("W")->AddComponent<Waiter>();
    w->StartCoroutine(w->Run());
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin"})) << "the first step runs inside StartCoroutine";
    Time::SetTimeScale(0);
    // 120 frames would be two seconds of game time, twice the wait, if the time scale were not
    // zero.
    engine.RunFrames(120);
    EXPECT_EQ(w->log.size(), 1u) << "game time is stopped";
    Time::SetTimeScale(1);
    // 59 frames make 59/60 s, one frame short of the wait. The frozen frames before them counted
    // for nothing.
    engine.RunFrames(59);
    EXPECT_EQ(w->log.size(), 1u);
    engine.Frame();  // 60 frames of 1/60 s = 1 s
    EXPECT_EQ(w->log.back(), "game");
    Time::SetTimeScale(0);
    // Real time advances with the frames too, so 60 of them complete the one-second wait. The
    // routine then logs "real", enters the child at once and logs "child", stopping at NextFrame.
    engine.RunFrames(60);
    EXPECT_EQ(w->log.back(), "child") << "real-time waits run while game time is stopped";
    engine.Frame();
    // One frame ends the child's wait, and both the child's last entry and the parent's follow
    // within it.
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin", "game", "real", "child", "child end", "after child"}));
}

TEST(Routines, StopByHandleAllAndDeactivation) {
    Engine engine;
    GameObject* go = GameObject::Create("W");
    auto* w = go->AddComponent<Waiter>();
    RoutineHandle h = w->StartCoroutine(w->Run());
    EXPECT_EQ(engine.routines().count(), 1u);
    w->StopCoroutine(h);
    EXPECT_EQ(engine.routines().count(), 0u);
    w->StartCoroutine(w->Run());
    w->StartCoroutine(w->Run());
    // Two copies of the same routine are running here, and both must go.
    w->StopAllCoroutines();
    EXPECT_EQ(engine.routines().count(), 0u);
    w->StartCoroutine(w->Run());
    go->SetActive(false);
    EXPECT_EQ(engine.routines().count(), 0u) << "deactivation stops routines";
    go->SetActive(true);
    w->StartCoroutine(w->Run());
    DestroyImmediate(go);
    EXPECT_EQ(engine.routines().count(), 0u);
    // The routine's two timed waits add up to 2 s, or 120 frames. Running 200 gives anything left
    // over the time to resume on the destroyed component.
    engine.RunFrames(200);
}

TEST(DelayedCalls, SurviveDeactivationCancelAndDieWithTheComponent) {
    Engine engine;
    GameObject* go = GameObject::Create("I");
    auto* c = go->AddComponent<Sample>();
    int fired = 0, real = 0;
    c->Invoke("OffPaper", 0.5f, [&] { ++fired; });
    c->InvokeRealtime("Real", 0.5f, [&] { ++real; });
    EXPECT_TRUE(c->IsInvoking("OffPaper"));
    // Unlike routines, which stop on deactivation, delayed calls stay pending. The object remains
    // inactive for the rest of the test.
    go->SetActive(false);
    Time::SetTimeScale(0);
    // 40 frames are about 0.67 s, past the 0.5 s delay in real time, while game time has not
    // moved.
    engine.RunFrames(40);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(real, 1) << "real-time calls run at time scale 0, also on an inactive object";
    Time::SetTimeScale(1);
    // Now the same 40 frames count as game time, and the pending call fires although its object is
    // inactive.
    engine.RunFrames(40);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(c->IsInvoking("OffPaper"));
    c->Invoke("X", 0.1f, [&] { ++fired; });
    c->CancelInvoke("X");
    // The cancelled call was due after 0.1 s, or 6 frames, so 20 frames would have shown it.
    engine.RunFrames(20);
    EXPECT_EQ(fired, 1);
    c->InvokeRepeating("R", 0.1f, 0.1f, [&] { ++fired; });
    // The call is due around frames 6, 12 and 18, which adds three to the one already counted. The
    // next would come at about frame 24.
    engine.RunFrames(19);  // 0.1, 0.2, 0.3 and a bit
    EXPECT_EQ(fired, 4);
    DestroyImmediate(c);
    // 30 more frames would have brought about five further calls had the component lived.
    engine.RunFrames(30);
    EXPECT_EQ(fired, 4);
}

TEST(Tweens, TimingEaseKillAndDeadTarget) {
    Engine engine;
    GameObject* go = GameObject::Create("T");
    bool done = false;
    // With linear easing, position follows time directly: 30 of 60 frames must give x = 3, half of
    // 6.
    Tweens::Move(go->transform(), {6, 0, 0}, 1.0f)->SetEase(Ease::Linear)->OnComplete([&] { done = true; });
    engine.RunFrames(30);
    EXPECT_NEAR(go->transform()->position().x, 3.0f, 1e-3);
    Time::SetTimeScale(0);
    engine.RunFrames(30);
    EXPECT_NEAR(go->transform()->position().x, 3.0f, 1e-3) << "game-time tweens hold at time scale 0";
    Time::SetTimeScale(1);
    // The tween resumes where it was held, and these 30 frames complete its second.
    engine.RunFrames(30);
    EXPECT_TRUE(done);
    EXPECT_NEAR(go->transform()->position().x, 6.0f, 1e-5);

    bool realDone = false;
    Time::SetTimeScale(0);
    // SetUpdate(true) moves the tween to real time. Its 0.5 s take 30 frames, and the run below
    // allows one more.
    Tweens::Scale(go->transform(), 2.0f, 0.5f)->SetUpdate(true)->OnComplete([&] { realDone = true; });
    engine.RunFrames(31);
    EXPECT_TRUE(realDone) << "real-time tweens ignore the time scale";
    Time::SetTimeScale(1);

    bool killed = false;
    Tweens::LocalMove(go->transform(), {0, 5, 0}, 1.0f)->OnComplete([&] { killed = true; });
    // The count is 1 because the earlier move and scale have finished and no longer belong to the
    // target. A killed tween does not call OnComplete.
    EXPECT_EQ(Tweens::Kill(go->transform()), 1);
    engine.RunFrames(70);
    EXPECT_FALSE(killed);

    bool silent = true;
    Tweens::Move(go->transform(), {0, 0, 9}, 1.0f)->OnComplete([&] { silent = false; });
    // Destroy is deferred, so the target disappears during the first of the following frames, with
    // the tween already under way.
    Destroy(go);
    engine.RunFrames(70);
    EXPECT_TRUE(silent) << "a tween whose target died stops silently";
}

TEST(Tweens, SequenceAppendJoinIntervalCallback) {
    Engine engine;
    GameObject* go = GameObject::Create("S");
    std::vector<std::string> order;
    auto seq = Tweens::Sequence();
    // The chained setters are used through a pointer, and shared_from_this turns the result into
    // the owning pointer handed to the sequence.
    seq->Append(Tweens::LocalMove(go->transform(), {1, 0, 0}, 0.5f)->SetEase(Ease::Linear)->shared_from_this());
    // Join starts the scale together with the move, so the pair takes 0.5 s. The interval adds
    // another 0.5 s, which puts the callback at 1 s.
    seq->Join(Tweens::Scale(go->transform(), 3.0f, 0.5f)->shared_from_this());
    seq->AppendInterval(0.5f);
    seq->AppendCallback([&] { order.push_back("cb"); });
    seq->OnComplete([&] { order.push_back("done"); });
    // 15 frames are 0.25 s, half of the linear move to x = 1.
    engine.RunFrames(15);
    EXPECT_NEAR(go->transform()->localPosition().x, 0.5f, 1e-3);
    // This makes 59 frames in total, one short of the callback. Frame 60 then runs the callback
    // and the completion, in that order.
    engine.RunFrames(44);
    EXPECT_TRUE(order.empty());
    engine.RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"cb", "done"}));
    EXPECT_NEAR(go->transform()->localScale().y, 3.0f, 1e-5);
}

TEST(Tweens, ShakeReturnsHomeAndTextTypesTagsWhole) {
    Engine engine;
    GameObject* go = GameObject::Create("Sh");
    go->transform()->SetLocalPosition({1, 1, 1});
    float maxOffset = 0;
    // The largest distance from the starting point is noted on each update, since the final
    // position alone would not tell a shake from no movement.
    Tweens::ShakePosition(go->transform(), 1.5f, 1.5f, 10, 90, false, true)->OnUpdate([&] {
        maxOffset = std::max(maxOffset, (go->transform()->localPosition() - Vector3(1, 1, 1)).magnitude());
    });
    // 100 frames are about 1.67 s, longer than the 1.5 s shake, so the object must be back where
    // it began.
    engine.RunFrames(100);
    EXPECT_GT(maxOffset, 0.3f);
    EXPECT_TRUE(go->transform()->localPosition() == Vector3(1, 1, 1));

    std::vector<std::string> shown;
    Tweens::Text(go, [&](const std::string& s) { shown.push_back(s); }, "<b>Hi</b>!", 0.3f);
    engine.RunFrames(30);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "<b>Hi</b>!");
    // A partly typed text has to hold both tags or neither, or the markup would be broken while
    // typing. The closing tag begins with "</", so the search for "<b" cannot match it by mistake.
    for (const std::string& s : shown) EXPECT_EQ(s.find("<b") != std::string::npos, s.find("</b>") != std::string::npos) << s;
}

TEST(Reflection, SceneFileToObjectsAndBack) {
    Engine engine;
    // Alpha refers to "b" before Beta appears in the file, so loading must cope with references to
    // objects further down.
    Json scene = Json::parse(R"({
      "name": "Round",
      "objects": [
        {"id": "a", "name": "Alpha", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Sample", "fields": {
            "count": 7, "speed": 2.5, "flag": true, "title": "hello", "offset": [4, 5, 6],
            "tint": [0.5, 0.25, 1, 1], "mood": "Angry", "pose": {"position": [1, 1, 1], "weight": 0.5},
            "numbers": [1, 2, 3], "poses": [{"weight": 2}], "other": {"ref": "b"},
            "peer": {"ref": "b", "component": "Sample"},
            "onHit": [{"target": "b", "component": "Sample", "method": "HitBy", "arg": 9},
                      {"target": "b", "component": "Sample", "method": "Hit"}]}}],
         "children": [{"id": "kid", "name": "Kid"}]},
        {"id": "b", "name": "Beta", "components": [{"type": "Sample", "fields": {"mood": 0}}]}
      ]})");
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(scene, "round.scene.json")) << engine.scenes().lastError();
    GameObject* a = GameObject::Find("Alpha");
    GameObject* b = GameObject::Find("/Beta");
    ASSERT_TRUE(a && b);
    auto* s = a->GetComponent<Sample>();
    EXPECT_EQ(s->count, 7);
    EXPECT_EQ(s->mood, Mood::Angry);
    EXPECT_EQ(s->pose.weight, 0.5f);
    EXPECT_EQ(s->poses.size(), 1u);
    EXPECT_EQ(s->other.get(), b);
    EXPECT_EQ(s->peer.get(), b->GetComponent<Sample>());
    EXPECT_NEAR(a->transform()->localEulerAngles().y, 90.0f, 1e-3);
    // Runs both bindings, in which HitBy receives its argument 9 from the file and Hit takes none.
    s->onHit.Invoke();
    EXPECT_EQ(b->GetComponent<Sample>()->lastArg, 9);
    EXPECT_EQ(b->GetComponent<Sample>()->hits, 1);
    EXPECT_EQ(s->onHit.raiseCount(), 1u);

    // Save every field, load it into a fresh component, and compare what comes back.
    SaveContext save;
    Json out = Json::object();
    // Works through the registered fields by name, the same path for every field type.
    for (const FieldInfo* f : s->type().Fields()) out[f->name] = f->save(s, save);
    // The enum is written as its member name, not as the number 3.
    EXPECT_EQ(out["mood"], "Angry");
    EXPECT_EQ(out["other"]["ref"], "b");
    auto* copy = GameObject::Create("Copy")->AddComponent<Sample>();
    LoadContext load;
    // Saved references are ids such as "b", so loading needs this table to turn them back into
    // objects.
    load.ids = {{"a", a}, {"b", b}};
    for (const FieldInfo* f : copy->type().Fields()) f->load(copy, out[f->name], load, f->name);
    Json again = Json::object();
    for (const FieldInfo* f : copy->type().Fields()) again[f->name] = f->save(copy, save);
    // Comparing the saved JSON covers every registered field at once, without needing equality
    // operators on the field types.
    EXPECT_EQ(out, again);
}

TEST(Reflection, BrokenScenesAreRejectedAndTheCurrentSceneStays) {
    Engine engine;
    RecordingSink sink;
    // The log is given the address of a local, so the sink is removed again before the test ends.
    Log::AddSink(&sink);
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(Json::parse(R"({"name": "Good", "objects": [{"id": "k", "name": "Keep"}]})"), "good"));
    // Pairs a broken scene with a piece of the error it must produce. Where the piece starts with
    // a path, such as objects[1].id, the position of the fault is checked as well.
    const struct {
        const char* json;
        const char* expect;
    } cases[] = {
        {R"({"objects": [{"components": [{"type": "Nope"}]}]})", "objects[0].components[0].type: unknown component type \"Nope\""},
        {R"({"objects": [{"components": [{"type": "Sample", "fields": {"bogus": 1}}]}]})", "fields.bogus: unknown field of Sample"},
        {R"({"objects": [{"components": [{"type": "Sample", "fields": {"count": "three"}}]}]})", "fields.count: expected an integer"},
        {R"({"objects": [{"components": [{"type": "Sample", "fields": {"other": {"ref": "ghost"}}}]}]})", "no object with id \"ghost\""},
        {R"({"objects": [{"id": "x"}, {"id": "x"}]})", "objects[1].id: duplicate id \"x\""},
        {R"({"objects": [{"id": "x", "components": [{"type": "Sample", "fields": {"onHit": [{"target": "x", "component": "Sample", "method": "Fly"}]}}]}]})", "has no bindable method \"Fly\""},
        {R"({"objects": [{"components": [{"type": "Sample", "fields": {"mood": "Sleepy"}}]}]})", "unknown Mood member \"Sleepy\""},
        {R"({"objects": [{"colour": 1}]})", "objects[0].colour: unknown key"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(engine.scenes().LoadSceneJsonNow(Json::parse(c.json), "bad.scene.json")) << c.json;
        EXPECT_NE(engine.scenes().lastError().find(c.expect), std::string::npos) << engine.scenes().lastError();
        EXPECT_NE(engine.scenes().lastError().find("bad.scene.json"), std::string::npos);
        EXPECT_TRUE(GameObject::Find("Keep")) << "the current scene stays";
        // The cases share one engine, so an object left behind by a refused load would push the
        // count above the single "Keep".
        EXPECT_EQ(engine.world().objectCount(), 1u) << "nothing of the broken scene stays behind: " << c.json;
    }
    engine.RunFrames(2);
    Log::RemoveSink(&sink);
}

TEST(Instantiate, ReferencesInsideTheCopyPointIntoTheCopy) {
    Engine engine;
    GameObject* root = GameObject::Create("Zombie");
    GameObject* hand = GameObject::Create("Hand");
    hand->transform()->SetParent(root->transform());
    GameObject* outside = GameObject::Create("Player");
    auto* s = root->AddComponent<Sample>();
    auto* hs = hand->AddComponent<Sample>();
    // The root refers to its own child, while the child below refers to an object outside the
    // copied tree. The two cases must be treated differently.
    s->other = Ref<GameObject>(hand);
    s->peer = Ref<Sample>(hs);
    hs->other = Ref<GameObject>(outside);
    s->count = 42;
    s->onHit.AddBinding(hand, "Sample", "Hit");
    GameObject* copy = Instantiate(root, Vector3(5, 0, 0), Quaternion::identity());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Zombie(Clone)");
    auto* cs = copy->GetComponent<Sample>();
    // The child is found under its plain name, as "(Clone)" is added to the root of the copy.
    GameObject* copyHand = copy->transform()->Find("Hand")->gameObject();
    EXPECT_EQ(cs->count, 42);
    EXPECT_EQ(cs->other.get(), copyHand);
    EXPECT_EQ(cs->peer.get(), copyHand->GetComponent<Sample>());
    EXPECT_EQ(copyHand->GetComponent<Sample>()->other.get(), outside) << "references out of the copy stay";
    // Bindings follow the copy too: the copied hand is hit once, and the original hand's count
    // stays at zero.
    cs->onHit.Invoke();
    EXPECT_EQ(copyHand->GetComponent<Sample>()->hits, 1);
    EXPECT_EQ(hs->hits, 0);
    EXPECT_TRUE(copy->transform()->position() == Vector3(5, 0, 0));
}

TEST(Scenes, LoadByNameNextFrameAsyncProgressAndPersistence) {
    Engine engine;
    Json one = Json::parse(R"({"name": "One", "objects": [{"name": "First"}]})");
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(one, "one"));
    GameObject* keeper = GameObject::Create("Keeper");
    DontDestroyOnLoad(keeper);
    // A scene with many objects, loaded in the background.
    // Written into a folder of its own: the source tree may be read-only, the build elsewhere.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("nw-core-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Removes the folder on every way out of the test, a failed ASSERT included. The error_code
    // overload is used because an exception must not leave a destructor.
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{dir};
    const std::string path = (dir / "test-scene-many.scene.json").string();
    {
        Json many = {{"name", "Many"}, {"objects", Json::array()}};
        for (int i = 0; i < 1000; ++i) many["objects"].push_back({{"name", "O" + std::to_string(i)}});
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before loading begins.
        std::ofstream(path) << many.dump();
    }
    auto op = engine.scenes().LoadSceneAsync(path);
    // Set before the first frame runs, so the load cannot activate the scene until the test allows
    // it.
    op->allowSceneActivation = false;
    float last = 0;
    // While activation is held, progress may rise or stand still but not fall, and it stops at
    // 0.9. The last tenth is kept for activation.
    for (int i = 0; i < 20; ++i) {
        engine.Frame();
        EXPECT_GE(op->progress(), last);
        last = op->progress();
        EXPECT_LE(op->progress(), 0.9f);
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_TRUE(GameObject::Find("First")) << "the old scene runs on while the new one waits";
    op->allowSceneActivation = true;
    engine.Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(engine.scenes().GetActiveScene()->name(), "Many");
    EXPECT_FALSE(GameObject::Find("First"));
    // O999 is the last of the 1000 objects, so finding it shows the list was loaded to its end.
    EXPECT_TRUE(GameObject::Find("O999"));
    EXPECT_TRUE(GameObject::Find("Keeper")) << "kept across loads";
}

namespace {
// Removes its own object in the middle of the wake-up. The caller must not use the pointer it gets
// from AddComponent after that.
class SelfDestroyer : public Component {
public:
    void Awake() override { DestroyImmediate(gameObject()); }
};
class Bystander : public Component {
public:
    void Awake() override { gCalls.push_back("bystander.Awake"); }
};
}  // namespace

TEST(Lifecycle, AnObjectDestroyedFromItsOwnAwakeIsSafe) {
    Engine engine;
    gCalls.clear();
    GameObject* a = GameObject::Create("A");
    a->AddComponent<SelfDestroyer>();  // on an active object: Awake runs inside AddComponent
    EXPECT_EQ(engine.world().objectCount(), 0u);

    GameObject* parent = GameObject::Create("P");
    // Keeps the components asleep while the tree is built, so the destruction happens during the
    // parent's activation and not inside AddComponent.
    parent->SetActive(false);
    GameObject* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    child->AddComponent<SelfDestroyer>();
    // Sits behind the destroyer on the same object, so it must not wake. If it did, the log would
    // hold two entries.
    child->AddComponent<Bystander>();
    GameObject* sibling = GameObject::Create("S");
    sibling->transform()->SetParent(parent->transform());
    sibling->AddComponent<Bystander>();
    parent->SetActive(true);  // the child dies while its parent's activation walks on
    EXPECT_EQ(parent->transform()->childCount(), 1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"bystander.Awake"})) << "the sibling still wakes";
    // Two more frames give any Start or Update still queued for the destroyed child the chance to
    // show itself.
    engine.RunFrames(2);
}
