// Material files and the procedural patterns.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/io/Paths.h"
#include "engine/render/Material.h"
#include "engine/render/ProceduralTexture.h"
#include "engine/scene/Assets.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace nw {
namespace {

// Checks material assets on two sides: JSON files read through the asset loader, and the pixel
// patterns made in code. The fixture gives each file test its own temporary content root, writes
// JSON there and passes the relative path to Assets::Load, so the root has to be set before a load
// and reset afterwards. The pattern tests need no files or engine: they call MakeProceduralTexture
// and measure its RGBA bytes through Luma.
class MaterialFiles : public ::testing::Test {
protected:
    void SetUp() override { SetContentRoot(dir_.path()); }
    // Runs before dir_ is destroyed, so the root stops pointing at the folder before it is
    // deleted. The cache is cleared because the next test writes under the same relative directory
    // and must not be handed an asset loaded here.
    void TearDown() override {
        SetContentRoot({});
        AssetCache::Get().Clear();
    }
    // Returns the path relative to the content root, the form Assets::Load is given. Repeated
    // calls in one test are fine, since create_directories accepts a folder that already exists.
    std::string Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dir_.path() / "content/render");
        const std::string rel = "content/render/" + name;
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before a load reads it.
        std::ofstream(dir_.path() / rel) << text;
        return rel;
    }
    test::TempDir dir_;
};

TEST_F(MaterialFiles, AFileGivesItsFieldsAndKeepsTheRestAtTheirDefaults) {
    const std::string path = Write("tiles.material.json", R"({"color": [0.5, 0.6, 0.7, 1], "texture": "Tiles", "tiling": [2, 3]})");
    std::string error;
    auto m = Assets::Load<MaterialAsset>(path, &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->material.color, Color(0.5f, 0.6f, 0.7f, 1));
    EXPECT_EQ(m->material.texture, TextureKind::Tiles);
    EXPECT_EQ(m->material.tiling, Vector2(2, 3));
    // Neither this field nor textureStrength is in the JSON, so both must keep their defaults.
    EXPECT_EQ(m->material.emissionColor, Color::black());
    EXPECT_FLOAT_EQ(m->material.textureStrength, 1.0f);
}

TEST_F(MaterialFiles, BadFilesAreRefusedNamingTheFileAndWhatIsWrong) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"unknown.material.json", R"({"colour": [1, 0, 0, 1]})", "colour: unknown material field"},
        {"type.material.json", R"({"smoothness": "shiny"})", "smoothness"},
        {"enum.material.json", R"({"texture": "Marble"})", "unknown TextureKind member \"Marble\""},
        {"array.material.json", R"([1, 2, 3])", "one JSON object"},
        {"syntax.material.json", R"({"color": [1, 0, 0, 1],})", "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        // A fresh string per case, so one case's message cannot satisfy the next.
        std::string error;
        EXPECT_FALSE(Assets::Load<MaterialAsset>(path, &error));
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(Assets::Load<MaterialAsset>("content/render/missing.material.json", &error));
    EXPECT_NE(error.find("missing.material.json"), std::string::npos) << error;
}

float Luma(const std::vector<uint8_t>& px, int size, int x, int y) {
    // Four bytes per pixel, row by row. Both coordinates wrap, negative ones too: with size 128, x
    // = -1 gives (-1 + 128) % 128 = 127.
    const size_t i = (static_cast<size_t>(((y % size) + size) % size) * static_cast<size_t>(size) +
                      static_cast<size_t>(((x % size) + size) % size)) * 4;
    return 0.3f * px[i] + 0.6f * px[i + 1] + 0.1f * px[i + 2];
}

TEST(ProceduralTexture, PatternsRepeatWithoutASeam) {
    const int s = 128;
    for (TextureKind kind : {TextureKind::Tiles, TextureKind::Stains, TextureKind::Grime}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto px = MakeProceduralTexture(kind, s);
        ASSERT_EQ(px.size(), static_cast<size_t>(s * s * 4));
        // Across the wrap, neighbours differ no more than neighbours inside do.
        double seam = 0, inside = 0;
        for (int y = 0; y < s; ++y) {
            seam += std::fabs(Luma(px, s, s - 1, y) - Luma(px, s, 0, y)) + std::fabs(Luma(px, s, y, s - 1) - Luma(px, s, y, 0));
            // The inner pair lies four pixels apart, columns 63 and 67 for s = 128, while the seam
            // pair is adjacent. Both sums take 128 rows and 128 columns, so they compare directly.
            inside += std::fabs(Luma(px, s, s / 2 - 1, y) - Luma(px, s, s / 2 + 3, y)) +
                      std::fabs(Luma(px, s, y, s / 2 - 1) - Luma(px, s, y, s / 2 + 3));
        }
        EXPECT_LE(seam, inside * 1.5 + 1.0);
        EXPECT_EQ(px, MakeProceduralTexture(kind, s));  // the same every start
    }
}

TEST(ProceduralTexture, TilesSitInDarkerGroutOnTheirGrid) {
    const int s = 256, tile = s / kTilesPerRepeat;
    const auto px = MakeProceduralTexture(TextureKind::Tiles, s);
    double grout = 0, face = 0;
    for (int i = 0; i < s; ++i) {
        grout += Luma(px, s, 0, i) + Luma(px, s, tile, i);                  // on grid lines
        face += Luma(px, s, tile / 2, i) + Luma(px, s, tile + tile / 2, i);  // through tile middles
    }
    EXPECT_LT(grout, face * 0.6);
}

TEST(ProceduralTexture, NoneIsWhiteAndSizesRoundUpToAPowerOfTwo) {
    const auto px = MakeProceduralTexture(TextureKind::None, 20);
    EXPECT_EQ(px.size(), 32u * 32u * 4u);
    // Covers alpha as well as colour, and ASSERT stops at the first wrong byte instead of
    // reporting thousands.
    for (uint8_t v : px) ASSERT_EQ(v, 255);
    // 1 is already a power of two, so a result of 8 shows the smallest size as well as the
    // rounding.
    EXPECT_EQ(MakeProceduralTexture(TextureKind::Grime, 1).size(), 8u * 8u * 4u);
}

}  // namespace
}  // namespace nw
