/*
 * Checks the path from a JSON sound recipe to an AudioClip, first in memory and then on disk.
 * SynthesizeSound takes parsed JSON and answers a bad recipe with a null clip and a list of
 * problems. The RecipeFiles tests go through Assets::Load, LoadSoundRecipe and RenderSounds on
 * files in a temporary content root, where a broken recipe comes back as an empty clip that
 * carries its error. The content tests then load the game's recipes from the default root. Content
 * root, log sinks and asset cache are shared by the whole process, so a test that changes them has
 * to put them back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/base/Log.h"
#include "engine/io/Paths.h"

namespace nw {
namespace {

using nlohmann::json;

// Six layers that between them use noise, tones, note lists, partials, repeats, filters and
// modulation, followed by a filter, echo and reverb on the mix. Each call parses a fresh document,
// so a test can edit its copy without affecting another.
json BusyRecipe() {
    return json::parse(R"({
        "duration": 0.8, "seed": 42, "gain": 0.9,
        "layers": [
            {"type": "noise", "color": "pink", "duration": 0.3,
             "envelope": {"type": "decay", "attack": 0.002, "decay": 0.05},
             "filters": [{"type": "bandpass", "cutoff": 900, "cutoffEnd": 300, "q": 2}],
             "repeat": {"count": 3, "spacing": 0.2, "gainStep": 0.7, "jitter": 0.01, "pitchJitter": 0.1}},
            {"type": "tone", "wave": "saw", "frequency": "A2", "frequencyEnd": 60, "voices": 3, "detune": 12,
             "vibrato": {"rate": 5, "depth": 0.01}, "drift": {"rate": 2, "depth": 0.02},
             "envelope": {"type": "adsr", "attack": 0.05, "decay": 0.1, "sustain": 0.6, "release": 0.2},
             "filters": [{"type": "formant", "formants": [{"frequency": 700, "q": 6}, {"frequency": 1200, "frequencyEnd": 900, "q": 8, "gain": 0.5}]}],
             "distortion": {"drive": 3, "mix": 0.5}, "tremolo": {"rate": 8, "depth": 0.3}},
            {"type": "tone", "wave": "square", "duty": 0.1, "start": 0.1,
             "notes": [{"at": 0, "length": 0.1, "note": ["C4", "E4", "G4"]}, {"at": 0.2, "length": 0.1, "note": 523.25, "gain": 0.5}],
             "envelope": {"type": "adsr", "attack": 0.01, "decay": 0.05, "sustain": 0.5, "release": 0.05}},
            {"type": "noise", "color": "crackle", "density": 300, "filters": [{"type": "highpass1", "cutoff": 2000}]},
            {"type": "tone", "wave": "triangle", "frequency": 220, "partials": [{"ratio": 1}, {"ratio": 2.76, "gain": 0.4, "decay": 0.1}]},
            {"type": "noise", "color": "brown", "filters": [{"type": "lowpass1", "cutoff": 300}, {"type": "highpass", "cutoff": 40}]}
        ],
        "filters": [{"type": "lowpass", "cutoff": 8000}],
        "echo": {"delay": 0.12, "feedback": 0.3, "mix": 0.2},
        "reverb": {"size": 0.6, "damping": 0.4, "mix": 0.25}
    })");
}

TEST(SoundRecipe, SameRecipeGivesSameSamplesAndSeedChangesThem) {
    std::vector<RecipeProblem> problems;
    auto a = SynthesizeSound(BusyRecipe(), "busy", &problems);
    ASSERT_TRUE(a) << DescribeProblems("busy", problems);
    auto b = SynthesizeSound(BusyRecipe(), "busy");
    ASSERT_TRUE(b);
    // Compares the samples exactly, with no tolerance. This holds only while the noise and jitter
    // depend on nothing but the recipe, so a clock or a random state shared between calls would
    // break it.
    EXPECT_EQ(a->data(), b->data());
    json other = BusyRecipe();
    other["seed"] = 43;
    auto c = SynthesizeSound(other, "busy");
    ASSERT_TRUE(c);
    EXPECT_NE(a->data(), c->data());
}

TEST(SoundRecipe, ClipHasTheRecipeLengthAndStaysInRange) {
    auto clip = SynthesizeSound(BusyRecipe(), "busy");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "busy");
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_EQ(clip->channels(), 1);
    // The rate is fixed at 44100 Hz, so 0.8 * 44100 = 35280. The echo and reverb tails do not
    // lengthen the clip.
    EXPECT_EQ(clip->samples(), 35280);  // 0.8 s
    EXPECT_FLOAT_EQ(clip->length(), 0.8f);
    for (float s : clip->data()) {
        // Asserts rather than expects, so one bad sample ends the test instead of printing
        // thousands of failures.
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_LE(std::fabs(s), 1.0f);
    }
    EXPECT_GT(clip->Rms(), 0.01f);
    // 0.98 is the ceiling the mix is held to; the extra 1e-6 allows for float rounding.
    EXPECT_LE(clip->Peak(), 0.98f + 1e-6f);
}

TEST(SoundRecipe, LoudMixIsLimitedAndNormalizeSetsThePeak) {
    // The layer gain and the recipe gain multiply to 16 * 16 = 256, far outside the sample range,
    // so the peak that comes out is set by the limiter and not by the recipe.
    auto loud = SynthesizeSound(json::parse(R"({"duration": 0.2, "gain": 16,
        "layers": [{"type": "tone", "wave": "square", "frequency": 100, "gain": 16}]})"), "loud");
    ASSERT_TRUE(loud);
    EXPECT_NEAR(loud->Peak(), 0.98f, 1e-4f);
    // Here the tone is at 0.01, well below the target, so normalize has to raise it about fifty
    // times. It works upwards as well as downwards.
    auto quiet = SynthesizeSound(json::parse(R"({"duration": 0.2, "normalize": 0.5,
        "layers": [{"type": "tone", "frequency": 100, "gain": 0.01}]})"), "quiet");
    ASSERT_TRUE(quiet);
    EXPECT_NEAR(quiet->Peak(), 0.5f, 1e-3f);
}

TEST(SoundRecipe, LoopingClipWrapsWithoutAJump) {
    auto clip = SynthesizeSound(json::parse(R"({"duration": 1.0, "loop": true, "loopCrossfade": 0.2,
        "layers": [{"type": "noise", "color": "brown", "filters": [{"type": "lowpass", "cutoff": 200}]}]})"), "hum");
    ASSERT_TRUE(clip);
    // The 0.2 s crossfade must not change the length: a looping clip still has exactly duration *
    // 44100 samples.
    EXPECT_EQ(clip->samples(), 44100);
    const auto& d = clip->data();
    // Low-passed brown noise moves little from one sample to the next; the wrap must not be
    // a bigger step than the steps inside the clip.
    float biggestStep = 0;
    for (size_t i = 1; i < d.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(d[i] - d[i - 1]));
    // When the clip loops, playback goes from the last sample straight to the first, so this
    // difference is the step heard at the wrap. The 1% is slack for a wrap as large as the biggest
    // inner step.
    EXPECT_LE(std::fabs(d.front() - d.back()), biggestStep * 1.01f);
}

TEST(SoundRecipe, ToneHasThePitchItAsksFor) {
    auto clip = SynthesizeSound(json::parse(R"({"duration": 1.0, "layers": [{"type": "tone", "frequency": "A4"}]})"), "a4");
    ASSERT_TRUE(clip);
    int crossings = 0;
    const auto& d = clip->data();
    // Counts sign changes, with zero taken as positive. A sine crosses zero twice in each cycle,
    // so A4 at 440 Hz gives about 880 crossings in one second, and half of that is the frequency.
    // The tolerance of 2 covers a crossing gained or lost at the ends.
    for (size_t i = 1; i < d.size(); ++i) crossings += (d[i - 1] < 0) != (d[i] < 0);
    EXPECT_NEAR(crossings / 2.0, 440.0, 2.0);
}

// One row of the table below. The label becomes part of the test name, so it must be unique and
// made of letters, digits or underscores. The path has to match a reported problem exactly, while
// says need only occur somewhere in its message.
struct BadRecipe {
    const char* label;
    const char* recipe;
    const char* path;
    const char* says;
};

class BadRecipes : public ::testing::TestWithParam<BadRecipe> {};

TEST_P(BadRecipes, AreReportedWithTheirPathAndGiveNoClip) {
    const BadRecipe& c = GetParam();
    std::vector<RecipeProblem> problems;
    auto clip = SynthesizeSound(json::parse(c.recipe), "bad", &problems);
    EXPECT_FALSE(clip);
    ASSERT_FALSE(problems.empty());
    bool found = false;
    // Path and text must match in the same problem. Other problems may be listed beside it, so a
    // row does not break when a recipe sets off a second complaint.
    for (const auto& p : problems) found = found || (p.path == c.path && p.message.find(c.says) != std::string::npos);
    EXPECT_TRUE(found) << DescribeProblems("bad.sound.json", problems);
}

// Paths use dots for keys and brackets for array indexes, as in layers[0].filters[0].cutoff; an
// empty path means the recipe as a whole. The cutoff limit of 22050 is half the 44100 Hz sample
// rate. TooMuchWork has a duration under the limit of 120, but 8 voices and 100 repeats over 100 *
// 44100 = 4410000 samples are refused together, so the problem belongs to no single key.
INSTANTIATE_TEST_SUITE_P(
    Table, BadRecipes,
    ::testing::Values(
        BadRecipe{"NegativeDuration", R"({"duration": -1, "layers": [{"type": "noise"}]})", "duration", "greater than 0"},
        BadRecipe{"MissingDuration", R"({"layers": [{"type": "noise"}]})", "duration", "required"},
        BadRecipe{"HugeDuration", R"({"duration": 1e6, "layers": [{"type": "noise"}]})", "duration", "at most 120"},
        BadRecipe{"UnknownWave", R"({"duration": 1, "layers": [{"type": "tone", "wave": "zigzag", "frequency": 100}]})",
                  "layers[0].wave", "unknown waveform \"zigzag\""},
        BadRecipe{"UnknownNoise", R"({"duration": 1, "layers": [{"type": "noise", "color": "purple"}]})", "layers[0].color",
                  "unknown noise colour"},
        BadRecipe{"BadNote", R"({"duration": 1, "layers": [{"type": "tone", "frequency": "H7"}]})", "layers[0].frequency",
                  "not a note name"},
        BadRecipe{"ZeroFrequency", R"({"duration": 1, "layers": [{"type": "tone", "frequency": 0}]})", "layers[0].frequency",
                  "greater than 0"},
        BadRecipe{"CutoffPastNyquist",
                  R"({"duration": 1, "layers": [{"type": "noise", "filters": [{"type": "lowpass", "cutoff": 30000}]}]})",
                  "layers[0].filters[0].cutoff", "at most 22050"},
        BadRecipe{"StringGain", R"({"duration": 1, "layers": [{"type": "noise", "gain": "loud"}]})", "layers[0].gain",
                  "must be a number"},
        BadRecipe{"TypoKey", R"({"duration": 1, "layers": [{"type": "noise", "envelop": {}}]})", "layers[0].envelop",
                  "unknown key"},
        BadRecipe{"NoLayers", R"({"duration": 1, "layers": []})", "layers", "1 to 64 layers"},
        BadRecipe{"ToneWithoutPitch", R"({"duration": 1, "layers": [{"type": "tone"}]})", "layers[0].frequency", "required"},
        BadRecipe{"RepeatCountFraction", R"({"duration": 1, "layers": [{"type": "noise", "repeat": {"count": 2.5, "spacing": 0.1}}]})",
                  "layers[0].repeat.count", "whole number"},
        BadRecipe{"EnvelopeMismatch",
                  R"({"duration": 1, "layers": [{"type": "noise", "envelope": {"type": "decay", "decay": 0.1, "sustain": 0.5}}]})",
                  "layers[0].envelope.sustain", "adsr"},
        BadRecipe{"StartsAfterEnd", R"({"duration": 1, "layers": [{"type": "noise", "start": 2}]})", "layers[0].start",
                  "after the clip ends"},
        BadRecipe{"TooMuchWork",
                  R"({"duration": 100, "layers": [{"type": "tone", "frequency": 100, "voices": 8, "repeat": {"count": 100, "spacing": 1}}]})",
                  "", "too much to render"},
        BadRecipe{"NotAnObject", R"([1, 2])", "", "must be an object"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SoundRecipe, NonFiniteValuesAreReported) {
    json j = json::parse(R"({"duration": 1, "layers": [{"type": "tone", "frequency": 100}]})");
    // JSON text has no way to write NaN or infinity, so both values are put into the document
    // after parsing.
    j["layers"][0]["gain"] = std::nan("");
    j["gain"] = std::numeric_limits<double>::infinity();
    std::vector<RecipeProblem> problems;
    EXPECT_FALSE(SynthesizeSound(j, "nan", &problems));
    const std::string text = DescribeProblems("nan.sound.json", problems);
    // Both faults must appear after a single call, so checking has to carry on past the first
    // problem. Each one is printed as file, path and message, separated by colons.
    EXPECT_NE(text.find("nan.sound.json: layers[0].gain: must be a finite number"), std::string::npos) << text;
    EXPECT_NE(text.find("nan.sound.json: gain: must be a finite number"), std::string::npos) << text;
}

// ---- the asset loader and the render helper, on files

class RecipeFiles : public ::testing::Test {
protected:
    // The process id in the folder name keeps test programs that run at the same time out of each
    // other's files. The content root is set here so that the relative paths in the tests resolve
    // inside this folder.
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("nw_audio_recipes_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "content/sounds");
        SetContentRoot(root_);
        Log::AddSink(&log_);
    }
    // The sink goes first because log_ dies with the fixture and the logger must not keep its
    // address. Clearing the cache stops a clip loaded from this folder from turning up in a later
    // test.
    void TearDown() override {
        Log::RemoveSink(&log_);
        SetContentRoot({});
        std::filesystem::remove_all(root_);
        AssetCache::Get().Clear();
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be loaded on the next line. The target folder must already exist, since opening a stream
    // does not create it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }
    std::filesystem::path root_;
    RecordingSink log_;
};

TEST_F(RecipeFiles, BrokenRecipeLogsFileAndPathAndLoadsAsSilence) {
    Write("content/sounds/broken.sound.json", R"({"duration": 1, "layers": [{"type": "tone", "wave": "zigzag", "frequency": 100}]})");
    std::string error;
    auto clip = Assets::Load<AudioClip>("content/sounds/broken.sound.json", &error);
    // Through the loader a broken recipe still gives a clip, with no samples and the reason in
    // loadError(), so callers get silence rather than null. SynthesizeSound returns null for the
    // same fault.
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 0);
    EXPECT_EQ(clip->length(), 0.0f);
    EXPECT_NE(clip->loadError().find("content/sounds/broken.sound.json: layers[0].wave: unknown waveform"), std::string::npos)
        << clip->loadError();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "content/sounds/broken.sound.json: layers[0].wave"));
}

TEST_F(RecipeFiles, SyntaxErrorNamesFileLineAndColumn) {
    // The newline puts the stray brace on the second line, which is the line the message has to
    // name.
    Write("content/sounds/typo.sound.json", "{\"duration\": 1,\n \"layers\": [}");
    auto clip = LoadSoundRecipe("content/sounds/typo.sound.json");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 0);
    // rfind with position 0 can match only at the start, so this asks that the message begins with
    // the file and line.
    EXPECT_EQ(clip->loadError().rfind("content/sounds/typo.sound.json: line 2", 0), 0u) << clip->loadError();
    EXPECT_NE(clip->loadError().find("line 2"), std::string::npos) << clip->loadError();
}

TEST_F(RecipeFiles, MissingFileIsAnErrorNotAClip) {
    std::string error;
    // Unlike a broken recipe, a missing file gives null, and the reason comes back through the
    // error argument because there is no clip to hold it.
    EXPECT_FALSE(Assets::Load<AudioClip>("content/sounds/nowhere.sound.json", &error));
    EXPECT_NE(error.find("content/sounds/nowhere.sound.json"), std::string::npos);
}

TEST_F(RecipeFiles, RenderWritesWavThatReadsBackAsTheClip) {
    Write("content/sounds/beep.sound.json", R"({"name": "beep", "duration": 0.25, "layers": [{"type": "tone", "frequency": 880}]})");
    Write("content/sounds/broken.sound.json", R"({"duration": -1, "layers": [{"type": "noise"}]})");
    EXPECT_EQ(ListSoundRecipes().size(), 2u);
    // SetUp does not create this folder, so RenderSounds has to.
    const auto out = root_ / "renders";
    EXPECT_EQ(RenderSounds(ListSoundRecipes(), out), 1);  // the broken one fails, the other is written
    std::string error;
    auto back = ReadWav(out / "beep.wav", &error);
    ASSERT_TRUE(back) << error;
    auto clip = LoadSoundRecipe("content/sounds/beep.sound.json");
    // The lengths must agree before the loop, which indexes both clips by the length of one.
    ASSERT_EQ(back->samples(), clip->samples());
    // Looks at every 97th sample: 0.25 s is 11025 samples, so 114 are compared. The tolerance of
    // 1/16000 leaves room for rounding to 16-bit steps of about 1/32768.
    for (int i = 0; i < clip->samples(); i += 97)
        ASSERT_NEAR(back->data()[static_cast<size_t>(i)], clip->data()[static_cast<size_t>(i)], 1.0f / 16000);
    EXPECT_FALSE(std::filesystem::exists(out / "broken.wav"));
}

// ---- the game's own recipes

class ContentRecipes : public ::testing::TestWithParam<std::string> {};

TEST_P(ContentRecipes, SynthesiseCleanly) {
    RecordingSink log;
    Log::AddSink(&log);
    std::string error;
    auto clip = Assets::Load<AudioClip>(GetParam(), &error);
    // Removed before the first assertion, because a failed ASSERT returns from the test at once
    // and would leave the logger holding the address of a dead local.
    Log::RemoveSink(&log);
    ASSERT_TRUE(clip) << error;
    // A non-null clip is not enough, since a broken recipe also loads as one; the error text tells
    // them apart.
    ASSERT_TRUE(clip->loadError().empty()) << clip->loadError();
    EXPECT_GT(clip->length(), 0.02f);
    EXPECT_LE(clip->Peak(), 1.0f);
    EXPECT_GT(clip->Peak(), 0.05f) << "too quiet to hear";
    for (float s : clip->data()) ASSERT_TRUE(std::isfinite(s));
}

// gtest calls this while it registers the tests, before any fixture has run, so it selects the
// default content root itself. An empty list would give no ContentRecipes tests at all, but
// HasWhatTheGameNeeds would then fail.
std::vector<std::string> GameRecipes() {
    SetContentRoot({});
    return ListSoundRecipes();
}

// Turns a path into a test name: content/sounds/door_creak.sound.json becomes
// door_creak.sound.json, then door_creak by cutting at the first dot.
INSTANTIATE_TEST_SUITE_P(All, ContentRecipes, ::testing::ValuesIn(GameRecipes()), [](const auto& info) {
    std::string n = std::filesystem::path(info.param).filename().string();
    n = n.substr(0, n.find('.'));
    // gtest accepts only letters, digits and underscores in these names. Two files whose names
    // differ only in a replaced character would collide. The cast is needed because isalnum is
    // undefined for negative char values.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(ContentRecipeSet, HasWhatTheGameNeeds) {
    SetContentRoot({});
    const auto all = ListSoundRecipes();
    // Compares whole paths in the form ListSoundRecipes returns them, relative to the content root
    // and with forward slashes.
    auto has = [&](const std::string& stem) {
        return std::find(all.begin(), all.end(), "content/sounds/" + stem + ".sound.json") != all.end();
    };
    for (const char* s : {"footstep_1", "footstep_2", "footstep_3", "footstep_4", "landing", "ui_click", "door_creak",
                          "door_locked", "cabinet_slide", "pickup_chime", "zombie_groan_1", "zombie_groan_2",
                          "zombie_groan_3", "zombie_scream", "dog_bark", "gunshot", "knife_swing", "knife_hit", "axe_swing",
                          "axe_hit", "punch", "player_hurt", "heartbeat", "engine_ignition", "engine_idle", "engine_running",
                          "rain", "wind", "music_menu", "music_gameplay"})
        EXPECT_TRUE(has(s)) << s;
}

TEST(ContentRecipeSet, LoopsAndMusicBedsHaveTheirLengths) {
    SetContentRoot({});
    // Lengths are in seconds and both limits are allowed values.
    struct Want {
        const char* stem;
        float minLength, maxLength;
    };
    for (const Want& w : {Want{"music_menu", 20, 40}, Want{"music_gameplay", 20, 40}, Want{"rain", 2, 40},
                          Want{"wind", 2, 40}, Want{"engine_idle", 0.5f, 10}, Want{"engine_running", 0.5f, 10}}) {
        auto clip = Assets::Load<AudioClip>(std::string("content/sounds/") + w.stem + ".sound.json");
        ASSERT_TRUE(clip) << w.stem;
        // This also catches a recipe that fails to synthesise, because its empty clip has length
        // 0, below every minimum here.
        EXPECT_GE(clip->length(), w.minLength) << w.stem;
        EXPECT_LE(clip->length(), w.maxLength) << w.stem;
    }
}

TEST(AudioClip, FromSamplesClampsAndReportsLength) {
    auto c = AudioClip::FromSamples("c", {0.5f, 2.0f, -3.0f, std::nanf("")});
    EXPECT_EQ(c->samples(), 4);
    // Values past the range are cut to the nearest end: 2.0 becomes 1 and -3.0 becomes -1. NaN has
    // no nearest end and becomes silence.
    EXPECT_EQ(c->data()[1], 1.0f);
    EXPECT_EQ(c->data()[2], -1.0f);
    EXPECT_EQ(c->data()[3], 0.0f);
    auto s = AudioClip::FromInt16("s", std::vector<int16_t>(22050, 1000));
    EXPECT_FLOAT_EQ(s->length(), 0.5f);
    std::vector<float> out(3);
    // GetData fills the whole buffer or reports failure. Three samples from 22047 end at 22049,
    // the last one in the clip; from 22048 the third would be 22050, one past the end.
    EXPECT_TRUE(s->GetData(out, 22047));
    EXPECT_FALSE(s->GetData(out, 22048));
}

}  // namespace
}  // namespace nw
