/*
 * Runs one JSON scenario against a headless engine and reports whether it passed, with a message
 * when it did not. Run checks the document, sets up an empty preference store in a temporary
 * folder, starts the engine with the scene, then sends the steps one by one through a table of
 * member functions. Expectations are read back as JSON from reflected fields, the log, the clocks
 * and the Probe channels, and compared by Matches. Marks for log lines, sounds and event raises
 * move forward at each passed expect, so a check sees only what happened since. A failure is
 * thrown as a Failure and caught in RunScenario, after Scenario's destructor has undone the
 * process-wide setup.
 */
#include "apps/nightward-sim/Runner.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/audio/AudioListener.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/events/EventList.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/nav/NavAgent.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"
#include "engine/input/DesktopInput.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace nw::sim {

using nlohmann::json;

namespace {

// A failed step or expectation; caught per file.
struct Failure {
    // Already holds the file, step and path put together by Fail, so RunScenario hands it on
    // unchanged.
    std::string text;
};

// CheckTop refuses any other top-level key, so a misspelt option fails the file instead of being
// ignored. A new option has to be listed here as well as read.
const char* const kTopKeys[] = {"description", "scene", "scenes", "prefs", "offline", "remoteConfig", "ads", "seed", "fps", "steps"};

// Keeps values in failure messages to 200 bytes: a dump of exactly 200 stays whole, one of 250
// becomes its first 197 bytes plus three dots.
std::string Short(const json& j) {
    std::string s = j.dump();
    return s.size() > 200 ? s.substr(0, 197) + "..." : s;
}

// One run of one document. It installs process-wide state (the current preference store, the data
// folder override, a log sink, Probe settings) and its destructor takes that down again, so two of
// them must not be alive at once.
class Scenario {
public:
    // Touches nothing outside the object. Because construction is complete before Run starts, the
    // destructor also runs when Run throws halfway, and has to cope with whatever was not set up
    // yet.
    Scenario(const json& doc, std::string file) : doc_(doc), file_(std::move(file)) {}
    ~Scenario() {
        // The engine goes first, while the store and the data folder it ran with still exist. The
        // current-store pointer is cleared before the store itself is freed, so it does not
        // dangle.
        engine_.reset();
        Prefs::SetCurrent(nullptr);
        store_.reset();
        // The log holds the address of a member, so the sink has to be taken out before this
        // object's memory goes.
        Log::RemoveSink(&sink_);
        if (!dataDir_.empty()) {
            // With an error code the removal reports a filesystem failure instead of throwing; an
            // exception leaving a destructor would end the process. A folder that cannot be
            // deleted does not change the result.
            std::error_code ec;
            std::filesystem::remove_all(dataDir_, ec);
        }
        // The folder override and the settings outlive this object unless reset, and the next
        // scenario in the same process would inherit them.
        SetDataFolderOverride({});
        Probe::ClearSettings();
    }

    // The order matters. CheckTop runs before any shared state is changed, and the preferences and
    // Probe settings are in place before Start, so code that runs while the scene loads already
    // sees them.
    void Run() {
        CheckTop();
        Log::AddSink(&sink_);
        // A fresh install: an empty store in a folder of our own.
        char tmpl[] = "/tmp/nightward-sim-XXXXXX";
        // mkdtemp writes the final name over the X characters, which is why the template is a
        // writable array. dataDir_ is set only after it succeeds, so the destructor deletes
        // nothing that was not created here.
        if (!mkdtemp(tmpl)) Fail(-1, "", "cannot make a data folder");
        dataDir_ = tmpl;
        SetDataFolderOverride(dataDir_);
        store_ = std::make_unique<PrefsStore>();
        store_->Open(std::filesystem::path(dataDir_) / "prefs.db");
        Prefs::SetCurrent(store_.get());
        if (doc_.contains("prefs")) SetPrefs(doc_["prefs"], -1, "prefs");
        // Drops what an earlier scenario left in Probe. It has to come before the settings below,
        // which belong to this run.
        Probe::ClearAll();
        Probe::SetSetting("offline", doc_.value("offline", false));
        Probe::SetSetting("scenarioNetwork", true);
        if (doc_.contains("remoteConfig")) Probe::SetSetting("remoteConfig", doc_["remoteConfig"]);
        if (doc_.contains("ads")) Probe::SetSetting("ads", doc_["ads"]);
        Start();
        const json& steps = doc_["steps"];
        // The index counts from 0 and is the step number shown in failure messages.
        for (size_t i = 0; i < steps.size(); ++i) Step(steps[i], static_cast<int>(i));
    }

private:
    // Ends the scenario by throwing, so callers may use a pointer right after its null check. With
    // step 3 and path "call.arg" the text reads "FILE: step 3: call.arg: ..."; a step of -1 or an
    // empty path is left out, as for errors in the top-level keys.
    [[noreturn]] void Fail(int step, const std::string& path, const std::string& what) const {
        std::ostringstream o;
        o << file_;
        if (step >= 0) o << ": step " << step;
        if (!path.empty()) o << ": " << path;
        o << ": " << what;
        throw Failure{o.str()};
    }

    void CheckTop() {
        if (!doc_.is_object()) Fail(-1, "", "a scenario is a JSON object");
        for (auto it = doc_.begin(); it != doc_.end(); ++it) {
            bool ok = false;
            for (const char* k : kTopKeys) ok = ok || it.key() == k;
            if (!ok) Fail(-1, it.key(), "unknown key");
        }
        if (!doc_.contains("scene")) Fail(-1, "scene", "a scenario needs a scene (a path or an inline scene)");
        if (!doc_.contains("steps") || !doc_["steps"].is_array()) Fail(-1, "steps", "expected a list of steps");
        // A value of the wrong type makes the JSON library throw here; RunScenario reports that
        // through its std::exception branch, without a step number.
        seed_ = doc_.value("seed", 1u);
        fps_ = doc_.value("fps", 60.0);
        // Start divides by this, so zero and negative rates are refused. The default of 60 gives
        // frames of about 0.01667 s.
        if (!(fps_ > 0)) Fail(-1, "fps", "must be above 0");
    }

    // Serves both the first launch and the restart step. It replaces the engine and loads the
    // scene again, but leaves store_ and the Probe settings alone, so a restarted game finds the
    // preferences saved before.
    void Start() {
        EngineOptions opt;
        opt.headless = true;
        opt.seed = seed_;
        opt.fixedFrameTime = 1.0 / fps_;
        // Taken from Probe and not from the document, so an offline step followed by a restart
        // changes how the new engine starts.
        opt.offline = Probe::Setting("offline").is_boolean() && Probe::Setting("offline").get<bool>();
        // The old engine is destroyed before the new one is built. Assigning the new one directly
        // would construct it first and have two engines alive together.
        engine_.reset();
        engine_ = std::make_unique<Engine>(opt);
        if (doc_.contains("scenes")) {
            const json& s = doc_["scenes"];
            if (!s.is_array()) Fail(-1, "scenes", "expected a list of build-list files");
            for (auto& entry : s) {
                if (!entry.is_string()) Fail(-1, "scenes", "expected file paths");
                std::string error;
                if (!engine_->scenes().LoadBuildList(entry.get<std::string>(), &error)) Fail(-1, "scenes", error);
            }
        }
        // Lines written while the scene loads (its Awake and OnEnable) count for the first expect.
        logMark_ = sink_.Entries().size();
        // A text is loaded as a scene file; an object is loaded in place, labelled with the
        // scenario's file name. Anything else fails before a load is tried.
        const json& scene = doc_["scene"];
        bool ok = false;
        if (scene.is_string())
            ok = engine_->scenes().LoadSceneNow(scene.get<std::string>());
        else if (scene.is_object())
            ok = engine_->scenes().LoadSceneJsonNow(scene, file_ + " (inline scene)");
        else
            Fail(-1, "scene", "expected a scene file path or an inline scene");
        if (!ok) Fail(-1, "scene", engine_->scenes().lastError());
        // Taken after the load, unlike the log mark above: events raised while the scene loads do
        // not count for eventsRaised, while lines logged then do count for log.
        eventMarks_ = SnapshotEvents();
    }

    // ---- lookups

    GameObject* FindObject(const std::string& id, int step, const std::string& path) {
        // Scene ids are searched over the loaded objects first, so an id wins over a path that
        // reads the same. The visitor returns false on a match to end the walk.
        GameObject* found = nullptr;
        World::Current().VisitLoadedObjects([&](GameObject* go) {
            if (go->sceneId() == id) {
                found = go;
                return false;
            }
            return true;
        });
        // Only a text that starts with a slash is tried as a name path: "/Canvas/Play" is compared
        // with Path(), plain "Play" is not. The empty test has to come before front().
        if (!found && !id.empty() && id.front() == '/') {
            World::Current().VisitLoadedObjects([&](GameObject* go) {
                if (go->Path() == id) {
                    found = go;
                    return false;
                }
                return true;
            });
        }
        // Callers get a live object or an exception, so none of them tests for null.
        if (!found) Fail(step, path, "no object \"" + id + "\"");
        return found;
    }

    // Does not return null either. A type the registry does not know and a known type the object
    // lacks give different messages, which tells a typo from a wrong object.
    Component* FindComponent(GameObject* go, const std::string& type, int step, const std::string& path) {
        const TypeInfo* t = TypeRegistry::Get().Find(type);
        if (!t) Fail(step, path, "unknown component type \"" + type + "\"");
        Component* c = go->GetComponent(*t);
        if (!c) Fail(step, path, "object \"" + go->name() + "\" has no " + type);
        return c;
    }

    // A resolved field path. The pointers are borrowed and the component belongs to the loaded
    // scene, so each check or write resolves its path again instead of keeping one across frames
    // or restarts.
    struct FieldPath {
        Component* component;
        const FieldInfo* field;
        std::vector<std::string> rest;
    };

    // "id/Type.field.sub.0"
    FieldPath ResolveField(const std::string& p, int step) {
        // Splits at the last slash, because the id may be a name path with slashes of its own.
        // "/Canvas/Play/Text.color.r" gives the id "/Canvas/Play", the type "Text" and the parts
        // "color" and "r".
        const size_t slash = p.rfind('/');
        if (slash == std::string::npos || slash == 0) Fail(step, p, "expected id/Type.field");
        const std::string id = p.substr(0, slash);
        std::string rest = p.substr(slash + 1);
        const size_t dot = rest.find('.');
        if (dot == std::string::npos) Fail(step, p, "expected id/Type.field");
        const std::string type = rest.substr(0, dot);
        std::vector<std::string> parts;
        std::stringstream ss(rest.substr(dot + 1));
        std::string part;
        while (std::getline(ss, part, '.')) parts.push_back(part);
        GameObject* go = FindObject(id, step, p);
        Component* c = FindComponent(go, type, step, p);
        const FieldInfo* f = c->type().FindField(parts.front());
        if (!f) Fail(step, p, type + " has no field \"" + parts.front() + "\"");
        // Only the way inside the field's value stays in rest. An empty rest means the whole
        // field, which is what StepSet insists on.
        parts.erase(parts.begin());
        return {c, f, parts};
    }

    // Gives StepSet what a field's load function needs to resolve references against the scene
    // that is running. Unlike FindObject, the lookup tests id and path in one pass and returns
    // null when nothing fits, leaving that case to the loader.
    LoadContext SceneContext() {
        LoadContext ctx;
        ctx.file = file_;
        ctx.fallbackLookup = [](const std::string& id) -> GameObject* {
            GameObject* found = nullptr;
            World::Current().VisitLoadedObjects([&](GameObject* go) {
                if (go->sceneId() == id || go->Path() == id) {
                    found = go;
                    return false;
                }
                return true;
            });
            return found;
        };
        return ctx;
    }

    // ---- values

    static bool Matches(const json& expected, const json& actual, std::string& why) {
        // The special forms come first: {"any": ...} accepts whatever was read, null included, and
        // its own value is not looked at. An object without one of these keys drops to the exact
        // comparison at the end, with no tolerance for numbers inside it.
        if (expected.is_object()) {
            if (expected.contains("any")) return true;
            if (expected.contains("approx")) {
                // {"approx": 5, "tol": 0.1} accepts 4.95 and refuses 5.2. Without tol the margin
                // is the same 1e-4 that plain numbers get.
                const double tol = expected.value("tol", 1e-4);
                // The comma expression stores the reason and returns false in one statement; Check
                // puts the reason in brackets after the mismatch.
                if (!actual.is_number()) return why = "not a number", false;
                return std::fabs(actual.get<double>() - expected["approx"].get<double>()) <= tol;
            }
            if (expected.contains("len")) {
                // The length is the number of elements of an array, of members of an object, or of
                // bytes of a text, so an accented letter in UTF-8 counts as more than one.
                const size_t n = expected["len"].get<size_t>();
                if (actual.is_array() || actual.is_object()) return actual.size() == n;
                if (actual.is_string()) return actual.get<std::string>().size() == n;
                return why = "has no length", false;
            }
        }
        // Fields are often floats, and 0.1 stored as a float comes back as about 0.1000000015.
        // Exact equality would refuse it; the 1e-4 margin does not.
        if (expected.is_number() && actual.is_number())
            return std::fabs(expected.get<double>() - actual.get<double>()) <= 1e-4;
        // The number 1 does not stand for true: a flag has to be expected as true or false.
        if (expected.is_number() && actual.is_boolean()) return false;
        // Elements are compared through Matches again, so tolerance and the special forms work
        // inside a list: [1, {"any": true}, 3] checks a position while leaving its y open. The
        // lengths must agree.
        if (expected.is_array() && actual.is_array()) {
            if (expected.size() != actual.size()) return false;
            for (size_t i = 0; i < expected.size(); ++i)
                if (!Matches(expected[i], actual[i], why)) return false;
            return true;
        }
        if (expected.is_string() && actual.is_string()) {
            // The slash is part of the comparison. "Play" against "/Canvas/Play" compares the last
            // 5 of 12 characters, from offset 7, with "/Play" and matches; "/Canvas/Replay" does
            // not.
            const std::string e = expected.get<std::string>(), a = actual.get<std::string>();
            // A reference reads as the id, or the name path when it has none: a name matches too.
            return a == e || (a.size() > e.size() && a.compare(a.size() - e.size() - 1, e.size() + 1, "/" + e) == 0);
        }
        return expected == actual;
    }

    // Reads a field through its save function, so checks compare the JSON form of the value, and
    // rest is walked through that JSON, not through the object in memory.
    json ReadField(const FieldPath& fp, const json& expected, int step, const std::string& p) {
        SaveContext ctx;
        ctx.inspect = true;
        json v = fp.field->save(fp.component, ctx);
        for (const std::string& part : fp.rest) {
            if (v.is_array()) {
                char* end = nullptr;
                const long i = std::strtol(part.c_str(), &end, 10);
                // The test of *end refuses a part with trailing characters such as "2x"; negative
                // numbers and indexes past the last element fail too.
                if (*end || i < 0 || static_cast<size_t>(i) >= v.size()) Fail(step, p, "no element " + part);
                // The JSON assignment takes its argument by value, so the element is copied out
                // before the container that holds it is replaced.
                v = v[static_cast<size_t>(i)];
            } else if (v.is_object()) {
                if (!v.contains(part)) Fail(step, p, "no member \"" + part + "\"");
                v = v[part];
            } else {
                Fail(step, p, "cannot go into " + Short(v));
            }
        }
        // An enum compared with a number reads as its number.
        if (fp.rest.empty() && fp.field->kind == FieldKind::Enum && expected.is_number() && v.is_string()) {
            // Enums are saved as names. When the scenario expects a number, the name is turned
            // into its value so the two can be compared; a name the enum does not know stays text
            // and the check then fails.
            if (const EnumInfo* e = TypeRegistry::Get().FindEnum(fp.field->typeName))
                if (auto n = e->ValueOf(v.get<std::string>())) v = *n;
        }
        return v;
    }

    // As a plain list, a vector is compared one coordinate at a time, with the tolerance and
    // special forms of Matches.
    static json Vec(Vector3 v) { return json::array({v.x, v.y, v.z}); }

    // Finds the value a path stands for. The prefixes and fixed words are tried in turn, and
    // whatever is left is taken as id/Type.field. expected is passed along only so ReadField can
    // read an enum as a number.
    json Actual(const std::string& path, const json& expected, int step) {
        auto after = [&](const char* prefix) { return path.substr(std::strlen(prefix)); };
        if (path.rfind("active:", 0) == 0) return FindObject(after("active:"), step, path)->activeSelf();
        if (path.rfind("activeInHierarchy:", 0) == 0) return FindObject(after("activeInHierarchy:"), step, path)->activeInHierarchy();
        if (path.rfind("enabled:", 0) == 0) {
            const std::string rest = after("enabled:");
            // The last slash separates the type, so the id in front may itself be a name path.
            const size_t slash = rest.rfind('/');
            if (slash == std::string::npos) Fail(step, path, "expected enabled:id/Type");
            return FindComponent(FindObject(rest.substr(0, slash), step, path), rest.substr(slash + 1), step, path)->enabled();
        }
        if (path.rfind("position:", 0) == 0) return Vec(FindObject(after("position:"), step, path)->transform()->position());
        if (path.rfind("localPosition:", 0) == 0) return Vec(FindObject(after("localPosition:"), step, path)->transform()->localPosition());
        // Angles are compared as plain numbers, so 0 and 360 count as different.
        if (path.rfind("rotation:", 0) == 0) return Vec(FindObject(after("rotation:"), step, path)->transform()->eulerAngles());
        if (path.rfind("localRotation:", 0) == 0) return Vec(FindObject(after("localRotation:"), step, path)->transform()->localEulerAngles());
        if (path.rfind("scale:", 0) == 0) return Vec(FindObject(after("scale:"), step, path)->transform()->localScale());
        if (path.rfind("prefs.", 0) == 0) {
            const std::string key = after("prefs.");
            // The kind is asked first, so a key that was not stored reads as null and not as a
            // default number. Expecting null therefore checks that a key is absent.
            switch (store_->GetKind(key)) {
                case PrefKind::None: return nullptr;
                case PrefKind::Int: return store_->GetInt(key);
                case PrefKind::Float: return store_->GetFloat(key);
            }
            return nullptr;
        }
        if (path == "timeScale") return Time::timeScale();
        // Both clocks belong to the current engine, so after a restart step they are those of the
        // new one.
        if (path == "time") return engine_->clock().time();
        if (path == "realtime") return engine_->clock().realtimeSinceStartup();
        if (path == "audioPaused") {
            if (!Probe::HasQuery("audioPaused")) Fail(step, path, "not live in this build (no audio module)");
            return Probe::Query("audioPaused");
        }
        if (path == "scene") return engine_->scenes().GetActiveScene()->name();
        if (path == "quit") return engine_->quitRequested();
        if (path == "audioVolume") return AudioListener::volume();
        if (path == "targetFrameRate") return engine_->targetFrameRate();
        if (path == "toast") {
            // Here a missing query reads as null, whereas audioPaused fails the step: a scenario
            // that expects no toast holds even where nothing answers the query.
            if (!Probe::HasQuery("toast")) return nullptr;
            return Probe::Query("toast");
        }
        if (path.rfind("animator:", 0) == 0) {
            // animator:id/Param: the parameter of the object's animator (or its first child's).
            const std::string rest = after("animator:");
            const size_t slash = rest.rfind('/');
            if (slash == std::string::npos || slash == 0) Fail(step, path, "expected animator:id/Parameter");
            GameObject* go = FindObject(rest.substr(0, slash), step, path);
            Animator* a = go->GetComponentInChildren<Animator>(true);
            if (!a) Fail(step, path, "object \"" + go->name() + "\" has no Animator (nor do its children)");
            const std::string name = rest.substr(slash + 1);
            // The name is looked up in the controller's parameter list before its value is read,
            // so a misspelt name fails the step. An animator without a controller ends in the same
            // failure.
            const AnimatorController* ctl = a->controller().get();
            if (ctl)
                for (const AnimatorParameter& p : ctl->parameters) {
                    if (p.name != name) continue;
                    switch (p.type) {
                        case AnimatorParameterType::Float: return a->GetFloat(name);
                        case AnimatorParameterType::Int: return a->GetInteger(name);
                        case AnimatorParameterType::Bool:
                        case AnimatorParameterType::Trigger: return a->GetBool(name);
                    }
                }
            Fail(step, path, "the animator of \"" + go->name() + "\" has no parameter \"" + name + "\"");
        }
        if (path.rfind("remainingDistance:", 0) == 0) {
            GameObject* go = FindObject(after("remainingDistance:"), step, path);
            NavAgent* agent = go->GetComponent<NavAgent>();
            if (!agent) Fail(step, path, "object \"" + go->name() + "\" has no NavAgent");
            // JSON has no infinity, so a distance that is not finite is turned into null, and a
            // scenario checks for it by expecting null.
            const float d = agent->remainingDistance();
            if (!std::isfinite(d)) return nullptr;  // no path
            return d;
        }
        if (path.rfind("text:", 0) == 0) {
            GameObject* go = FindObject(after("text:"), step, path);
            // Shorthand for the path id/Text.text.
            Component* c = FindComponent(go, "Text", step, path);
            const FieldInfo* f = c->type().FindField("text");
            if (!f) Fail(step, path, "Text has no text field");
            return f->save(c, SaveContext{true});
        }
        if (path.rfind("count:", 0) == 0) {
            const TypeInfo* t = TypeRegistry::Get().Find(after("count:"));
            if (!t) Fail(step, path, "unknown component type");
            // Counts components, not objects: an object carrying two of them adds 2. Derived types
            // count as well, while disabled components and those on inactive objects do not.
            int n = 0;
            World::Current().VisitLoadedObjects([&](GameObject* go) {
                for (Component* c : go->components())
                    if (c->type().IsA(t) && c->isActiveAndEnabled()) ++n;
                return true;
            });
            return n;
        }
        const FieldPath fp = ResolveField(path, step);
        return ReadField(fp, expected, step, path);
    }

    // Checks one expectation; returns an empty string when it holds.
    std::string Check(const std::string& path, const json& expected, int step) {
        // There are two ways to miss. A returned text means the expectation does not hold now, and
        // an until step tries again; Fail means the path or the expected value cannot be used,
        // such as an unknown object, and ends the scenario at once, even inside until.
        std::string why;
        if (path == "log") {
            auto entries = sink_.Entries();
            // Only lines after the mark count: with 12 entries and a mark of 9, the last three are
            // searched. The min keeps the start inside the list.
            std::vector<LogEntry> since(entries.begin() + static_cast<long>(std::min(logMark_, entries.size())), entries.end());
            auto has = [&](const std::string& text, const std::string& level) {
                for (auto& e : since)
                    if (e.message.find(text) != std::string::npos && (level.empty() || level == LogLevelName(e.level))) return true;
                return false;
            };
            if (expected.is_string()) return has(expected.get<std::string>(), "") ? "" : "no log line contains " + Short(expected);
            // Holds when no line since the mark contains the text, whatever its level. This form
            // is tried before "contains", so a "level" next to "not" has no effect.
            if (expected.is_object() && expected.contains("not"))
                return has(expected["not"].get<std::string>(), "") ? "a log line contains " + Short(expected["not"]) : "";
            if (expected.is_object() && expected.contains("contains"))
                return has(expected["contains"].get<std::string>(), expected.value("level", ""))
                           ? ""
                           : "no " + expected.value("level", std::string("")) + " log line contains " + Short(expected["contains"]);
            Fail(step, path, "expected a text, {\"level\", \"contains\"} or {\"not\"}");
        }
        if (path == "sound" || path == "vibrations" || path == "adsShown") {
            // Taking from a channel empties it, so what was taken is kept in seen_ until the next
            // passed expect. Otherwise an until that polls every frame would use up a sound before
            // the expect after it could check it.
            auto& seen = seen_[path];
            const std::string channel = path == "sound" ? "sound" : path == "vibrations" ? "vibration" : "ad";
            for (auto& v : Probe::Take(channel)) seen.push_back(v);
            if (path == "sound") {
                auto played = [&](const std::string& name) {
                    for (auto& v : seen)
                        if (v.is_string() && v.get<std::string>() == name) return true;
                    return false;
                };
                // A name or a list of names that all played; {"not": name or names} for none of them.
                auto names = [&](const json& j, std::vector<std::string>& out) {
                    if (j.is_string()) return out.push_back(j.get<std::string>()), true;
                    // An empty list is refused because it would hold whatever was played.
                    if (!j.is_array() || j.empty()) return false;
                    for (const json& n : j) {
                        if (!n.is_string()) return false;
                        out.push_back(n.get<std::string>());
                    }
                    return true;
                };
                std::vector<std::string> wanted;
                const bool negated = expected.is_object() && expected.size() == 1 && expected.contains("not");
                if (!names(negated ? expected["not"] : expected, wanted))
                    Fail(step, path, "expected a sound name, a list of names, or {\"not\": name or list}");
                // Checks only whether each name was played at all; neither the order nor the
                // number of plays matters.
                for (const std::string& name : wanted) {
                    if (!negated && !played(name)) return "no sound " + Short(name) + " played; played " + Short(json(seen));
                    if (negated && played(name)) return "sound " + Short(name) + " played";
                }
                return "";
            }
            // Vibrations and ads are compared as one list in the order they came, so {"len": 2}
            // checks how many there were and a full list checks each entry.
            json actual = json(seen);
            return Matches(expected, actual, why) ? "" : "expected " + Short(expected) + ", got " + Short(actual);
        }
        if (path == "eventsRaised") {
            if (!expected.is_object()) Fail(step, path, "expected {\"id/Type.eventField\": n}");
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                FieldPath fp = ResolveField(it.key(), step);
                // The cast below is valid only for a field of this kind that can give its address,
                // so both are tested first.
                if (fp.field->kind != FieldKind::EventList || !fp.field->address) Fail(step, it.key(), "not an event list");
                auto* list = static_cast<EventList*>(fp.field->address(fp.component));
                auto mark = eventMarks_.find({fp.component, fp.field});
                // A component that is not in the snapshot appeared after it was taken, so its
                // count starts from 0. For one that had 3 raises then and has 5 now, the check
                // sees 2.
                const uint64_t base = mark == eventMarks_.end() ? 0 : mark->second;
                const json n = list->raiseCount() - base;
                if (!Matches(it.value(), n, why)) return it.key() + ": expected " + Short(it.value()) + " raises, got " + Short(n);
            }
            return "";
        }
        json actual = Actual(path, expected, step);
        if (!Matches(expected, actual, why)) return "expected " + Short(expected) + ", got " + Short(actual) + (why.empty() ? "" : " (" + why + ")");
        return "";
    }

    // Every check of an EXPECT object; the first failure, or empty.
    std::string CheckAll(const json& expect, int step, std::string& failedPath) {
        if (!expect.is_object()) Fail(step, "", "expected an object of path -> value");
        // The JSON library keeps object keys sorted, so "first" means first by key, not by place
        // in the file.
        for (auto it = expect.begin(); it != expect.end(); ++it) {
            std::string r = Check(it.key(), it.value(), step);
            if (!r.empty()) {
                failedPath = it.key();
                return r;
            }
        }
        return "";
    }

    // Raise counts of every event list now, so `eventsRaised` counts from the last expect.
    std::map<std::pair<const Component*, const FieldInfo*>, uint64_t> SnapshotEvents() const {
        // The key pairs component and field because one component can hold several event lists.
        // Fields that cannot give an address are skipped, just as eventsRaised refuses them.
        std::map<std::pair<const Component*, const FieldInfo*>, uint64_t> out;
        World::Current().VisitLoadedObjects([&](GameObject* go) {
            for (Component* c : go->components())
                for (const FieldInfo* f : c->type().Fields())
                    if (f->kind == FieldKind::EventList && f->address)
                        out[{c, f}] = static_cast<EventList*>(f->address(c))->raiseCount();
            return true;
        });
        return out;
    }

    // Starts the next counting period. Only StepExpect calls it, once all its checks have held, so
    // steps in between, until included, do not shorten what an expect can see.
    void MarkExpect() {
        logMark_ = sink_.Entries().size();
        // Sounds, vibrations and ads count from the last expectation, checked or not.
        for (const char* channel : {"sound", "vibration", "ad"}) Probe::Take(channel);
        // Both places have to be emptied: the channels hold what no check has taken yet, seen_
        // what earlier checks already took. Leaving either would count old sounds again.
        for (auto& [k, v] : seen_) v.clear();
        eventMarks_ = SnapshotEvents();
    }

    void SetPrefs(const json& prefs, int step, const std::string& path) {
        // The kind is written out because the store keeps integers and floats apart, and prefs.
        // reads back by kind. {"int": 3} is accepted and {"int": 3.5} is not, while {"float": 2}
        // may be a whole number; naming both kinds for one key fails.
        if (!prefs.is_object()) Fail(step, path, "expected {key: {\"int\": n} or {\"float\": x}}");
        for (auto it = prefs.begin(); it != prefs.end(); ++it) {
            const json& v = it.value();
            if (v.is_object() && v.size() == 1 && v.contains("int") && v["int"].is_number_integer())
                store_->SetInt(it.key(), v["int"].get<int>());
            else if (v.is_object() && v.size() == 1 && v.contains("float") && v["float"].is_number())
                store_->SetFloat(it.key(), v["float"].get<float>());
            else
                Fail(step, path + "." + it.key(), "expected {\"int\": n} or {\"float\": x}");
        }
    }

    void Frames(int n) { engine_->RunFrames(n); }

public:
    // One step kind: its name, the keys it takes besides its own, and what it does.
    struct StepKind {
        // Public because StepNames, outside the class, reads the table too.
        const char* name;
        std::vector<const char*> extraKeys;
        // step is the whole object, needed to read extra keys such as timeout; value is what
        // stands under the step's own name.
        void (Scenario::*run)(const json& step, const json& value, int index);
    };
    // The one table behind both the dispatch in Step and the step list of the help text, so an
    // entry added there appears in both.
    static const std::vector<StepKind>& StepKinds();

private:

    void Step(const json& s, int index) {
        if (!s.is_object() || s.empty()) Fail(index, "", "a step is an object with one key");
        const StepKind* kind = nullptr;
        // The first key cannot be taken as the step's name, because keys come sorted: in {"until":
        // ..., "timeout": 5}, "timeout" comes first. The search goes on to the first key that is
        // in the table.
        for (auto it = s.begin(); it != s.end() && !kind; ++it)
            for (const StepKind& k : StepKinds())
                if (it.key() == k.name) kind = &k;
        if (!kind) Fail(index, s.begin().key(), "unknown step");
        // Every key must be the step's name or one of its extras. {"frames": 1, "wait": 2} is
        // taken as a frames step and then fails on "wait", so two steps cannot hide in one object.
        for (auto it = s.begin(); it != s.end(); ++it) {
            bool ok = it.key() == kind->name;
            for (const char* k : kind->extraKeys) ok = ok || it.key() == k;
            if (!ok) Fail(index, it.key(), std::string("unknown key in a ") + kind->name + " step");
        }
        (this->*kind->run)(s, s[kind->name], index);
    }

    void StepFrames(const json&, const json& v, int index) {
        // Zero is accepted and runs no frame; a fraction such as 1.5 is refused.
        if (!v.is_number_integer() || v.get<int>() < 0) Fail(index, "frames", "expected a frame count");
        Frames(v.get<int>());
    }
    void StepWait(const json&, const json& v, int index) {
        if (!v.is_number()) Fail(index, "wait", "expected seconds");
        // Runs whole frames until the real-time clock has moved far enough. At 60 frames a second,
        // a wait of 0.04 s takes 3 frames, since 2 give only 0.033. The 1e-9 absorbs rounding in
        // the summed frame times, which could otherwise cost one frame more.
        const double until = engine_->clock().realtimeSinceStartup() + v.get<double>();
        while (engine_->clock().realtimeSinceStartup() + 1e-9 < until) engine_->Frame();
    }
    void StepWaitGame(const json&, const json& v, int index) {
        if (!v.is_number()) Fail(index, "waitGame", "expected seconds");
        const double until = engine_->clock().time() + v.get<double>();
        // Game time stands still at a time scale of 0, and the loop would then not end. The limit
        // is measured on the engine's real-time clock, which the frames move forward.
        const double limit = engine_->clock().realtimeSinceStartup() + 600;
        while (engine_->clock().time() + 1e-9 < until) {
            if (engine_->clock().realtimeSinceStartup() > limit) Fail(index, "waitGame", "game time did not pass within 600 s of real time");
            engine_->Frame();
        }
    }
    void StepUntil(const json& s, const json& v, int index) {
        const double timeout = s.value("timeout", 10.0);
        const double limit = engine_->clock().realtimeSinceStartup() + timeout;
        // The check comes before the frame: a condition that already holds costs no frame, and the
        // state after the last frame is still checked before the timeout fails the step.
        for (;;) {
            std::string failedPath;
            const std::string r = CheckAll(v, index, failedPath);
            if (r.empty()) break;
            // The message names the path that did not hold at the last try, not those that failed
            // earlier.
            if (engine_->clock().realtimeSinceStartup() >= limit)
                Fail(index, failedPath, r + " (still after " + Short(timeout) + " s)");
            engine_->Frame();
        }
        // An `until` only waits: what it saw still counts for the next `expect`.
    }
    void StepCall(const json&, const json& v, int index) {
        if (!v.is_object() || !v.contains("target") || !v.contains("component") || !v.contains("method"))
            Fail(index, "call", "expected {target, component, method, arg}");
        GameObject* go = FindObject(v["target"].get<std::string>(), index, "call.target");
        Component* c = FindComponent(go, v["component"].get<std::string>(), index, "call.component");
        const MethodInfo* m = c->type().FindMethod(v["method"].get<std::string>());
        if (!m) Fail(index, "call.method", c->type().name + " has no bindable method " + Short(v["method"]));
        // An argument that is missing and one that is not wanted both fail here, before the method
        // runs.
        if (m->arity == 1 && !v.contains("arg")) Fail(index, "call.arg", "the method needs an argument");
        if (m->arity == 0 && v.contains("arg")) Fail(index, "call.arg", "the method takes no argument");
        GameObject* objArg = nullptr;
        // An object argument may be an id, {"ref": "id"} or null. Null skips the lookup and passes
        // no object, so a method can be called with an empty reference.
        if (m->arity == 1 && m->argKind == FieldKind::ObjectRef) {
            const json& a = v["arg"];
            if (!a.is_null()) objArg = FindObject(a.is_object() ? a.value("ref", "") : a.get<std::string>(), index, "call.arg");
        }
        try {
            m->invoke(c, m->arity ? v["arg"] : json(), objArg);
        } catch (const LoadError& e) {
            // Rethrown as a Failure so the message carries the step number and path.
            Fail(index, "call.arg", e.problem());
        }
    }
    void StepSet(const json&, const json& v, int index) {
        if (!v.is_object()) Fail(index, "set", "expected {\"id/Type.field\": value}");
        // Fields are written in sorted key order, not in the order of the file. Where one write
        // has to come before another, use two set steps.
        for (auto it = v.begin(); it != v.end(); ++it) {
            FieldPath fp = ResolveField(it.key(), index);
            // A field's load function takes the value of the complete field, so a path into it,
            // such as one coordinate, is refused.
            if (!fp.rest.empty()) Fail(index, it.key(), "set writes whole fields");
            LoadContext ctx = SceneContext();
            try {
                fp.field->load(fp.component, it.value(), ctx, it.key());
            } catch (const LoadError& e) {
                Fail(index, it.key(), e.problem());
            }
        }
    }
    void StepSetActive(const json&, const json& v, int index) {
        if (!v.is_object()) Fail(index, "setActive", "expected {\"id\": true}");
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!it.value().is_boolean()) Fail(index, it.key(), "expected true or false");
            FindObject(it.key(), index, it.key())->SetActive(it.value().get<bool>());
        }
    }
    void StepPause(const json&, const json& v, int index) {
        if (!v.is_boolean()) Fail(index, "pause", "expected true or false");
        engine_->SetApplicationPaused(v.get<bool>());
    }
    void StepSetPrefs(const json&, const json& v, int index) { SetPrefs(v, index, "setPrefs"); }
    void StepDeletePrefs(const json&, const json& v, int index) {
        if (!v.is_array()) Fail(index, "deletePrefs", "expected a list of keys");
        for (auto& k : v) store_->DeleteKey(k.get<std::string>());
    }
    void StepOffline(const json&, const json& v, int index) {
        if (!v.is_boolean()) Fail(index, "offline", "expected true or false");
        // Changes only the Probe setting. The offline option of the running engine was fixed in
        // Start and follows at the next restart.
        Probe::SetSetting("offline", v);
    }
    void StepTimeScale(const json&, const json& v, int index) {
        if (!v.is_number()) Fail(index, "timeScale", "expected a number");
        Time::SetTimeScale(v.get<float>());
    }
    // Start also moves the log mark, so lines logged before the restart no longer count for the
    // next expect; sounds, vibrations and ads kept in seen_ still do.
    void StepRestart(const json&, const json&, int) {
        // The process ends; the store stays.
        Start();
    }
    void StepExpect(const json&, const json& v, int index) {
        std::string failedPath;
        // The marks move only after every check held. A miss throws first, and the scenario is
        // over.
        const std::string r = CheckAll(v, index, failedPath);
        if (!r.empty()) Fail(index, failedPath, r);
        MarkExpect();
    }
    void StepInput(const json&, const json& v, int index) { InputStep("input", v, index); }
    void StepPress(const json&, const json& v, int index) { InputStep("press", v, index); }
    void StepPointer(const json&, const json& v, int index) { InputStep("pointer", v, index); }
    void StepMouse(const json&, const json& v, int index) { InputStep("mouse", v, index); }
    void StepTouch(const json&, const json& v, int index) { InputStep("touch", v, index); }

    void InputStep(const std::string& kind, const json& v, int index);
    void DeviceStep(const std::string& kind, const json& v, int index);

    // A copy, because a restart reads the scene and build lists from it again.
    json doc_;
    std::string file_;
    uint32_t seed_ = 1;
    double fps_ = 60;
    // Replaced by each restart, so nothing may keep pointers into it from one step to the next.
    std::unique_ptr<Engine> engine_;
    // Outlives the engine, which is how preferences survive a restart.
    std::unique_ptr<PrefsStore> store_;
    // Empty until the folder has been made; the destructor deletes a folder only when this is set.
    std::string dataDir_;
    RecordingSink sink_;
    // Number of log entries already accounted for; log checks look only at entries from here on.
    size_t logMark_ = 0;
    // Values already taken from the Probe channels, under the expectation's name ("sound",
    // "vibrations", "adsShown"), not the channel's.
    std::map<std::string, std::vector<json>> seen_;
    // Last position of each finger put down by a touch step; a move is given as a distance and
    // needs a point to start from.
    std::map<int, Vector2> fingers_;
    // Raise counts at the last mark. The pointers serve only as keys and are not followed.
    std::map<std::pair<const Component*, const FieldInfo*>, uint64_t> eventMarks_;
};

const std::vector<Scenario::StepKind>& Scenario::StepKinds() {
    static const std::vector<StepKind> kinds = {
        {"frames", {}, &Scenario::StepFrames},
        {"wait", {}, &Scenario::StepWait},
        {"waitGame", {}, &Scenario::StepWaitGame},
        {"until", {"timeout"}, &Scenario::StepUntil},
        {"call", {}, &Scenario::StepCall},
        {"set", {}, &Scenario::StepSet},
        {"setActive", {}, &Scenario::StepSetActive},
        {"input", {}, &Scenario::StepInput},
        {"press", {}, &Scenario::StepPress},
        {"pointer", {}, &Scenario::StepPointer},
        {"mouse", {}, &Scenario::StepMouse},
        {"touch", {}, &Scenario::StepTouch},
        {"pause", {}, &Scenario::StepPause},
        {"setPrefs", {}, &Scenario::StepSetPrefs},
        {"deletePrefs", {}, &Scenario::StepDeletePrefs},
        {"offline", {}, &Scenario::StepOffline},
        {"timeScale", {}, &Scenario::StepTimeScale},
        {"restart", {}, &Scenario::StepRestart},
        {"expect", {}, &Scenario::StepExpect},
    };
    return kinds;
}

// Lists the table for the help text, with extra keys in brackets: "frames, wait, waitGame, until
// (+timeout), call" and so on.
std::string StepNames() {
    std::string out;
    for (const auto& k : Scenario::StepKinds()) {
        out += (out.empty() ? "" : ", ") + std::string(k.name);
        for (const char* extra : k.extraKeys) out += std::string(" (+") + extra + ")";
    }
    return out;
}

// Shared by the five input steps. Axes, keys and pointer events are handled here, mouse and touch
// go on to DeviceStep, and the last branch is what remains: pointer.
void Scenario::InputStep(const std::string& kind, const json& v, int index) {
    auto key = [&](const json& name, const std::string& path) {
        if (!name.is_string()) Fail(index, path, "expected a key name such as \"LeftShift\"");
        auto k = KeyCodeFromName(name.get<std::string>());
        if (!k) Fail(index, path, "unknown key " + Short(name));
        return *k;
    };
    if (kind == "input") {
        if (!v.is_object()) Fail(index, kind, "expected {\"axes\": {...}, \"hold\": [...]}");
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "axes" && it.key() != "hold") Fail(index, "input." + it.key(), "unknown key (axes, hold)");
        if (v.contains("axes")) {
            if (!v["axes"].is_object()) Fail(index, "input.axes", "expected {axis name: value}");
            for (auto it = v["axes"].begin(); it != v["axes"].end(); ++it) {
                if (!it.value().is_number()) Fail(index, "input.axes." + it.key(), "expected a number");
                Input::SetAxis(it.key(), it.value().get<float>());
            }
        }
        if (v.contains("hold")) {
            if (!v["hold"].is_array()) Fail(index, "input.hold", "expected a list of key names");
            // The whole list is turned into key codes before the single SetHeld call, so a bad
            // name stops the step before the held keys are touched.
            std::vector<KeyCode> keys;
            for (size_t i = 0; i < v["hold"].size(); ++i) keys.push_back(key(v["hold"][i], "input.hold[" + std::to_string(i) + "]"));
            Input::SetHeld(keys);
        }
    } else if (kind == "press") {
        Input::Press(key(v, "press"));
    } else if (kind == "mouse" || kind == "touch") {
        DeviceStep(kind, v, index);
    } else {
        // A pointer event goes straight to the named object, without a screen position. The mouse
        // and touch steps go through the input layer instead.
        if (!v.is_object() || !v.contains("event") || !v.contains("target") || !v["event"].is_string() || !v["target"].is_string())
            Fail(index, kind, "expected {\"event\": \"click\", \"target\": \"id\"}");
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "event" && it.key() != "target") Fail(index, "pointer." + it.key(), "unknown key (event, target)");
        PointerEventKind pk;
        const std::string ev = v["event"].get<std::string>();
        if (!PointerEventKindFromName(ev.c_str(), pk)) Fail(index, "pointer.event", "unknown pointer event " + Short(v["event"]));
        GameObject* target = FindObject(v["target"].get<std::string>(), index, "pointer.target");
        // An event that nobody takes fails the step, so a click on an object without a handler
        // does not pass unnoticed.
        if (!UISystem::Current().DeliverPointerEvent(pk, target))
            Fail(index, "pointer.target", "no component of \"" + target->name() + "\" (or its parents) takes a " + ev + " event");
    }
}

// The mouse and the fingers through the input layer, as the window's events would feed them: a
// screen point is [x, y] in pixels (origin bottom-left) or an interface object's id (the centre
// of its rect on screen).
void Scenario::DeviceStep(const std::string& kind, const json& v, int index) {
    if (!v.is_object() || v.empty()) Fail(index, kind, "expected an object of actions");
    auto point = [&](const json& at, const std::string& path) -> Vector2 {
        if (at.is_array() && at.size() == 2 && at[0].is_number() && at[1].is_number())
            return {at[0].get<float>(), at[1].get<float>()};
        if (!at.is_string()) Fail(index, path, "expected [x, y] or an interface object id");
        GameObject* go = FindObject(at.get<std::string>(), index, path);
        // Earlier steps may have moved or activated objects since the last frame, so the layout is
        // brought up to date before the rect is read.
        UISystem::Current().UpdateLayout();
        // Objects outside the interface have a transform of another type, so the cast gives null
        // and the step fails. An inactive object is refused too.
        auto* rt = dynamic_cast<RectTransform*>(go->transform());
        if (!rt || !go->activeInHierarchy()) Fail(index, path, "\"" + go->name() + "\" is not an active interface object");
        return rt->screenRect().center();
    };
    auto delta = [&](const json& d, const std::string& path) -> Vector2 {
        if (!(d.is_array() && d.size() == 2 && d[0].is_number() && d[1].is_number())) Fail(index, path, "expected [dx, dy] in pixels");
        return {d[0].get<float>(), d[1].get<float>()};
    };
    DesktopInput& desk = Input::state().desktop();
    if (kind == "mouse") {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "at" && it.key() != "move" && it.key() != "click")
                Fail(index, "mouse." + it.key(), "unknown key (at, move, click)");
        // The actions run as at, move, click, however they are written: {"click": "left", "at":
        // "play"} moves to the object first and then clicks there.
        if (v.contains("at")) desk.MouseMoved(point(v["at"], "mouse.at"), {});
        // Passes on a distance while the position stays the same, so a look or drag delta can be
        // given without moving the cursor.
        if (v.contains("move")) desk.MouseMoved(desk.mousePosition(), delta(v["move"], "mouse.move"));
        if (v.contains("click")) {
            const json& b = v["click"];
            const int button = b == "left" ? 0 : b == "right" ? 1 : b == "middle" ? 2 : -1;
            if (button < 0) Fail(index, "mouse.click", "expected \"left\", \"right\" or \"middle\"");
            // Down and up before the next frame: that frame sees one press, the next the release.
            desk.SetMouseButton(button, true);
            desk.SetMouseButton(button, false);
        }
        return;
    }
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "finger" && it.key() != "tap" && it.key() != "down" && it.key() != "move" && it.key() != "up")
            Fail(index, "touch." + it.key(), "unknown key (finger, tap, down, move, up)");
    if (v.contains("finger") && !v["finger"].is_number_integer()) Fail(index, "touch.finger", "expected a finger number");
    const int finger = v.value("finger", 0);
    InputState& in = Input::state();
    // Tap, down, move and up are handled in this order, so one step may put a finger down and drag
    // it. A tap starts and ends here and is therefore not kept in fingers_.
    if (v.contains("tap")) {
        in.TouchDown(finger, point(v["tap"], "touch.tap"));
        in.TouchUp(finger);
    }
    if (v.contains("down")) {
        const Vector2 p = point(v["down"], "touch.down");
        in.TouchDown(finger, p);
        // The input layer takes positions while a scenario gives distances, so the point is
        // remembered: down at [100, 200] and a move of [30, -10] reports [130, 190].
        fingers_[finger] = p;
    }
    if (v.contains("move")) {
        // Tested before the map is indexed, since operator[] would quietly add an entry for a
        // finger that was not put down.
        if (!fingers_.count(finger)) Fail(index, "touch.move", "finger " + std::to_string(finger) + " is not down");
        fingers_[finger] = fingers_[finger] + delta(v["move"], "touch.move");
        in.TouchMove(finger, fingers_[finger]);
    }
    if (v.contains("up")) {
        in.TouchUp(finger);
        // Forgets the finger, so a later move without a new down fails. Erasing one that is not
        // there does nothing.
        fingers_.erase(finger);
    }
}

}  // namespace

// Turns exceptions into an Outcome. The Scenario lives inside the try block, so its cleanup is
// finished before a handler runs and before the console log is switched on again.
Outcome RunScenario(const json& scenario, const std::string& file) {
    Outcome out;
    Log::SetConsoleEnabled(false);
    try {
        Scenario s(scenario, file);
        s.Run();
    } catch (const Failure& f) {
        // Failure does not derive from std::exception and needs its own handler. The second one
        // catches what the libraries throw, such as a JSON value of the wrong type, and adds the
        // file name itself.
        out.passed = false;
        out.message = f.text;
    } catch (const std::exception& e) {
        out.passed = false;
        out.message = file + ": " + e.what();
    }
    Log::SetConsoleEnabled(true);
    return out;
}

Outcome RunScenarioFile(const std::string& file) {
    auto parsed = ParseJsonFile(file);
    // A file that does not parse is a failed outcome with the parser's message, and no engine is
    // started for it.
    if (!parsed.Ok()) return {false, parsed.Error()};
    return RunScenario(*parsed, file);
}

std::string HelpText() {
    // What the help calls live is looked up in the registered systems and component types, so the
    // text follows what is linked into the program.
    auto hasSystem = [](const char* name) {
        for (auto& r : RegisteredSystems())
            if (r.name == name) return true;
        return false;
    };
    auto hasType = [](const char* name) { return TypeRegistry::Get().Find(name) != nullptr; };
    std::string live = "fields (id/Type.field), active:, activeInHierarchy:, enabled:, position:, rotation:, localPosition:, "
                       "localRotation:, scale:, animator:, remainingDistance:, prefs., timeScale, time, realtime, scene, quit, targetFrameRate, audioVolume, text:, count:, log, eventsRaised";
    std::string later;
    // Each name goes to one of two lists with ", " in front. live already has text before it;
    // later starts empty, which is why the return below cuts off its first two characters.
    auto add = [&](const char* what, bool isLive) { (isLive ? live : later) += std::string(", ") + what; };
    add("sound", hasSystem("AudioSystem"));
    add("audioPaused", hasSystem("AudioSystem"));
    add("toast", hasType("ToastNotification"));
    add("vibrations", hasType("HapticsManager"));
    add("adsShown", hasType("AdManager"));
    return "nightward-sim FILE...\n"
           "Runs scenario files headless and deterministically; prints one line per file and\n"
           "\"N passed, N failed\"; exits 0 only when all pass. Format: docs/scenarios.md.\n\n"
           "steps: " + StepNames() + "\n"
           "live expectations: " + live + "\n" +
           (later.empty() ? std::string() : "not live in this build (their modules have not landed): " + later.substr(2) + "\n");
}

}  // namespace nw::sim
