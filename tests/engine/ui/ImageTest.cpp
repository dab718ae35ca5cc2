/*
 * Checks how images are filled, drawn and loaded. The fill tests hand a bare UIQuad to
 * AppendTriangles with no engine running and judge the triangles by area, centroid, edge angle and
 * uv, so the split into triangles may change as long as the shape holds. The draw tests take the
 * longer way, from an Image on a canvas through UISystem to the draw list. The picture tests read
 * content/ui by relative path, so the working directory has to be the one that holds content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "engine/base/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Picture.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UISystem.h"

using namespace nw;
using namespace nw::uitest;

namespace {

// Half the absolute cross product of the two edges leaving a. The fabs drops the winding, so
// clockwise and counter-clockwise triangles both count as positive.
float TriangleArea(const UIVertex& a, const UIVertex& b, const UIVertex& c) {
    return std::fabs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                     (c.position.x - a.position.x) * (b.position.y - a.position.y)) * 0.5f;
}

// Overlapping triangles are counted twice, so an overlap shows up as too much area. The bound i +
// 2 < size() also copes with an empty list, where size() - 2 would wrap around.
float Area(const std::vector<UIVertex>& tris) {
    float a = 0;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) a += TriangleArea(tris[i], tris[i + 1], tris[i + 2]);
    return a;
}

// Where the filled part lies: the mean of the triangles' centroids weighted by area.
Vector2 Centroid(const std::vector<UIVertex>& tris) {
    Vector2 sum{};
    float total = 0;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const float a = TriangleArea(tris[i], tris[i + 1], tris[i + 2]);
        // The three corners summed and divided by 3 are the triangle's centroid; folding the area
        // into the same factor applies its weight.
        sum += (tris[i].position + tris[i + 1].position + tris[i + 2].position) * (a / 3.0f);
        total += a;
    }
    // No triangles, or only flat ones, give the origin instead of 0 / 0.
    return total > 0 ? sum / total : Vector2{};
}

// The corners run lower-left, upper-left, upper-right, lower-right with y pointing up. The side of
// 100 makes coordinates read as percentages and the whole area 10000. fillAmount is written
// directly here, so the clamping in Image::SetFillAmount plays no part in these tests.
UIQuad SquareQuad(FillMethod method, int origin, float amount, bool clockwise = true) {
    UIQuad q;
    q.corners[0] = {0, 0};
    q.corners[1] = {0, 100};
    q.corners[2] = {100, 100};
    q.corners[3] = {100, 0};
    q.type = ImageType::Filled;
    q.fillMethod = method;
    q.fillOrigin = origin;
    q.fillAmount = amount;
    q.fillClockwise = clockwise;
    return q;
}

TEST(ImageFill, AmountIsClampedToZeroOne) {
    Engine engine;
    Image* image = GameObject::Create("I")->AddComponent<Image>();
    // NaN is worth its own row: every ordered comparison with it is false, so a clamp built from
    // two plain comparisons could let it through. It has to end at 0, while infinity ends at 1.
    const struct {
        float in, out;
    } cases[] = {{-0.5f, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {1.7f, 1}, {NAN, 0}, {INFINITY, 1}};
    for (auto c : cases) {
        image->SetFillAmount(c.in);
        EXPECT_FLOAT_EQ(image->fillAmount(), c.out) << "in " << c.in;
    }
}

// The filled part covers the fill amount of the rect and lies on the side the origin names.
// (Radial fills sweep the angle evenly, so their area is the amount only at whole eighths.)
TEST(ImageFill, TrianglesCoverTheFilledPart) {
    const struct {
        FillMethod method;
        int origin;
        float amount;
        bool clockwise;
        // Worked by hand from the filled region. Horizontal 0.25 from origin 0 is the strip x
        // 0..25 with centre 12.5; from origin 1 it is 75..100 with centre 87.5. The last row, an
        // eighth clockwise from the left, is the triangle (50,50), (0,50), (0,100), whose mean is
        // (50/3, 200/3).
        Vector2 centroid;
    } cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, true, {12.5f, 50}},
        {FillMethod::Horizontal, 1, 0.25f, true, {87.5f, 50}},
        {FillMethod::Vertical, 0, 0.4f, true, {50, 20}},
        {FillMethod::Vertical, 1, 0.4f, true, {50, 80}},
        // Radial from the bottom, clockwise: a quarter covers the lower-left quadrant.
        {FillMethod::Radial360, 0, 0.25f, true, {25, 25}},
        {FillMethod::Radial360, 0, 0.5f, true, {25, 50}},
        {FillMethod::Radial360, 0, 0.5f, false, {75, 50}},
        {FillMethod::Radial360, 2, 0.5f, true, {75, 50}},
        {FillMethod::Radial360, 1, 0.5f, true, {50, 25}},
        {FillMethod::Radial360, 3, 0.125f, true, {50 / 3.0f, 200 / 3.0f}},
    };
    for (const auto& c : cases) {
        std::vector<UIVertex> tris;
        SquareQuad(c.method, c.origin, c.amount, c.clockwise).AppendTriangles(tris);
        // Area alone cannot tell which side was filled and the centroid alone cannot tell how
        // much, so both are checked. An eighth, for instance, is 50 * 50 / 2 = 1250 = 10000 *
        // 0.125.
        EXPECT_NEAR(Area(tris), 10000 * c.amount, 1.0f) << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
        const Vector2 got = Centroid(tris);
        EXPECT_NEAR(got.x, c.centroid.x, 0.5f) << "origin " << c.origin << " amount " << c.amount;
        EXPECT_NEAR(got.y, c.centroid.y, 0.5f) << "origin " << c.origin << " amount " << c.amount;
    }
    std::vector<UIVertex> none;
    // Zero has to give no triangles at all, not flat ones of no area.
    SquareQuad(FillMethod::Radial360, 0, 0).AppendTriangles(none);
    EXPECT_TRUE(none.empty());
}

// The radial fill's moving edge points at start + amount * 360 degrees, in the fill's direction.
TEST(ImageFill, RadialEdgeSweepsTheAngle) {
    const struct {
        int origin;
        float amount;
        bool clockwise;
        // Origins 0 to 3 start at -90, 0, 90 and 180 degrees; clockwise subtracts the sweep and
        // counter-clockwise adds it. Origin 2 at 0.1 clockwise is 90 - 36 = 54, and origin 3 at
        // 0.6 the other way is 180 + 216 = 396.
        float edgeDegrees;
    } cases[] = {
        {0, 0.37f, true, -90 - 133.2f}, {1, 0.81f, false, 291.6f}, {2, 0.1f, true, 54}, {3, 0.6f, false, 396},
    };
    for (const auto& c : cases) {
        std::vector<UIVertex> tris;
        SquareQuad(FillMethod::Radial360, c.origin, c.amount, c.clockwise).AppendTriangles(tris);
        ASSERT_FALSE(tris.empty());
        // Relies on the order AppendTriangles emits: the last vertex must be the one where the
        // moving edge meets the border. Changing that order breaks this test even when the shape
        // is right.
        const Vector2 edge = tris.back().position - Vector2{50, 50};
        const float want = c.edgeDegrees * Mathf::Deg2Rad;
        // Passing the wanted angle through sin, cos and atan2 brings it into -180..180, so 396
        // becomes 36. DeltaAngle then takes the short way round, so two angles on either side of
        // 180 still compare as close.
        EXPECT_NEAR(Mathf::DeltaAngle(std::atan2(edge.y, edge.x) * Mathf::Rad2Deg, std::atan2(std::sin(want), std::cos(want)) * Mathf::Rad2Deg), 0, 0.01f)
            << "origin " << c.origin << " amount " << c.amount;
    }
}

TEST(ImageFill, RadialQuarterLiesInTheLowerLeftQuadrant) {
    std::vector<UIVertex> tris;
    SquareQuad(FillMethod::Radial360, 0, 0.25f).AppendTriangles(tris);
    // Looks at each vertex, since area and centroid could match while a single corner strays. The
    // 0.001 allows for rounding at the centre lines.
    for (const UIVertex& v : tris) {
        EXPECT_LE(v.position.x, 50.001f);
        EXPECT_LE(v.position.y, 50.001f);
    }
}

TEST(ImageFill, UvsFollowThePictureTopDown) {
    std::vector<UIVertex> tris;
    // A half fill has to crop the picture, not squeeze it: the cut edge at y = 50 samples the
    // middle row and not the top one.
    SquareQuad(FillMethod::Vertical, 0, 0.5f).AppendTriangles(tris);
    for (const UIVertex& v : tris) {
        // Bottom of the quad is the last picture row (v = 1); halfway up is v = 0.5.
        EXPECT_NEAR(v.uv.y, 1.0f - v.position.y / 100.0f, 1e-5f);
        EXPECT_NEAR(v.uv.x, v.position.x / 100.0f, 1e-5f);
    }
}

TEST(ImageDraw, DrawListCarriesFillAndEffectiveColour) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    // Anchors and pivot at zero make (100, 200) the lower-left corner in screen pixels, as the
    // screen has the reference size and the scale is 1.
    Image* bar = MakeImage("Bar", canvas->transform(), {{0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 20}});
    bar->color = {1, 0.5f, 0.25f, 0.8f};
    bar->type = ImageType::Filled;
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillOrigin = 1;
    bar->SetFillAmount(1.5f);
    bar->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);

    const UIDrawList& list = UISystem::Current().BuildDrawList();
    // These checks are ASSERTs because the lines after them index into the vectors.
    ASSERT_EQ(list.canvases.size(), 1u);
    ASSERT_EQ(list.canvases[0].commands.size(), 1u);
    const UIDrawCommand& cmd = list.canvases[0].commands[0];
    ASSERT_EQ(cmd.kind, UIDrawCommand::Kind::Quad);
    EXPECT_EQ(cmd.sourceId, bar->GetInstanceID());
    EXPECT_EQ(cmd.quad.type, ImageType::Filled);
    EXPECT_EQ(cmd.quad.fillMethod, FillMethod::Horizontal);
    EXPECT_EQ(cmd.quad.fillOrigin, 1);
    EXPECT_FLOAT_EQ(cmd.quad.fillAmount, 1.0f) << "clamped";
    // 0.8 from the image times 0.5 from the group.
    EXPECT_FLOAT_EQ(cmd.quad.color.a, 0.4f) << "colour alpha times the group's";
    EXPECT_FLOAT_EQ(cmd.quad.color.g, 0.5f);
    EXPECT_EQ(cmd.quad.corners[0], (Vector2{100, 200}));
    // Corner 2 is opposite corner 0: 100 + 300 across and 200 + 20 up.
    EXPECT_EQ(cmd.quad.corners[2], (Vector2{400, 220}));
    EXPECT_EQ(cmd.quad.picture, nullptr) << "no picture: a plain colour";

    bar->SetFillAmount(0);
    EXPECT_EQ(UISystem::Current().BuildDrawList().CommandCount(), 0u) << "an empty fill draws nothing";
}

TEST(ImageDraw, PreserveAspectFitsThePictureByThePivot) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    Image* image = MakeImage("Icon", canvas->transform(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100}});
    // 2 x 2 pixels of 4 bytes each make the 16 bytes.
    image->SetSprite(Picture::FromPixels(2, 2, std::vector<uint8_t>(16, 255), "square"));
    EXPECT_EQ(image->drawRect(), (Rect{0, 0, 200, 100}));
    image->preserveAspect = true;
    EXPECT_EQ(image->drawRect(), (Rect{0, 0, 100, 100})) << "pivot at the left keeps it at the left";
    image->rectTransform()->SetPivot({0.5f, 0.5f});
    // drawRect is measured from the pivot. With the pivot in the middle the full rect is -100..100
    // by -50..50, and the largest square in it is centred on 0.
    EXPECT_EQ(image->drawRect(), (Rect{-50, -50, 100, 100}));
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->sizeDelta(), (Vector2{2, 2}));
}

TEST(Pictures, LoadFromContentAndReportBadFiles) {
    std::string error;
    auto circle = Picture::LoadFile("content/ui/circle.png", error);
    ASSERT_NE(circle, nullptr) << error;
    EXPECT_EQ(circle->width(), 128);
    EXPECT_EQ(circle->height(), 128);
    ASSERT_EQ(circle->pixels().size(), 128u * 128u * 4u);
    // Pixels are stored row by row, 4 bytes each with alpha last: (row * width + column) * 4 + 3.
    // The size check above keeps the index in range.
    EXPECT_EQ(circle->pixels()[(64 * 128 + 64) * 4 + 3], 255) << "opaque in the middle";
    EXPECT_EQ(circle->pixels()[3], 0) << "clear in the corner";

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "nw_ui_pictures";
    std::filesystem::create_directories(dir);
    const std::filesystem::path bad = dir / "broken.png";
    // The file starts with a real PNG signature, so it is the contents that fail, not the first
    // bytes. The unnamed stream closes at the end of the statement, which puts the data on disk
    // before LoadFile reads it.
    std::ofstream(bad, std::ios::binary) << "\x89PNG\r\n\x1a\n this is not a picture";
    error.clear();
    EXPECT_EQ(Picture::LoadFile(bad.string(), error), nullptr);
    EXPECT_NE(error.find("broken.png"), std::string::npos) << error;

    error.clear();
    EXPECT_EQ(Picture::LoadFile("content/ui/missing.png", error), nullptr);
    EXPECT_NE(error.find("content/ui/missing.png"), std::string::npos) << error;

    error.clear();
    // One byte less than the 16 that 2 x 2 needs; the name given to the picture has to turn up in
    // the message.
    EXPECT_EQ(Picture::FromPixels(2, 2, std::vector<uint8_t>(15), "short", &error), nullptr);
    EXPECT_NE(error.find("short"), std::string::npos);
}

TEST(Pictures, SceneFieldLoadsThroughTheAssetCache) {
    Engine engine;
    const Json scene = Json::parse(R"({"name": "S", "objects": [
        {"id": "c", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
          {"id": "img", "name": "Img", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": {"asset": "content/ui/ring.png"}}}]}]}]})");
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(scene, "content/scenes/S.scene.json")) << engine.scenes().lastError();
    auto* image = GameObject::Find("Img")->GetComponent<Image>();
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->width(), 128);

    const Json broken = Json::parse(R"({"name": "S2", "objects": [
        {"id": "img", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": {"asset": "content/ui/nothing.png"}}}]}]})");
    // A sprite that cannot be loaded fails the whole scene load instead of leaving the field
    // empty, and the error names the asset.
    EXPECT_FALSE(engine.scenes().LoadSceneJsonNow(broken, "content/scenes/S2.scene.json"));
    EXPECT_NE(engine.scenes().lastError().find("content/ui/nothing.png"), std::string::npos) << engine.scenes().lastError();
}

}  // namespace
