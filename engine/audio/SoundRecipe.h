#pragma once
// Sounds and music are synthesised from recipes, never recorded: content/sounds/NAME.sound.json
// describes layers of noise and tones with envelopes, filters and effects, and a seed, so a
// recipe gives the same samples on every load. 44100 Hz mono.
//
// Recipe (every field optional unless marked; times in seconds, frequencies in Hz or as note
// names such as "A4", "C#3", "Eb2"):
//   name          clip name; default the file name without .sound.json
//   comment       free text for the author
//   duration      required, (0, 120]
//   seed          integer, default 1
//   gain          mix gain, default 1
//   normalize     scale the finished clip so its peak is this, (0, 1]
//   loop          true: the clip is made to loop seamlessly (its tail is cross-faded into its head)
//   loopCrossfade seconds of that cross-fade, default 0.25
//   layers        required, at least one LAYER, mixed together
//   filters, distortion, echo, reverb   applied to the whole mix, in that order
//
// LAYER:
//   type          required: "noise" or "tone"
//   start         default 0; duration: default to the end of the clip
//   gain          default 1
//   envelope      {"type": "adsr", "attack", "decay", "sustain" (level 0..1), "release"}
//                 {"type": "decay", "attack", "decay" (time constant: falls to 37% per decay)}
//                 {"type": "flat", "attack", "release"} (default: flat with 2 ms edges)
//   filters       [FILTER...] in order; distortion DIST; tremolo {"rate", "depth" 0..1}
//   repeat        {"count", "spacing" (start to start), "gainStep", "pitchStep" (multipliers per
//                 repeat), "jitter" (start time), "gainJitter", "pitchJitter" (fractions)}
//   noise only:   color "white" | "pink" | "brown" | "crackle"; density (crackle impulses per s)
//   tone only:    wave "sine" | "square" | "saw" | "triangle"; frequency (required unless notes);
//                 frequencyEnd and sweep "exp" | "linear" over sweepTime (default the layer);
//                 duty (square, 0.02..0.98); vibrato {"rate", "depth" (fraction of pitch)};
//                 drift {"rate", "depth"} (slow random wander of pitch);
//                 partials [{"ratio", "gain", "decay"}] (replace the plain fundamental);
//                 voices (1..8) spread over detune (cents) for a chorus;
//                 notes [{"at", "length", "note" (a note, Hz, or a list for a chord), "gain"}]:
//                 each note is played with the layer's envelope, its release after `length`.
// FILTER: {"type": "lowpass" | "highpass" | "bandpass" (biquad) | "lowpass1" | "highpass1"
//          (one-pole), "cutoff", "cutoffEnd" (swept over the layer), "q" (default 0.707)}
//         {"type": "formant", "formants": [{"frequency", "frequencyEnd", "q", "gain"}]} (parallel)
// DIST:   {"drive" (1..100), "mix" (0..1, default 1)}
// echo:   {"delay", "feedback" (0..0.95), "mix"}; reverb: {"size" (0..1), "damping" (0..1), "mix"}
//
// A clip whose peak would pass 0.98 is scaled down to it. Unknown keys, wrong types, values out
// of range and NaN are reported with the JSON path; a recipe with any problem gives no clip.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"

namespace nw {

struct RecipeProblem {
    std::string path;     // JSON path inside the recipe, e.g. layers[2].filters[0].cutoff
    std::string message;  // what was wrong
};

// Synthesises the clip a recipe describes. Null, with every problem listed, when the recipe has
// any bad value.
std::shared_ptr<AudioClip> SynthesizeSound(const nlohmann::json& recipe, const std::string& defaultName,
                                           std::vector<RecipeProblem>* problems = nullptr);

// "<file>: <path>: <message>" lines, one per problem.
std::string DescribeProblems(const std::string& file, const std::vector<RecipeProblem>& problems);

// The AudioClip asset loader (registered as "AudioClip"): reads and synthesises a recipe file
// (a path relative to the content root). A missing file gives null and an error. A file that is
// not valid JSON or holds bad values is logged as an error naming the file and JSON path and
// gives a silent clip of length 0 whose loadError() says why, so the scene still loads and that
// sound is simply not heard.
std::shared_ptr<AudioClip> LoadSoundRecipe(const std::string& path, std::string* error = nullptr);

// The developer's --render helper: synthesises each recipe and writes NAME.wav into
// `outFolder` (created when missing) to listen to. Returns the number of recipes that failed;
// each failure is logged.
int RenderSounds(const std::vector<std::string>& recipePaths, const std::filesystem::path& outFolder);
// Every content/sounds/*.sound.json, sorted.
std::vector<std::string> ListSoundRecipes();

}  // namespace nw
