/*
 * Turns a JSON sound recipe into a mono AudioClip. ReadRecipe fills a Recipe through a Reader that
 * gathers problems, and a single problem stops the rendering. Render adds the layers into one
 * buffer, runs the clip-wide effects, closes the loop or fades the end, and scales the peak.
 * Random values come from streams seeded by recipe seed, layer index and repeat, so the order of
 * draws is part of the sound: adding or removing one shifts the later draws of its stream.
 * LoadSoundRecipe wraps all this for files and serves both the asset loader and RenderSounds.
 */
#include "engine/audio/SoundRecipe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "engine/base/Log.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"

namespace nw {

namespace {

using nlohmann::json;

constexpr int kRate = AudioClip::kDefaultFrequency;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxDuration = 120.0;
constexpr double kMaxFrequency = 20000.0;
// Highest absolute sample value Render lets through; louder mixes are scaled down as a whole
// rather than clipped.
constexpr float kPeakLimit = 0.98f;

// ---------------------------------------------------------------------------------------------
// Our own generator (splitmix64): the standard library's distributions differ between
// implementations and a recipe must sound the same everywhere.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t Next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits fill a double's mantissa exactly, and dividing by 2^53 keeps the result
    // below 1.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double Signed() { return Uniform() * 2.0 - 1.0; }                                             // [-1, 1)
};

// Gives each layer and repeat a stream of its own, so more draws in one layer do not disturb
// another. Moving a layer to another index does change its noise. The arithmetic wraps in unsigned
// 64-bit, which makes negative seeds valid too.
uint64_t StreamSeed(int64_t seed, uint64_t a, uint64_t b) {
    Rng r(static_cast<uint64_t>(seed) * 0x100000001B3ull ^ (a * 0x9E3779B97F4A7C15ull) ^ (b + 0x632BE59BD9B4E019ull));
    r.Next();
    return r.Next();
}

// ---------------------------------------------------------------------------------------------
// The parsed recipe.

enum class Wave { Sine, Square, Saw, Triangle };
// ReadLayer, ReadEnvelope and ReadFilter cast the index of a name in their list straight to these
// enums, so the order here must match the order of the names there.
enum class NoiseColor { White, Pink, Brown, Crackle };
enum class EnvType { Flat, Adsr, Decay };
enum class FilterType { Lowpass, Highpass, Bandpass, Lowpass1, Highpass1, Formant };

// Times are in seconds. `decay` has two meanings: for Adsr it is the length of the straight fall
// to `sustain`, for Decay it is the time constant of an exponential fall. These defaults apply to
// a layer without an envelope.
struct Envelope {
    EnvType type = EnvType::Flat;
    double attack = 0.002, decay = 0.1, sustain = 1.0, release = 0.002;
};
struct Formant {
    double frequency = 500, frequencyEnd = 500, q = 5, gain = 1;
};
// Equal start and end cutoffs mean no sweep. `formants` is filled only for the Formant type, which
// ignores the three numbers.
struct FilterDesc {
    FilterType type = FilterType::Lowpass;
    double cutoff = 1000, cutoffEnd = 1000, q = 0.707;
    std::vector<Formant> formants;
};
struct DistDesc {
    bool on = false;
    double drive = 1, mix = 1;
};
// `rate` is in cycles per second and `depth` is a fraction: of the volume for tremolo, of the
// frequency for vibrato and drift.
struct Lfo {
    bool on = false;
    double rate = 0, depth = 0;
};
// `ratio` multiplies the layer's frequency. `decay` is a time constant in seconds, and 0 means the
// partial does not fall on its own.
struct Partial {
    double ratio = 1, gain = 1, decay = 0;
};
// `at` counts from the start of the layer's current repeat, not from the start of the clip. More
// than one frequency makes a chord.
struct Note {
    double at = 0, length = 0, gain = 1;
    std::vector<double> frequencies;
};
// The steps compound from repeat to repeat, while the jitters are drawn afresh for each one.
struct RepeatDesc {
    int count = 1;
    double spacing = 0, gainStep = 1, pitchStep = 1, jitter = 0, gainJitter = 0, pitchJitter = 0;
};
// A value of -1 means not given: `duration` then runs to the end of the clip, `frequencyEnd`
// equals `frequency`, and `sweepTime` takes the length of the envelope.
struct LayerDesc {
    bool tone = false;
    double start = 0, duration = -1, gain = 1;
    Envelope envelope;
    std::vector<FilterDesc> filters;
    DistDesc distortion;
    Lfo tremolo;
    RepeatDesc repeat;
    NoiseColor color = NoiseColor::White;
    double density = 200;
    Wave wave = Wave::Sine;
    double frequency = 0, frequencyEnd = -1, sweepTime = -1, duty = 0.5;
    bool sweepExp = true;
    Lfo vibrato, drift;
    std::vector<Partial> partials;
    int voices = 1;
    double detune = 0;
    std::vector<Note> notes;
};
struct EchoDesc {
    bool on = false;
    double delay = 0.25, feedback = 0.3, mix = 0.3;
};
struct ReverbDesc {
    bool on = false;
    double size = 0.7, damping = 0.5, mix = 0.3;
};
// A `normalize` of 0 means off; the reader accepts only values above 0, so a recipe cannot write
// the 0 itself.
struct Recipe {
    std::string name;
    double duration = 0;
    int64_t seed = 1;
    double gain = 1, normalize = 0;
    bool loop = false;
    double loopCrossfade = 0.25;
    std::vector<LayerDesc> layers;
    std::vector<FilterDesc> filters;
    DistDesc distortion;
    EchoDesc echo;
    ReverbDesc reverb;
};

// ---------------------------------------------------------------------------------------------
// Reading a recipe: every problem is collected with its JSON path, nothing throws.

std::string Shown(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// "A4" = 440 Hz; letters A-G, then # or b, then the octave (-1..9).
bool ParseNoteName(const std::string& s, double& hz) {
    if (s.size() < 2) return false;
    // Semitones above C within one octave, indexed by letter from A, which is why A and B hold the
    // highest values.
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G') return false;
    int semi = kSemis[letter - 'A'];
    size_t i = 1;
    if (s[i] == '#') {
        ++semi;
        ++i;
    } else if (s[i] == 'b') {
        --semi;
        ++i;
    }
    if (i >= s.size()) return false;
    bool neg = false;
    if (s[i] == '-') {
        neg = true;
        ++i;
    }
    // Exactly one digit must remain, so trailing text and two-digit octaves are refused.
    if (i + 1 != s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    const int octave = (s[i] - '0') * (neg ? -1 : 1);
    // A4 gives 12 * 5 + 9 = 69, the 440 Hz reference. Accidentals may cross the octave: Cb4 gives
    // 60 - 1 = 59, the same note as B3.
    const int midi = 12 * (octave + 1) + semi;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// Readers report a problem and return a usable fallback instead of stopping, so one pass can list
// every mistake in a recipe. The fallbacks never reach the renderer, because ReadRecipe returns
// false once anything was reported.
class Reader {
public:
    explicit Reader(std::vector<RecipeProblem>& out) : problems_(out) {}

    void Problem(const JsonPath& p, std::string message) { problems_.push_back({p.String(), std::move(message)}); }
    bool ok() const { return problems_.empty(); }

    // Returns false only when the value is not an object at all. Unknown keys are reported but
    // still give true, so the caller goes on to check the known ones.
    bool Object(const json& j, const JsonPath& p, std::initializer_list<const char*> allowed) {
        if (!j.is_object()) {
            Problem(p, "must be an object");
            return false;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : allowed) known = known || it.key() == k;
            if (!known) Problem(p.Field(it.key()), "unknown key");
        }
        return true;
    }

    // A number in [min, max]; `above` makes min exclusive.
    double Number(const json& obj, const char* key, const JsonPath& parent, double fallback, double min, double max,
                  bool required = false, bool above = false) {
        const JsonPath p = parent.Field(key);
        if (!obj.contains(key)) {
            if (required) Problem(p, "is required");
            // The fallback is not checked against the range. Callers rely on this to pass markers
            // such as -1 for a duration that must be above 0.
            return fallback;
        }
        return NumberValue(obj[key], p, fallback, min, max, above);
    }

    double NumberValue(const json& v, const JsonPath& p, double fallback, double min, double max, bool above = false) {
        if (!v.is_number()) {
            Problem(p, "must be a number");
            return fallback;
        }
        const double d = v.get<double>();
        if (!std::isfinite(d)) {
            Problem(p, "must be a finite number, got " + Shown(d));
            return fallback;
        }
        if (above ? !(d > min) : d < min) {
            Problem(p, std::string("must be ") + (above ? "greater than " : "at least ") + Shown(min) + ", got " + Shown(d));
            return fallback;
        }
        if (d > max) {
            Problem(p, "must be at most " + Shown(max) + ", got " + Shown(d));
            return fallback;
        }
        return d;
    }

    // Hz as a number or a note name.
    double Frequency(const json& v, const JsonPath& p, double fallback) {
        if (v.is_string()) {
            double hz = 0;
            if (!ParseNoteName(v.get<std::string>(), hz)) {
                Problem(p, "\"" + v.get<std::string>() + "\" is not a note name (like A4, C#3, Eb2)");
                return fallback;
            }
            if (hz > kMaxFrequency) {
                Problem(p, "note is above " + Shown(kMaxFrequency) + " Hz");
                return fallback;
            }
            return hz;
        }
        return NumberValue(v, p, fallback, 0, kMaxFrequency, true);
    }

    int Integer(const json& obj, const char* key, const JsonPath& parent, int fallback, int min, int max) {
        const JsonPath p = parent.Field(key);
        if (!obj.contains(key)) return fallback;
        const json& v = obj[key];
        // A float without a fraction counts as whole, so 3.0 is accepted and 3.5 is not. The range
        // is checked on the double before the cast, since casting an out-of-range value to int is
        // undefined.
        if (!v.is_number_integer() && !(v.is_number_float() && std::isfinite(v.get<double>()) &&
                                        v.get<double>() == std::floor(v.get<double>()))) {
            Problem(p, "must be a whole number");
            return fallback;
        }
        const double d = v.get<double>();
        if (d < min || d > max) {
            Problem(p, "must be from " + std::to_string(min) + " to " + std::to_string(max) + ", got " + Shown(d));
            return fallback;
        }
        return static_cast<int>(d);
    }

    bool Bool(const json& obj, const char* key, const JsonPath& parent, bool fallback) {
        if (!obj.contains(key)) return fallback;
        if (!obj[key].is_boolean()) {
            Problem(parent.Field(key), "must be true or false");
            return fallback;
        }
        return obj[key].get<bool>();
    }

    // One of `names`; returns its index, or -1 (reported) when it is none of them.
    int Choice(const json& obj, const char* key, const JsonPath& parent, std::initializer_list<const char*> names,
               int fallback, const char* what, bool required = false) {
        const JsonPath p = parent.Field(key);
        if (!obj.contains(key)) {
            if (required) Problem(p, "is required");
            return fallback;
        }
        if (!obj[key].is_string()) {
            Problem(p, std::string("must be a ") + what + " name");
            return fallback;
        }
        // A value that matches no name yields `fallback`, which is 0 in the calls here, so a cast
        // of the result to an enum stays in range.
        const std::string s = obj[key].get<std::string>();
        std::string list;
        int i = 0;
        for (const char* n : names) {
            if (s == n) return i;
            list += (i ? ", " : "") + std::string(n);
            ++i;
        }
        Problem(p, "unknown " + std::string(what) + " \"" + s + "\" (" + list + ")");
        return fallback;
    }

private:
    std::vector<RecipeProblem>& problems_;
};

Envelope ReadEnvelope(Reader& r, const json& j, const JsonPath& p) {
    Envelope e;
    if (!r.Object(j, p, {"type", "attack", "decay", "sustain", "release"})) return e;
    e.type = static_cast<EnvType>(r.Choice(j, "type", p, {"flat", "adsr", "decay"}, 0, "envelope type", true));
    // The type is read first because it decides the default attack and which of the other keys are
    // allowed.
    e.attack = r.Number(j, "attack", p, e.type == EnvType::Flat ? 0.002 : 0.005, 0, kMaxDuration);
    if (e.type == EnvType::Adsr) {
        e.decay = r.Number(j, "decay", p, 0.1, 0, kMaxDuration);
        e.sustain = r.Number(j, "sustain", p, 0.7, 0, 1);
        e.release = r.Number(j, "release", p, 0.1, 0, kMaxDuration);
    } else if (e.type == EnvType::Decay) {
        // Required and above 0, because EnvelopeAt divides by it.
        e.decay = r.Number(j, "decay", p, 0.1, 0, kMaxDuration, true, true);
        if (j.contains("sustain")) r.Problem(p.Field("sustain"), "only an adsr envelope has a sustain");
        if (j.contains("release")) r.Problem(p.Field("release"), "a decay envelope has no release");
    } else {
        e.release = r.Number(j, "release", p, 0.002, 0, kMaxDuration);
        if (j.contains("decay")) r.Problem(p.Field("decay"), "a flat envelope has no decay");
        if (j.contains("sustain")) r.Problem(p.Field("sustain"), "only an adsr envelope has a sustain");
    }
    return e;
}

FilterDesc ReadFilter(Reader& r, const json& j, const JsonPath& p) {
    FilterDesc f;
    if (!r.Object(j, p, {"type", "cutoff", "cutoffEnd", "q", "formants"})) return f;
    f.type = static_cast<FilterType>(r.Choice(j, "type", p,
                                              {"lowpass", "highpass", "bandpass", "lowpass1", "highpass1", "formant"}, 0,
                                              "filter type", true));
    constexpr double kNyquist = kRate / 2.0;
    if (f.type == FilterType::Formant) {
        if (j.contains("cutoff") || j.contains("cutoffEnd") || j.contains("q"))
            r.Problem(p, "a formant filter takes its frequencies from \"formants\"");
        const JsonPath fp = p.Field("formants");
        if (!j.contains("formants") || !j["formants"].is_array() || j["formants"].empty() || j["formants"].size() > 8) {
            r.Problem(fp, "must be a list of 1 to 8 formants");
            return f;
        }
        for (size_t i = 0; i < j["formants"].size(); ++i) {
            const json& fj = j["formants"][i];
            const JsonPath ip = fp.Index(i);
            Formant fm;
            // A formant that is not an object has been reported and is skipped; the loop goes on
            // so that later entries are checked as well.
            if (!r.Object(fj, ip, {"frequency", "frequencyEnd", "q", "gain"})) continue;
            fm.frequency = fj.contains("frequency") ? r.Frequency(fj["frequency"], ip.Field("frequency"), 500) : 500;
            if (!fj.contains("frequency")) r.Problem(ip.Field("frequency"), "is required");
            // Falling back to the start frequency makes both ends equal, which ApplyFilter reads
            // as no sweep.
            fm.frequencyEnd =
                fj.contains("frequencyEnd") ? r.Frequency(fj["frequencyEnd"], ip.Field("frequencyEnd"), fm.frequency) : fm.frequency;
            fm.q = r.Number(fj, "q", ip, 5, 0.1, 50);
            fm.gain = r.Number(fj, "gain", ip, 1, 0, 16);
            f.formants.push_back(fm);
        }
        return f;
    }
    if (j.contains("formants")) r.Problem(p.Field("formants"), "only a formant filter has formants");
    // Zero is excluded because the exponential sweep divides by the start value and takes a power
    // of the ratio.
    f.cutoff = r.Number(j, "cutoff", p, 1000, 0, kNyquist, true, true);
    f.cutoffEnd = r.Number(j, "cutoffEnd", p, f.cutoff, 0, kNyquist, false, true);
    f.q = r.Number(j, "q", p, 0.707, 0.1, 30);
    if ((f.type == FilterType::Lowpass1 || f.type == FilterType::Highpass1) && j.contains("q"))
        r.Problem(p.Field("q"), "a one-pole filter has no q");
    return f;
}

std::vector<FilterDesc> ReadFilters(Reader& r, const json& obj, const JsonPath& parent) {
    std::vector<FilterDesc> out;
    if (!obj.contains("filters")) return out;
    const JsonPath p = parent.Field("filters");
    const json& j = obj["filters"];
    if (!j.is_array() || j.size() > 16) {
        r.Problem(p, "must be a list of at most 16 filters");
        return out;
    }
    for (size_t i = 0; i < j.size(); ++i) out.push_back(ReadFilter(r, j[i], p.Index(i)));
    return out;
}

DistDesc ReadDistortion(Reader& r, const json& obj, const JsonPath& parent) {
    DistDesc d;
    if (!obj.contains("distortion")) return d;
    const JsonPath p = parent.Field("distortion");
    if (!r.Object(obj["distortion"], p, {"drive", "mix"})) return d;
    d.on = true;
    d.drive = r.Number(obj["distortion"], "drive", p, 2, 1, 100, true);
    d.mix = r.Number(obj["distortion"], "mix", p, 1, 0, 1);
    return d;
}

// `maxDepth` keeps the modulation in a usable range. Callers allow 1 for tremolo, which can reach
// silence, and 0.5 for vibrato and drift, so that both together still leave at least a quarter of
// the frequency and it stays positive.
Lfo ReadLfo(Reader& r, const json& obj, const char* key, const JsonPath& parent, double maxDepth) {
    Lfo l;
    if (!obj.contains(key)) return l;
    const JsonPath p = parent.Field(key);
    if (!r.Object(obj[key], p, {"rate", "depth"})) return l;
    l.on = true;
    l.rate = r.Number(obj[key], "rate", p, 1, 0, 200, true, true);
    l.depth = r.Number(obj[key], "depth", p, 0.1, 0, maxDepth, true);
    return l;
}

LayerDesc ReadLayer(Reader& r, const json& j, const JsonPath& p, double clipDuration) {
    LayerDesc L;
    if (!r.Object(j, p, {"type", "start", "duration", "gain", "envelope", "filters", "distortion", "tremolo", "repeat",
                         "color", "density", "wave", "frequency", "frequencyEnd", "sweep", "sweepTime", "duty", "vibrato",
                         "drift", "partials", "voices", "detune", "notes"}))
        return L;
    L.tone = r.Choice(j, "type", p, {"noise", "tone"}, 0, "layer type", true) == 1;
    L.start = r.Number(j, "start", p, 0, 0, kMaxDuration);
    // A clip duration that failed to read is 0 and already reported; the second test avoids adding
    // a misleading problem to every layer.
    if (L.start >= clipDuration && clipDuration > 0) r.Problem(p.Field("start"), "starts after the clip ends");
    L.duration = r.Number(j, "duration", p, -1, 0, kMaxDuration, false, true);
    L.gain = r.Number(j, "gain", p, 1, 0, 16);
    if (j.contains("envelope")) L.envelope = ReadEnvelope(r, j["envelope"], p.Field("envelope"));
    L.filters = ReadFilters(r, j, p);
    L.distortion = ReadDistortion(r, j, p);
    L.tremolo = ReadLfo(r, j, "tremolo", p, 1);
    if (j.contains("repeat")) {
        const JsonPath rp = p.Field("repeat");
        const json& rj = j["repeat"];
        if (r.Object(rj, rp, {"count", "spacing", "gainStep", "pitchStep", "jitter", "gainJitter", "pitchJitter"})) {
            L.repeat.count = r.Integer(rj, "count", rp, 1, 1, 4096);
            L.repeat.spacing = r.Number(rj, "spacing", rp, 0, 0, kMaxDuration, true);
            L.repeat.gainStep = r.Number(rj, "gainStep", rp, 1, 0, 4);
            L.repeat.pitchStep = r.Number(rj, "pitchStep", rp, 1, 0.1, 10);
            L.repeat.jitter = r.Number(rj, "jitter", rp, 0, 0, 10);
            L.repeat.gainJitter = r.Number(rj, "gainJitter", rp, 0, 0, 1);
            // Kept below 1 so that the pitch factor, 1 plus or minus this, stays above 0.
            L.repeat.pitchJitter = r.Number(rj, "pitchJitter", rp, 0, 0, 0.9);
        }
    }
    const bool noiseOnly = j.contains("color") || j.contains("density");
    // A noise layer returns from this block, after reporting any tone key it carries, so
    // everything below deals with tones.
    if (!L.tone) {
        for (const char* k : {"wave", "frequency", "frequencyEnd", "sweep", "sweepTime", "duty", "vibrato", "drift",
                              "partials", "voices", "detune", "notes"})
            if (j.contains(k)) r.Problem(p.Field(k), "only a tone layer has this");
        L.color = static_cast<NoiseColor>(
            r.Choice(j, "color", p, {"white", "pink", "brown", "crackle"}, 0, "noise colour"));
        L.density = r.Number(j, "density", p, 200, 0, kRate, false, true);
        return L;
    }
    if (noiseOnly) r.Problem(p, "colour and density belong to noise layers");
    L.wave = static_cast<Wave>(r.Choice(j, "wave", p, {"sine", "square", "saw", "triangle"}, 0, "waveform"));
    const bool hasNotes = j.contains("notes");
    if (j.contains("frequency"))
        L.frequency = r.Frequency(j["frequency"], p.Field("frequency"), 440);
    else if (!hasNotes)
        r.Problem(p.Field("frequency"), "is required (or give notes)");
    if (j.contains("frequencyEnd")) {
        if (hasNotes) r.Problem(p.Field("frequencyEnd"), "notes do not sweep");
        L.frequencyEnd = r.Frequency(j["frequencyEnd"], p.Field("frequencyEnd"), L.frequency);
    }
    L.sweepExp = r.Choice(j, "sweep", p, {"exp", "linear"}, 0, "sweep") == 0;
    L.sweepTime = r.Number(j, "sweepTime", p, -1, 0, kMaxDuration, false, true);
    L.duty = r.Number(j, "duty", p, 0.5, 0.02, 0.98);
    L.vibrato = ReadLfo(r, j, "vibrato", p, 0.5);
    L.drift = ReadLfo(r, j, "drift", p, 0.5);
    L.voices = r.Integer(j, "voices", p, 1, 1, 8);
    // In cents. The limit of 1200 is one octave, and RenderTone depends on it: a partial below
    // half the rate then moves by less than one full cycle per sample.
    L.detune = r.Number(j, "detune", p, 0, 0, 1200);
    if (j.contains("partials")) {
        const JsonPath pp = p.Field("partials");
        const json& pj = j["partials"];
        if (!pj.is_array() || pj.empty() || pj.size() > 64) {
            r.Problem(pp, "must be a list of 1 to 64 partials");
        } else {
            for (size_t i = 0; i < pj.size(); ++i) {
                const JsonPath ip = pp.Index(i);
                Partial part;
                if (r.Object(pj[i], ip, {"ratio", "gain", "decay"})) {
                    part.ratio = r.Number(pj[i], "ratio", ip, 1, 0, 64, true, true);
                    part.gain = r.Number(pj[i], "gain", ip, 1, 0, 16);
                    part.decay = r.Number(pj[i], "decay", ip, 0, 0, kMaxDuration);
                }
                L.partials.push_back(part);
            }
        }
    }
    if (hasNotes) {
        const JsonPath np = p.Field("notes");
        const json& nj = j["notes"];
        if (!nj.is_array() || nj.empty() || nj.size() > 10000) {
            r.Problem(np, "must be a list of 1 to 10000 notes");
        } else {
            for (size_t i = 0; i < nj.size(); ++i) {
                const JsonPath ip = np.Index(i);
                Note n;
                if (!r.Object(nj[i], ip, {"at", "length", "note", "gain"})) continue;
                n.at = r.Number(nj[i], "at", ip, 0, 0, kMaxDuration, true);
                n.length = r.Number(nj[i], "length", ip, 0.1, 0, kMaxDuration, true, true);
                n.gain = r.Number(nj[i], "gain", ip, 1, 0, 16);
                const JsonPath notePath = ip.Field("note");
                if (!nj[i].contains("note")) {
                    r.Problem(notePath, "is required");
                } else if (nj[i]["note"].is_array()) {
                    if (nj[i]["note"].empty() || nj[i]["note"].size() > 8) r.Problem(notePath, "a chord has 1 to 8 notes");
                    // Reading stops at eight even when the list is longer, which the line above
                    // has already reported.
                    for (size_t k = 0; k < nj[i]["note"].size() && k < 8; ++k)
                        n.frequencies.push_back(r.Frequency(nj[i]["note"][k], notePath.Index(k), 440));
                } else {
                    n.frequencies.push_back(r.Frequency(nj[i]["note"], notePath, 440));
                }
                L.notes.push_back(std::move(n));
            }
        }
    }
    return L;
}

// Gives true only if `problems` is still empty at the end, so the caller must pass in an empty
// list. The duration is read before the layers because their start times are checked against it.
bool ReadRecipe(const json& j, const std::string& defaultName, Recipe& R, std::vector<RecipeProblem>& problems) {
    Reader r(problems);
    const JsonPath root;
    if (!r.Object(j, root, {"name", "duration", "seed", "gain", "normalize", "loop", "loopCrossfade", "layers", "filters",
                            "distortion", "echo", "reverb", "comment"}))
        return false;
    R.name = defaultName;
    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty())
            r.Problem(root.Field("name"), "must be a non-empty text");
        else
            R.name = j["name"].get<std::string>();
    }
    if (j.contains("comment") && !j["comment"].is_string()) r.Problem(root.Field("comment"), "must be a text");
    R.duration = r.Number(j, "duration", root, 0, 0, kMaxDuration, true, true);
    if (j.contains("seed")) {
        if (!j["seed"].is_number_integer())
            r.Problem(root.Field("seed"), "must be a whole number");
        else
            R.seed = j["seed"].get<int64_t>();
    }
    R.gain = r.Number(j, "gain", root, 1, 0, 16);
    R.normalize = r.Number(j, "normalize", root, 0, 0, 1, false, true);
    R.loop = r.Bool(j, "loop", root, false);
    R.loopCrossfade = r.Number(j, "loopCrossfade", root, 0.25, 0, 10, false, true);
    if (j.contains("loopCrossfade") && !R.loop) r.Problem(root.Field("loopCrossfade"), "only a looping clip has a cross-fade");
    // The default of 0.25 s is tested too: a loop of 0.4 s must state its own cross-fade of at
    // most 0.2 s. Staying within half the duration also keeps the faded head clear of the tail
    // that Render reads.
    if (R.loop && R.loopCrossfade > R.duration * 0.5 && R.duration > 0)
        r.Problem(root.Field("loopCrossfade"), "must be at most half the duration");
    const JsonPath lp = root.Field("layers");
    if (!j.contains("layers")) {
        r.Problem(lp, "is required");
    } else if (!j["layers"].is_array() || j["layers"].empty() || j["layers"].size() > 64) {
        r.Problem(lp, "must be a list of 1 to 64 layers");
    } else {
        for (size_t i = 0; i < j["layers"].size(); ++i) R.layers.push_back(ReadLayer(r, j["layers"][i], lp.Index(i), R.duration));
    }
    R.filters = ReadFilters(r, j, root);
    R.distortion = ReadDistortion(r, j, root);
    if (j.contains("echo")) {
        const JsonPath ep = root.Field("echo");
        if (r.Object(j["echo"], ep, {"delay", "feedback", "mix"})) {
            R.echo.on = true;
            R.echo.delay = r.Number(j["echo"], "delay", ep, 0.25, 0.001, 5, true);
            R.echo.feedback = r.Number(j["echo"], "feedback", ep, 0.3, 0, 0.95);
            R.echo.mix = r.Number(j["echo"], "mix", ep, 0.3, 0, 1);
        }
    }
    if (j.contains("reverb")) {
        const JsonPath vp = root.Field("reverb");
        if (r.Object(j["reverb"], vp, {"size", "damping", "mix"})) {
            R.reverb.on = true;
            R.reverb.size = r.Number(j["reverb"], "size", vp, 0.7, 0, 1);
            R.reverb.damping = r.Number(j["reverb"], "damping", vp, 0.5, 0, 1);
            R.reverb.mix = r.Number(j["reverb"], "mix", vp, 0.3, 0, 1);
        }
    }
    // A guard against recipes that would take minutes to render or gigabytes to hold.
    double work = 0;
    for (const LayerDesc& L : R.layers) {
        // Cost grows with partials, voices and repeats alike. A 60 s layer with 4 partials, 2
        // voices and one repeat counts 480; with 64 partials and 8 voices it counts 30720 and is
        // refused.
        const double perSecond = static_cast<double>(std::max<size_t>(1, L.partials.size()) * L.voices) * L.repeat.count;
        if (L.notes.empty()) {
            work += (L.duration > 0 ? L.duration : R.duration) * perSecond;
        } else {
            // Each note of a chord is rendered separately, and each one sounds on through its
            // release.
            for (const Note& n : L.notes) work += (n.length + L.envelope.release) * n.frequencies.size() * perSecond;
        }
    }
    if (work > 4000) r.Problem(root, "too much to render ("  + Shown(work) + " oscillator-seconds, at most 4000)");
    return r.ok();
}

// ---------------------------------------------------------------------------------------------
// Rendering.

double EnvelopeAt(const Envelope& e, double t, double length) {
    // A ramp of zero length counts as complete, which gives an instant attack and avoids dividing
    // by zero.
    auto ramp = [](double x, double len) { return len <= 0 ? 1.0 : std::clamp(x / len, 0.0, 1.0); };
    switch (e.type) {
        case EnvType::Flat:
            return ramp(t, e.attack) * ramp(length - t, e.release);
        case EnvType::Decay: {
            // After the attack the level falls to about 0.37 once `decay` seconds have passed, and
            // to about 0.14 after twice that time.
            const double v = t < e.attack ? ramp(t, e.attack) : std::exp(-(t - e.attack) / e.decay);
            return v * ramp(length - t, std::min(0.02, 0.25 * length));  // no click where the layer is cut
        }
        case EnvType::Adsr: {
            auto held = [&](double x) {
                if (x < e.attack) return ramp(x, e.attack);
                if (x < e.attack + e.decay) return 1.0 - (1.0 - e.sustain) * ramp(x - e.attack, e.decay);
                return e.sustain;
            };
            // With attack 0.1, decay 0.1, sustain 0.5, release 0.2 and length 1 the gate is 0.8.
            // At 0.15 the level is 1 - 0.5 * 0.5 = 0.75, and at 0.9 it is 0.5 * (1 - 0.5) = 0.25.
            const double gate = std::max(0.0, length - e.release);
            if (t < gate) return held(t);
            // The release starts from the level reached at the gate, not from `sustain`, so a note
            // let go during its attack does not jump.
            return held(gate) * (1.0 - ramp(t - gate, e.release));
        }
    }
    return 1.0;
}

// Band-limited steps for saw and square, so low drones do not fizz.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Sine of a phase in [0, 1) from a table: synthesis spends most of its time here, and the
// interpolation error (about 3e-7) is far below what 16-bit output can hold.
double TableSine(double phase) {
    constexpr int kSize = 4096;
    static const std::vector<double> table = [] {
        // One extra entry lets the last interval interpolate towards index 4096 without a wrap
        // test.
        std::vector<double> t(kSize + 1);
        for (int i = 0; i <= kSize; ++i) t[static_cast<size_t>(i)] = std::sin(2.0 * kPi * i / kSize);
        return t;
    }();
    const double x = phase * kSize;
    const int i = std::clamp(static_cast<int>(x), 0, kSize - 1);
    const double f = x - i;
    return table[static_cast<size_t>(i)] + (table[static_cast<size_t>(i) + 1] - table[static_cast<size_t>(i)]) * f;
}

double WaveAt(Wave w, double phase, double dt, double duty) {
    switch (w) {
        case Wave::Sine:
            return TableSine(phase);
        case Wave::Saw:
            // The raw saw jumps from 1 to -1 at the wrap. Subtracting the correction gives 1 - 1 =
            // 0 just before it and -1 + 1 = 0 just after, so the two sides meet.
            return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        case Wave::Square: {
            double v = phase < duty ? 1.0 : -1.0;
            v += PolyBlep(phase, dt);
            // Moves the falling edge to phase 0 so the same correction fits it. With a duty of
            // 0.25, phase 0.25 becomes 1.0 and wraps to 0. The sign is reversed because this edge
            // goes down.
            double shifted = phase + 1.0 - duty;
            shifted -= std::floor(shifted);
            v -= PolyBlep(shifted, dt);
            return v;
        }
        case Wave::Triangle:
            // Runs from -1 at phase 0 up to 1 at phase 0.5 and back. It has corners but no jumps,
            // so no step correction is applied.
            return 1.0 - 4.0 * std::fabs(phase - 0.5);
    }
    return 0.0;
}

// A smooth random wander in [-1, 1], new target every 1/rate seconds.
struct Wander {
    double rate = 1, a = 0, b = 0, t = 1;
    Rng* rng = nullptr;
    void Init(double r, Rng& g) {
        rate = r;
        rng = &g;
        a = g.Signed();
        b = g.Signed();
        t = 0;
    }
    double Next() {
        t += rate / kRate;
        while (t >= 1.0) {
            t -= 1.0;
            a = b;
            b = rng->Signed();
        }
        // A half cosine has zero slope at both ends, so the curve passes from one target to the
        // next without a kink.
        const double s = 0.5 - 0.5 * std::cos(kPi * t);
        return a + (b - a) * s;
    }
};

// Second-order filter in transposed direct form II. Set changes the coefficients but leaves `z1`
// and `z2` alone, so a sweep can retune it in mid-signal without a restart.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    void Set(FilterType type, double cutoff, double q) {
        // Stays just under half the sample rate. At half the rate the sine in `alpha` would be 0
        // and the filter would degenerate.
        cutoff = std::clamp(cutoff, 10.0, kRate * 0.49);
        const double w0 = 2.0 * kPi * cutoff / kRate;
        const double c = std::cos(w0), s = std::sin(w0), alpha = s / (2.0 * q);
        const double a0 = 1.0 + alpha;
        switch (type) {
            case FilterType::Highpass:
                b0 = (1.0 + c) / 2.0 / a0;
                b1 = -(1.0 + c) / a0;
                b2 = b0;
                break;
            case FilterType::Bandpass:
                // This form has a gain of 1 at its centre whatever `q` is, so a formant's own
                // `gain` sets its height.
                b0 = alpha / a0;
                b1 = 0;
                b2 = -alpha / a0;
                break;
            // Lowpass lands here. The one-pole and formant types do not reach Set: ApplyFilter
            // handles the former itself and passes Bandpass for the latter.
            default:
                b0 = (1.0 - c) / 2.0 / a0;
                b1 = (1.0 - c) / a0;
                b2 = b0;
                break;
        }
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double Run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Going from 100 to 400 at the halfway point gives 200 exponentially, equal steps in pitch, and
// 250 linearly. The exponential form needs both ends above 0.
double SweepValue(double from, double to, double u, bool exponential) {
    if (from == to) return from;
    return exponential ? from * std::pow(to / from, u) : from + (to - from) * u;
}

void ApplyFilter(const FilterDesc& f, std::vector<double>& buf) {
    const size_t n = buf.size();
    if (n == 0) return;
    // Dividing by n - 1 makes the last sample land exactly on the end cutoff. A single sample uses
    // 1 instead, to avoid dividing by zero.
    const double span = n > 1 ? static_cast<double>(n - 1) : 1.0;
    if (f.type == FilterType::Lowpass1 || f.type == FilterType::Highpass1) {
        double y = 0;
        for (size_t i = 0; i < n; ++i) {
            const double fc = std::clamp(SweepValue(f.cutoff, f.cutoffEnd, i / span, true), 1.0, kRate * 0.49);
            const double a = 1.0 - std::exp(-2.0 * kPi * fc / kRate);
            // `y` follows the input by the fraction `a` and is the low-passed signal; the
            // high-pass is what remains after subtracting it. The cutoff is worked out anew for
            // every sample here.
            y += a * (buf[i] - y);
            buf[i] = f.type == FilterType::Lowpass1 ? y : buf[i] - y;
        }
        return;
    }
    constexpr size_t kRecalc = 16;  // coefficients follow a sweep every 16 samples
    if (f.type == FilterType::Formant) {
        // Formants run in parallel on the untouched input and are summed, so they need a separate
        // output. Writing into `buf` directly would feed one formant's result into the next.
        std::vector<double> out(n, 0.0);
        for (const Formant& fm : f.formants) {
            Biquad bq;
            const bool sweeping = fm.frequency != fm.frequencyEnd;
            for (size_t i = 0; i < n; ++i) {
                if (i == 0 || (sweeping && i % kRecalc == 0))
                    bq.Set(FilterType::Bandpass, SweepValue(fm.frequency, fm.frequencyEnd, i / span, true), fm.q);
                out[i] += fm.gain * bq.Run(buf[i]);
            }
        }
        buf.swap(out);
        return;
    }
    Biquad bq;
    const bool sweeping = f.cutoff != f.cutoffEnd;
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || (sweeping && i % kRecalc == 0)) bq.Set(f.type, SweepValue(f.cutoff, f.cutoffEnd, i / span, true), f.q);
        buf[i] = bq.Run(buf[i]);
    }
}

void ApplyDistortion(const DistDesc& d, std::vector<double>& buf) {
    if (!d.on) return;
    // Scales the curve so that an input of 1 still gives 1. With drive 2 the factor is about
    // 1.037, and an input of 0.5 becomes tanh(1) * 1.037, about 0.79: quiet parts are lifted more
    // than loud ones. Drive is at least 1, so the divisor is not 0.
    const double norm = 1.0 / std::tanh(d.drive);
    for (double& x : buf) x = x * (1.0 - d.mix) + d.mix * std::tanh(d.drive * x) * norm;
}

void ApplyEcho(const EchoDesc& e, std::vector<double>& buf) {
    if (!e.on) return;
    // At least one sample, since the ring buffer and its modulo need a size above 0.
    const size_t d = std::max<size_t>(1, static_cast<size_t>(std::llround(e.delay * kRate)));
    std::vector<double> line(d, 0.0);
    size_t at = 0;
    for (double& x : buf) {
        // The slot is read before it is overwritten, so it holds the value from exactly `d`
        // samples ago. With feedback and mix both at 0.3, a single pulse of 1 returns as 0.3, then
        // 0.09, then 0.027. The buffer does not grow, so echoes past its end are cut off.
        const double delayed = line[at];
        line[at] = x + e.feedback * delayed;
        at = (at + 1) % d;
        x += e.mix * delayed;
    }
}

// A small Schroeder-Moorer room: damped combs in parallel, then all-passes in series.
void ApplyReverb(const ReverbDesc& v, std::vector<double>& buf) {
    if (!v.on) return;
    static const int kCombs[4] = {1557, 1617, 1491, 1422};
    static const int kPasses[2] = {556, 441};
    // Runs from 0.7 to 0.98 over the allowed sizes. It must stay below 1, or the combs would build
    // up instead of dying away.
    const double feedback = 0.7 + 0.28 * v.size;
    const double damp = 0.05 + 0.5 * v.damping;
    struct Comb {
        std::vector<double> line;
        size_t at = 0;
        double low = 0;
    } combs[4];
    struct Pass {
        std::vector<double> line;
        size_t at = 0;
    } passes[2];
    // `size` also scales the comb lengths, from 60 percent up to the full table value: the first
    // has 934 samples at size 0 and 1557 at size 1. The four lengths differ so that their echoes
    // do not line up.
    for (int i = 0; i < 4; ++i) combs[i].line.assign(static_cast<size_t>(kCombs[i] * (0.6 + 0.4 * v.size)), 0.0);
    for (int i = 0; i < 2; ++i) passes[i].line.assign(static_cast<size_t>(kPasses[i]), 0.0);
    for (double& x : buf) {
        const double in = x * 0.1;
        double wet = 0;
        for (auto& c : combs) {
            const double out = c.line[c.at];
            // A one-pole low-pass inside the feedback path: every trip round the comb loses more
            // of the high end, and a higher `damp` makes the tail duller sooner.
            c.low = out * (1.0 - damp) + c.low * damp;
            c.line[c.at] = in + c.low * feedback;
            c.at = (c.at + 1) % c.line.size();
            wet += out;
        }
        for (auto& p : passes) {
            const double delayed = p.line[p.at];
            const double out = -wet + delayed;
            p.line[p.at] = wet + delayed * 0.5;
            p.at = (p.at + 1) % p.line.size();
            // The all-passes are chained, so the output of the first is the input of the second.
            wet = out;
        }
        // The dry part is reduced by only half the mix. At 0.3 that is 0.85 dry plus 0.3 wet, and
        // at 1 half of the dry signal remains.
        x = x * (1.0 - v.mix * 0.5) + v.mix * wet;
    }
}

// One tone over `buf` (from sample `offset`, `count` samples): the layer's waveform, partials
// and voices at `freq` sweeping to `freqEnd`, shaped by `env` over `envLength` seconds.
void RenderTone(const LayerDesc& L, double freq, double freqEnd, double pitch, double gain, Rng& rng,
                const Envelope& env, double envLength, std::vector<double>& buf, size_t offset, size_t count) {
    std::vector<Partial> partials = L.partials;
    // A layer without partials gets one default partial, the plain waveform at the layer's own
    // frequency.
    if (partials.empty()) partials.push_back(Partial{});
    const int voices = L.voices;
    double partialSum = 0;
    for (const Partial& p : partials) partialSum += p.gain;
    // Divides by the sum of all partial gains and by the voice count, so adding either does not
    // raise the peak level much. Gains of 1 and 0.5 with 2 voices give 1 / 3. The floor covers
    // partials whose gains are all 0.
    const double norm = gain / (std::max(1e-9, partialSum) * voices);
    std::vector<double> phase(partials.size() * static_cast<size_t>(voices), 0.0);
    std::vector<double> detune(static_cast<size_t>(voices), 1.0);
    for (int v = 0; v < voices; ++v) {
        // Voices are spread evenly from -1 to 1: three voices with a detune of 10 sit at -10, 0
        // and 10 cents.
        const double spread = voices > 1 ? (2.0 * v / (voices - 1) - 1.0) : 0.0;
        detune[static_cast<size_t>(v)] = std::pow(2.0, spread * L.detune / 1200.0);
        // Several voices start at random phases so they do not all peak together on the first
        // sample. A single voice starts at phase 0 and draws nothing.
        if (voices > 1)
            for (size_t p = 0; p < partials.size(); ++p) phase[static_cast<size_t>(v) * partials.size() + p] = rng.Uniform();
    }
    Wander drift;
    if (L.drift.on) drift.Init(L.drift.rate, rng);
    // A sweep shorter than the tone holds the end frequency afterwards, because the progress is
    // capped at 1 below.
    const double sweepLen = L.sweepTime > 0 ? L.sweepTime : envLength;
    // Drawn even when vibrato is off, so switching vibrato on does not shift the random values
    // used by later notes in the same repeat.
    const double vibPhase0 = rng.Uniform();
    // Partial decays as running products rather than an exp per sample.
    std::vector<double> fall(partials.size(), 1.0), fallStep(partials.size(), 1.0);
    for (size_t p = 0; p < partials.size(); ++p)
        if (partials[p].decay > 0) fallStep[p] = std::exp(-1.0 / (partials[p].decay * kRate));
    // `count` may reach past the buffer when a note near the end has a long release; the second
    // test cuts it there.
    for (size_t i = 0; i < count && offset + i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double f = SweepValue(freq, freqEnd, std::min(1.0, t / sweepLen), L.sweepExp) * pitch;
        if (L.vibrato.on) {
            const double vp = L.vibrato.rate * t + vibPhase0;
            f *= 1.0 + L.vibrato.depth * TableSine(vp - std::floor(vp));
        }
        if (L.drift.on) f *= 1.0 + L.drift.depth * drift.Next();
        double s = 0;
        for (size_t p = 0; p < partials.size(); ++p) {
            const Partial& part = partials[p];
            const double fp = f * part.ratio;
            const double amp = part.gain * fall[p];
            // Updated before the skip below, so a partial that a sweep brings back under the limit
            // returns at the level it would have had by then.
            fall[p] *= fallStep[p];
            if (fp >= kRate * 0.5) continue;  // a partial above what the rate can hold is dropped
            for (int v = 0; v < voices; ++v) {
                double& ph = phase[static_cast<size_t>(v) * partials.size() + p];
                const double dt = fp * detune[static_cast<size_t>(v)] / kRate;
                s += amp * WaveAt(L.wave, ph, dt, L.duty);
                ph += dt;  // dt < 1: partials above half the rate were dropped, detune is at most an octave
                if (ph >= 1.0) ph -= 1.0;
            }
        }
        // Adds rather than assigns, because chords and overlapping notes share one buffer.
        buf[offset + i] += s * norm * EnvelopeAt(env, t, envLength);
    }
}

// Overwrites `buf` instead of adding to it, which fits the fresh buffer RenderLayer passes in. The
// whole buffer is the envelope's length.
void RenderNoise(const LayerDesc& L, Rng& rng, std::vector<double>& buf) {
    const size_t n = buf.size();
    const double len = static_cast<double>(n) / kRate;
    double b0 = 0, b1 = 0, b2 = 0, brown = 0;
    // Probability per sample, so `density` is the average number of crackles per second. The
    // reader caps it at the sample rate, which keeps this at or below 1.
    const double impulseChance = L.density / kRate;
    for (size_t i = 0; i < n; ++i) {
        const double w = rng.Signed();
        double s = 0;
        switch (L.color) {
            case NoiseColor::White:
                s = w;
                break;
            case NoiseColor::Pink:  // Kellett's three-pole approximation
                b0 = 0.99765 * b0 + w * 0.0990460;
                b1 = 0.96300 * b1 + w * 0.2965164;
                b2 = 0.57000 * b2 + w * 1.0526913;
                s = (b0 + b1 + b2 + w * 0.1848) * 0.25;
                break;
            case NoiseColor::Brown:
                // A running sum of white noise, divided by slightly more than 1 at each step so
                // that it leaks back towards 0 instead of drifting away.
                brown = (brown + 0.02 * w) / 1.02;
                s = brown * 3.5;
                break;
            case NoiseColor::Crackle:
                // Pulses have a size from 0.3 to just under 1 and take their sign from `w`. The
                // size is drawn only when a pulse occurs.
                if (rng.Uniform() < impulseChance) s = (0.3 + 0.7 * rng.Uniform()) * (w < 0 ? -1.0 : 1.0);
                break;
        }
        buf[i] = s * EnvelopeAt(L.envelope, static_cast<double>(i) / kRate, len);
    }
}

// Adds every repeat of one layer to `mix`. `clipSeconds` includes the extra cross-fade tail of a
// looping clip, so a layer without a duration fills the tail too.
void RenderLayer(const LayerDesc& L, const Recipe& R, size_t layerIndex, double clipSeconds, std::vector<double>& mix) {
    for (int rep = 0; rep < L.repeat.count; ++rep) {
        Rng rng(StreamSeed(R.seed, layerIndex, static_cast<uint64_t>(rep)));
        double start = L.start + rep * L.repeat.spacing;
        if (L.repeat.jitter > 0) start = std::max(0.0, start + L.repeat.jitter * rng.Signed());
        // Ends the remaining repeats as well, not just this one; spacing is never negative, so the
        // unjittered starts do not move back.
        if (start >= clipSeconds) break;
        const double pitch = std::pow(L.repeat.pitchStep, rep) * (1.0 + L.repeat.pitchJitter * rng.Signed());
        // The steps compound: with a gainStep of 0.8 the third repeat has 0.64. Jitter only lowers
        // the gain, never raises it. Both jitter values are drawn even at 0, so turning one on
        // leaves the later draws in place.
        const double gain = L.gain * std::pow(L.repeat.gainStep, rep) * (1.0 - L.repeat.gainJitter * rng.Uniform());
        // A given duration is cut at the end of the clip, so `buf` does not ask for samples the
        // mix cannot hold.
        const double length = std::min(L.duration > 0 ? L.duration : clipSeconds - start, clipSeconds - start);
        const size_t n = static_cast<size_t>(std::llround(length * kRate));
        if (n == 0) continue;
        std::vector<double> buf(n, 0.0);
        if (!L.tone) {
            RenderNoise(L, rng, buf);
        } else if (L.notes.empty()) {
            const double fEnd = L.frequencyEnd > 0 ? L.frequencyEnd : L.frequency;
            RenderTone(L, L.frequency, fEnd, pitch, 1.0, rng, L.envelope, length, buf, 0, n);
        } else {
            for (const Note& note : L.notes) {
                // A Decay envelope takes no release, so its note lasts just `length`. For the
                // other types the release is added on top: with an Adsr envelope a note of 0.5 s
                // with 0.1 s release is held for 0.5 s and ends at 0.6 s.
                const double release = L.envelope.type == EnvType::Decay ? 0.0 : L.envelope.release;
                const double noteLen = note.length + release;
                const size_t at = static_cast<size_t>(std::llround(note.at * kRate));
                if (at >= n) continue;
                const size_t count = static_cast<size_t>(std::llround(noteLen * kRate));
                // Dividing by the square root of the chord size keeps the loudness roughly even:
                // four notes play at half gain each. All notes use the same generator in turn, so
                // their order in the recipe matters to the random phases.
                for (double f : note.frequencies)
                    RenderTone(L, f, f, pitch, note.gain / std::sqrt(static_cast<double>(note.frequencies.size())), rng,
                               L.envelope, noteLen, buf, at, count);
            }
        }
        // The envelope is already in the signal here, so distortion reacts to it: loud moments are
        // bent more than quiet ones. The layer's gain comes last and does not change how hard the
        // distortion is driven.
        for (const FilterDesc& f : L.filters) ApplyFilter(f, buf);
        ApplyDistortion(L.distortion, buf);
        // The factor starts at 1 and dips to 1 - depth halfway through a cycle, so tremolo only
        // ever lowers the volume.
        if (L.tremolo.on)
            for (size_t i = 0; i < n; ++i)
                buf[i] *= 1.0 - L.tremolo.depth * (0.5 - 0.5 * std::cos(2.0 * kPi * L.tremolo.rate * i / kRate));
        const size_t at = static_cast<size_t>(std::llround(start * kRate));
        for (size_t i = 0; i < n && at + i < mix.size(); ++i) mix[at + i] += gain * buf[i];
    }
}

std::shared_ptr<AudioClip> Render(const Recipe& R) {
    const size_t n = static_cast<size_t>(std::llround(R.duration * kRate));
    // A looping clip is rendered longer by this many samples, and the surplus is folded back into
    // the head. Layers, echo and reverb all run through the surplus, so the tail joins on with its
    // effects intact.
    const size_t fade = R.loop ? static_cast<size_t>(std::llround(R.loopCrossfade * kRate)) : 0;
    const double seconds = static_cast<double>(n + fade) / kRate;
    std::vector<double> mix(n + fade, 0.0);
    for (size_t i = 0; i < R.layers.size(); ++i) RenderLayer(R.layers[i], R, i, seconds, mix);
    for (const FilterDesc& f : R.filters) ApplyFilter(f, mix);
    ApplyDistortion(R.distortion, mix);
    ApplyEcho(R.echo, mix);
    ApplyReverb(R.reverb, mix);
    if (fade > 0) {
        // The clip's head fades in under the tail that runs past the end, so sample n-1 flows
        // into sample 0 when it wraps.
        for (size_t i = 0; i < fade; ++i) {
            // The squares of the sine and cosine weights add up to 1, which keeps the power steady
            // for unrelated signals. At i = 0 the result is exactly mix[n], the sample that would
            // have followed mix[n - 1].
            const double u = static_cast<double>(i) / static_cast<double>(fade);
            mix[i] = mix[i] * std::sin(0.5 * kPi * u) + mix[n + i] * std::cos(0.5 * kPi * u);
        }
        mix.resize(n);
    } else {
        // A clip that does not loop gets a short straight fade to 0 at its end, so cutting off a
        // sounding layer or reverb does not click. Clips shorter than that fade over their whole
        // length.
        const size_t edge = std::min<size_t>(n, 88);
        for (size_t i = 0; i < edge; ++i) mix[n - 1 - i] *= static_cast<double>(i) / static_cast<double>(edge);
    }
    double peak = 0;
    for (double& x : mix) {
        // One infinite or NaN sample would spoil the peak and with it the scale of the whole clip,
        // so it becomes silence.
        if (!std::isfinite(x)) x = 0;
        x *= R.gain;
        peak = std::max(peak, std::fabs(x));
    }
    double scale = 1.0;
    // With `normalize` set, a gain above 0 cancels out of the result. The peak test avoids
    // dividing by 0 for a silent clip.
    if (R.normalize > 0 && peak > 0) scale = R.normalize / peak;
    // Applies after normalizing too. A peak of 2 with normalize 1 gives a scale of 0.5 and a peak
    // of 1, above the limit, so the scale becomes 0.49.
    if (peak * scale > kPeakLimit) scale = kPeakLimit / peak;
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(mix[i] * scale);
    return AudioClip::FromSamples(R.name, std::move(out), kRate, 1);
}

std::string StemOf(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // The longer suffix must come first: otherwise "door.sound.json" would lose only ".json" and
    // become "door.sound". A name consisting of nothing but the suffix is kept whole.
    for (const char* suffix : {".sound.json", ".json"}) {
        const std::string s = suffix;
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
            name.resize(name.size() - s.size());
            break;
        }
    }
    return name;
}

// Registers at start-up through the initializer of this constant. Nothing reads the value, hence
// the attribute.
[[maybe_unused]] const bool kLoaderRegistered = RegisterAssetLoader<AudioClip>(
    "AudioClip", [](const std::string& path, std::string& error) { return LoadSoundRecipe(path, &error); });

}  // namespace

// ---------------------------------------------------------------------------------------------

std::shared_ptr<AudioClip> SynthesizeSound(const nlohmann::json& recipe, const std::string& defaultName,
                                           std::vector<RecipeProblem>* problems) {
    std::vector<RecipeProblem> local;
    std::vector<RecipeProblem>& out = problems ? *problems : local;
    // Cleared first because ReadRecipe judges success by an empty list; entries left from an
    // earlier call would make a good recipe fail.
    out.clear();
    Recipe R;
    if (!ReadRecipe(recipe, defaultName, R, out)) return nullptr;
    return Render(R);
}

std::string DescribeProblems(const std::string& file, const std::vector<RecipeProblem>& problems) {
    std::string text;
    for (const RecipeProblem& p : problems) {
        if (!text.empty()) text += "\n";
        text += file + ": " + (p.path.empty() ? std::string("(top level)") : p.path) + ": " + p.message;
    }
    return text;
}

// Fails in two ways. A missing file gives null, with nothing logged here. A file that exists but
// cannot be used is logged and gives an empty clip carrying the load error, so a caller must check
// loadError() as well as null. `error` is set in both cases if it was passed.
std::shared_ptr<AudioClip> LoadSoundRecipe(const std::string& path, std::string* error) {
    const std::filesystem::path file = ContentPath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (error) *error = path + ": no such sound recipe";
        return nullptr;
    }
    const std::string name = StemOf(path);
    std::string problem;
    auto parsed = ParseJsonFile(file);
    if (!parsed) {
        problem = parsed.Error();
        const std::string absolute = file.string();
        // A parser message that starts with the absolute path is rewritten to start with the path
        // the caller used, matching the form DescribeProblems produces.
        if (problem.compare(0, absolute.size(), absolute) == 0) problem = path + problem.substr(absolute.size());
    } else {
        std::vector<RecipeProblem> problems;
        if (auto clip = SynthesizeSound(*parsed, name, &problems)) return clip;
        problem = DescribeProblems(path, problems);
    }
    Log::Error("AudioClip: sound recipe not usable, it stays silent:\n" + problem);
    if (error) *error = problem;
    auto silent = AudioClip::Silence(name, 0.0f);
    silent->SetLoadError(problem);
    return silent;
}

std::vector<std::string> ListSoundRecipes() {
    std::vector<std::string> out;
    std::error_code ec;
    const std::filesystem::path folder = ContentPath("content/sounds");
    // With the error code overload a missing folder gives an empty list instead of an exception.
    // Subfolders are not searched.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string f = e.path().filename().string();
        if (f.size() > 11 && f.compare(f.size() - 11, 11, ".sound.json") == 0) out.push_back("content/sounds/" + f);
    }
    // Directory order is unspecified, so sorting makes the list the same on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

// Returns the number of recipes that failed. A failure does not stop the rest from being rendered.
int RenderSounds(const std::vector<std::string>& recipePaths, const std::filesystem::path& outFolder) {
    std::error_code ec;
    std::filesystem::create_directories(outFolder, ec);
    int failed = 0;
    for (const std::string& path : recipePaths) {
        std::string error;
        auto clip = LoadSoundRecipe(path, &error);
        if (!clip || !clip->loadError().empty()) {
            ++failed;
            // Logged only for null, because LoadSoundRecipe has already logged the problems of an
            // unusable recipe.
            if (!clip) Log::Error("render: " + error);
            continue;
        }
        const std::filesystem::path wav = outFolder / (StemOf(path) + ".wav");
        if (!WriteWav(*clip, wav, &error)) {
            ++failed;
            Log::Error("render: " + error);
            continue;
        }
        Log::Info("render: " + wav.string() + " (" + Shown(clip->length()) + " s, peak " + Shown(clip->Peak()) + ")");
    }
    return failed;
}

}  // namespace nw
