// The game executable run as CI runs it: offscreen screenshots of the test room, headless and
// offscreen runs of the same scenario, the no-display message, a real window under a virtual
// display, and option checking.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "stb_image.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs the game with these arguments (shell words, already quoted where needed).
RunResult Game(const std::string& args, const std::string& envPrefix = "") {
    const std::string cmd = envPrefix + " '" + std::string(NIGHTWARD_EXE) + "' " + args + " 2>&1";
    RunResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "nw-e2e-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::string dataArg() const { return " --data-dir '" + path_.string() + "/data'"; }

private:
    fs::path path_;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Load(const std::string& path) {
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
        if (!data) return false;
        rgb.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        stbi_image_free(data);
        return true;
    }
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3]; }
    double Luma(int x, int y) const {
        const unsigned char* c = At(x, y);
        return 0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2];
    }
    // Mean brightness of the pixels within [r0, r1) of a centre, inside the rows y0..y1.
    double Ring(int cx, int cy, int r0, int r1, int y0, int y1) const {
        double sum = 0;
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = 0; x < width; ++x) {
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d2 >= r0 * r0 && d2 < r1 * r1) {
                    sum += Luma(x, y);
                    ++n;
                }
            }
        return n ? sum / n : 0;
    }
    int CountNear(int x0, int y0, int x1, int y1, const int (&colour)[3], int tolerance) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* c = At(x, y);
                const int d = std::abs(c[0] - colour[0]) + std::abs(c[1] - colour[1]) + std::abs(c[2] - colour[2]);
                n += d <= tolerance;
            }
        return n;
    }
};

// The hint text of the test room: its colour as authored, and its rect (bottom centre,
// 1200 x 90 canvas units 70 above the bottom edge; the canvas scales 1920x1080 to 1280x720).
constexpr int kHintColour[3] = {237, 227, 204};
constexpr int kHintX0 = 640 - 400, kHintX1 = 640 + 400, kHintY0 = 720 - 47 - 60, kHintY1 = 720 - 47;

TEST(GameRun, AnOffscreenScreenshotShowsTheTorchConeAndTheInterfaceText) {
    Scratch dir;
    const std::string shot = dir / "shot.png";
    const RunResult r = Game("--offscreen --scene TestRoom --frames 120 --screenshot '" + shot + "'" + dir.dataArg());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("screenshot " + shot), std::string::npos) << r.output;
    Picture p;
    ASSERT_TRUE(p.Load(shot)) << stbi_failure_reason();
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);

    // The torch points where the player looks, a little below the middle of the view: inside
    // its cone the room is lit, around it the room is dark. The lamp (top) and the interface
    // (bottom) are left out of the surround.
    const int cx = 640, cy = 340;
    const double cone = p.Ring(cx, cy, 0, 90, 0, 720);
    const double around = p.Ring(cx, cy, 330, 460, 200, 600);
    std::printf("torch cone %.1f, room around it %.1f\n", cone, around);
    EXPECT_GT(cone, 60.0);
    EXPECT_GT(cone, around * 3.0) << "cone " << cone << " around " << around;

    // The hint text is drawn in its colour inside its rect, and that colour is not the room's.
    const int inText = p.CountNear(kHintX0, kHintY0, kHintX1, kHintY1, kHintColour, 60);
    const int aboveText = p.CountNear(kHintX0, kHintY0 - 80, kHintX1, kHintY1 - 80, kHintColour, 60);
    std::printf("text-coloured pixels in the hint's rect %d, in the rect above %d\n", inText, aboveText);
    EXPECT_GT(inText, 800);
    EXPECT_LT(aboveText, inText / 20);
}

TEST(GameRun, WithoutASceneTheGameStartsAtTheFirstSceneOfTheBuildListAndMovesOn) {
    Scratch dir;
    // Boot holds 3 s, the studio intro 7 s; at 60 frames a second the splash is up by frame 620.
    const RunResult boot = Game("--headless --frames 5" + dir.dataArg());
    ASSERT_EQ(boot.exitCode, 0) << boot.output;
    EXPECT_NE(boot.output.find("in scene Boot"), std::string::npos) << boot.output;
    const RunResult later = Game("--headless --frames 620" + dir.dataArg());
    ASSERT_EQ(later.exitCode, 0) << later.output;
    EXPECT_NE(later.output.find("in scene Splash"), std::string::npos) << later.output;
}

TEST(GameRun, HeadlessAndOffscreenRunsEndInTheSameState) {
    Scratch dir;
    const std::string a = dir / "headless.json", b = dir / "offscreen.json";
    const RunResult h = Game("--headless --scene TestRoom --frames 150 --seed 5 --dump-state '" + a + "'" + dir.dataArg());
    ASSERT_EQ(h.exitCode, 0) << h.output;
    const RunResult o = Game("--offscreen --scene TestRoom --frames 150 --seed 5 --dump-state '" + b + "'" + dir.dataArg());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    std::ifstream fa(a), fb(b);
    std::stringstream sa, sb;
    sa << fa.rdbuf();
    sb << fb.rdbuf();
    ASSERT_FALSE(sa.str().empty());
    EXPECT_EQ(sa.str(), sb.str());

    // The dump holds a state worth comparing: the crate fell onto the floor, the dust drifts.
    const auto state = nlohmann::json::parse(sa.str());
    EXPECT_EQ(state["frames"], 150);
    bool sawCrate = false, sawDust = false;
    for (const auto& o2 : state["objects"]) {
        if (o2["path"] == "/Room/Crate") {
            sawCrate = true;
            EXPECT_LT(o2["position"][1].get<double>(), 0.5);
        }
        for (const auto& c : o2["components"])
            if (c["type"] == "ParticleEffect" && o2["path"] == "/Dust") sawDust = !c["particles"].empty();
    }
    EXPECT_TRUE(sawCrate);
    EXPECT_TRUE(sawDust);
}

TEST(GameRun, WithoutADisplayTheGameSaysSoAndShowsTheOffscreenCommand) {
    Scratch dir;
    const RunResult r = Game("--scene TestRoom --frames 5" + dir.dataArg(), "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("nightward --offscreen --scene TestRoom --frames 120 --screenshot shot.png"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

TEST(GameRun, AWindowOpensWhereADisplayExists) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    Scratch dir;
    const std::string shot = dir / "window.png";
    // A virtual X display: the game opens a real window on it, not the offscreen surface.
    const RunResult r = Game("--scene TestRoom --frames 30 --no-vsync --size 640x360 --screenshot '" + shot + "'" + dir.dataArg(),
                             "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY xvfb-run -a -s '-screen 0 1280x720x24'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("window 640x360 (x11"), std::string::npos) << r.output;
    Picture p;
    ASSERT_TRUE(p.Load(shot));
    EXPECT_EQ(p.width, 640);
    EXPECT_GT(p.Ring(320, 170, 0, 45, 0, 360), 40.0);  // the torch lights the room there too
}

TEST(GameRun, OptionsAreCheckedBeforeAnythingStarts) {
    struct Case {
        const char* args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "--offscreen"},
        {"--version", 0, "Nightward 0.1.0"},
        {"--frames ten", 2, "--frames needs a whole number"},
        {"--size 640", 2, "--size needs WIDTHxHEIGHT"},
        {"--headless --screenshot x.png", 2, "use --offscreen instead of --headless"},
        {"--headless --offscreen", 2, "exclude each other"},
        {"--scene", 2, "--scene needs a scene name"},
        {"--fly", 2, "unknown option --fly"},
        {"--headless --scene NoSuchRoom --frames 1", 1, "NoSuchRoom"},
        {"--headless --scene '' --frames 1", 2, "--scene needs a scene name, not an empty one"},
    };
    for (const Case& c : cases) {
        const RunResult r = Game(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
}

// An unknown scene is answered with the scenes that can be played (the slices are not in the
// build list but load all the same), and a name matches whatever its case.
TEST(GameRun, SceneNamesAreMatchedWithoutCaseAndAnUnknownOneListsThePlayableScenes) {
    Scratch dir;
    const RunResult unknown = Game("--headless --scene Nope --frames 1" + dir.dataArg());
    EXPECT_EQ(unknown.exitCode, 1) << unknown.output;
    EXPECT_EQ(unknown.output.find("build list"), std::string::npos) << unknown.output;
    for (const char* name : {"\"Nope\"", "TestRoom", "GamePlay", "Slice", "Enemies"})
        EXPECT_NE(unknown.output.find(name), std::string::npos) << name << "\n" << unknown.output;

    const RunResult lower = Game("--headless --scene sLiCe --frames 1" + dir.dataArg());
    EXPECT_EQ(lower.exitCode, 0) << lower.output;
    EXPECT_NE(lower.output.find("in scene Slice"), std::string::npos) << lower.output;
}

// Each fault is reported once, in the game's own words, and the start line says where data
// really goes. Without a sound card the audio libraries' own complaints stay out of the way.
TEST(GameRun, StartAndFailureMessagesAreSaidOnceAndTruly) {
    Scratch dir;
    { std::ofstream(dir / "file") << "in the way"; }
    const std::string blocked = dir / "file/data";
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };

    const RunResult headless = Game("--headless --scene TestRoom --frames 2 --data-dir '" + blocked + "'");
    EXPECT_EQ(headless.exitCode, 0) << headless.output;
    EXPECT_EQ(count(headless.output, "cannot create folder '" + blocked + "'"), 1) << headless.output;
    EXPECT_EQ(headless.output.find("data in " + blocked), std::string::npos) << headless.output;
    EXPECT_NE(headless.output.find("in memory"), std::string::npos) << headless.output;
    EXPECT_EQ(headless.output.find("ALSA lib"), std::string::npos) << headless.output;
    EXPECT_EQ(headless.output.find("AL lib:"), std::string::npos) << headless.output;

    const std::string shot = dir / "file/shot.png";
    const RunResult failed = Game("--offscreen --scene TestRoom --frames 2 --screenshot '" + shot + "'" + dir.dataArg());
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_EQ(count(failed.output, "cannot write screenshot " + shot), 1) << failed.output;
}

}  // namespace
