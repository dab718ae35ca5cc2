// The type registry: names to types, records and enums, and what it refuses.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"

using namespace nw;

namespace {

struct Hinge {
    NW_RECORD;
    float angle = 0;
    int turns = 1;
};
NW_REGISTER_RECORD(Hinge) {
    t.Field("angle", &Hinge::angle);
    t.Field("turns", &Hinge::turns);
}

class RegistryProbe : public Component {
public:
    Hinge hinge;
    int opened = 0;
    void Open() { ++opened; }
};
NW_REGISTER_COMPONENT(RegistryProbe, Component) {
    t.Field("hinge", &RegistryProbe::hinge);
    t.Method("Open", &RegistryProbe::Open);
}

}  // namespace

TEST(TypeRegistry, ARegisteredComponentIsFoundByNameWithItsFieldsAndMethods) {
    const TypeInfo* t = TypeRegistry::Get().Find("RegistryProbe");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isComponent);
    EXPECT_TRUE(t->IsA(TypeRegistry::Get().Find("Component")));
    ASSERT_NE(t->FindField("hinge"), nullptr);
    EXPECT_EQ(t->FindField("hinge")->kind, FieldKind::Record);
    EXPECT_EQ(t->FindField("hinge")->typeName, "Hinge");
    ASSERT_NE(t->FindMethod("Open"), nullptr);
    EXPECT_EQ(t->FindMethod("Open")->arity, 0);
    EXPECT_EQ(t->FindField("nope"), nullptr);
}

// A second type under a name already taken used to replace the first silently, so content bound
// to the first quietly got the second. It is refused, with an error naming the name.
TEST(TypeRegistry, ASecondTypeUnderATakenNameIsRefusedAndTheFirstStays) {
    RecordingSink sink;
    Log::AddSink(&sink);
    const TypeInfo* first = TypeRegistry::Get().Find("RegistryProbe");
    static TypeInfo impostor;
    impostor.name = "RegistryProbe";
    EXPECT_FALSE(TypeRegistry::Get().Add(&impostor));
    Log::RemoveSink(&sink);
    EXPECT_EQ(TypeRegistry::Get().Find("RegistryProbe"), first);
    bool said = false;
    for (const LogEntry& e : sink.Entries())
        said = said || (e.level == LogLevel::Error && e.message.find("\"RegistryProbe\"") != std::string::npos);
    EXPECT_TRUE(said);
    // Adding the same type again is harmless.
    EXPECT_TRUE(TypeRegistry::Get().Add(const_cast<TypeInfo*>(first)));
}

TEST(TypeRegistry, ARecordRoundTripsThroughItsFields) {
    Hinge h;
    h.angle = 90;
    h.turns = 3;
    const Json saved = Codec<Hinge>::Save(h, SaveContext{});
    EXPECT_EQ(saved, Json::parse(R"({"angle": 90.0, "turns": 3})"));
    Hinge back;
    LoadContext ctx;
    Codec<Hinge>::Load(back, saved, ctx, "hinge");
    EXPECT_FLOAT_EQ(back.angle, 90);
    EXPECT_EQ(back.turns, 3);
}

TEST(TypeRegistry, AnUnknownRecordFieldIsALoadErrorNamingThePath) {
    Hinge h;
    LoadContext ctx;
    ctx.file = "door.json";
    try {
        Codec<Hinge>::Load(h, Json::parse(R"({"angel": 4})"), ctx, "objects[0].hinge");
        FAIL() << "loaded";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.file(), "door.json");
        EXPECT_EQ(e.path(), "objects[0].hinge.angel");
    }
}
