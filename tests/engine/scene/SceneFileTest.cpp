// Scene files as the loader reads them: what a field accepts, what it refuses and where it says
// the fault is. Every refusal leaves the current scene in place.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"

using namespace nw;

namespace {

enum class Lamp { Off = 0, Dim = 1, Bright = 4 };
NW_REGISTER_ENUM(Lamp, {{"Off", Lamp::Off}, {"Dim", Lamp::Dim}, {"Bright", Lamp::Bright}});

class LampHolder : public Component {
public:
    Lamp lamp = Lamp::Off;
};
NW_REGISTER_COMPONENT(LampHolder, Component) { t.Field("lamp", &LampHolder::lamp); }

Json SceneWithLamp(const Json& lamp) {
    Json fields = Json::object();
    fields["lamp"] = lamp;
    Json component = {{"type", "LampHolder"}, {"fields", fields}};
    Json object = {{"id", "l"}, {"name", "Lamp"}, {"components", Json::array({component})}};
    return {{"name", "Lamps"}, {"objects", Json::array({object})}};
}

}  // namespace

TEST(SceneFile, AnEnumFieldTakesAMemberNameOrAMemberValue) {
    Engine engine;
    const std::pair<Json, Lamp> cases[] = {{"Dim", Lamp::Dim}, {4, Lamp::Bright}, {0, Lamp::Off}};
    for (const auto& [given, read] : cases) {
        SCOPED_TRACE(given.dump());
        ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(SceneWithLamp(given), "lamps.scene.json")) << engine.scenes().lastError();
        EXPECT_EQ(GameObject::Find("Lamp")->GetComponent<LampHolder>()->lamp, read);
    }
}

// A number that is no member used to load as a value the enum does not have.
TEST(SceneFile, AnEnumNumberThatIsNoMemberIsRefusedWithTheMembers) {
    Engine engine;
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(Json::parse(R"({"name": "Before", "objects": []})"), "before"));
    for (const Json& bad : {Json(2), Json(-1), Json(99), Json("Blinding")}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_FALSE(engine.scenes().LoadSceneJsonNow(SceneWithLamp(bad), "lamps.scene.json"));
        const std::string error = engine.scenes().lastError();
        EXPECT_NE(error.find("lamps.scene.json"), std::string::npos) << error;
        EXPECT_NE(error.find("lamp"), std::string::npos) << error;
        EXPECT_NE(error.find("Bright"), std::string::npos) << error;
        EXPECT_EQ(engine.scenes().GetActiveScene()->name(), "Before");
    }
}

// The scenes a load by name finds: the build list's in order, then the other scene files.
TEST(SceneFile, PlayableScenesAreTheBuildListThenTheOtherSceneFiles) {
    Engine engine;
    engine.scenes().SetBuildList({"content/scenes/GamePlay.scene.json"});
    const std::vector<std::string> names = engine.scenes().PlayableSceneNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "GamePlay");
    EXPECT_EQ(std::count(names.begin(), names.end(), "GamePlay"), 1);
    EXPECT_NE(std::find(names.begin(), names.end(), "TestRoom"), names.end());
    EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end()));
}
