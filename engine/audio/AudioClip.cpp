/*
 * Builds audio clips from float or 16-bit samples, measures them, and writes and reads them as
 * 16-bit PCM WAV files. Samples are interleaved by channel and held as floats from -1 to 1.
 * FromInt16 and Silence both end in FromSamples, which enforces the range, whole frames and a
 * positive rate and channel count, so the other methods can rely on them. ReadWav goes through
 * FromInt16, while WriteWav takes its data from ToInt16.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace nw {

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples, int frequency,
                                                  int channels) {
    auto c = std::make_shared<AudioClip>();
    c->name_ = std::move(name);
    c->frequency_ = frequency > 0 ? frequency : kDefaultFrequency;
    c->channels_ = channels > 0 ? channels : 1;
    // Drops an incomplete last frame: 7 samples in stereo become 6. The channel count is already
    // at least 1 here, so the remainder is defined.
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(c->channels_));
    // NaN would pass through clamp unchanged, so non-finite samples are replaced first. Infinity
    // therefore becomes silence, not full volume.
    for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    c->data_ = std::move(samples);
    c->length_ = static_cast<float>(c->lengthPrecise());
    return c;
}

std::shared_ptr<AudioClip> AudioClip::FromInt16(std::string name, const std::vector<int16_t>& samples, int frequency,
                                                int channels) {
    std::vector<float> f(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) f[i] = static_cast<float>(samples[i]) / 32768.0f;
    return FromSamples(std::move(name), std::move(f), frequency, channels);
}

std::shared_ptr<AudioClip> AudioClip::Silence(std::string name, float seconds, int frequency) {
    // Written as a negated test so that NaN also ends up as 0, which a plain seconds <= 0 would
    // let through.
    if (!(seconds > 0)) seconds = 0;
    const int f = frequency > 0 ? frequency : kDefaultFrequency;
    return FromSamples(std::move(name), std::vector<float>(static_cast<size_t>(std::llround(seconds * f)), 0.0f), f, 1);
}

// The offset counts frames, not single values: offset 10 in a stereo clip starts at data_[20]. The
// copy is all or nothing; with 100 stored values, 80 fit from there, while 81 return false and
// leave out untouched.
bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
    if (offsetSamples < 0) return false;
    const size_t begin = static_cast<size_t>(offsetSamples) * static_cast<size_t>(channels_);
    if (begin + out.size() > data_.size()) return false;
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(begin), out.size(), out.begin());
    return true;
}

std::vector<int16_t> AudioClip::ToInt16() const {
    std::vector<int16_t> out(data_.size());
    for (size_t i = 0; i < data_.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(data_[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

float AudioClip::Peak() const {
    float p = 0;
    for (float s : data_) p = std::max(p, std::fabs(s));
    return p;
}

float AudioClip::Rms() const {
    // Avoids dividing zero by zero for an empty clip.
    if (data_.empty()) return 0;
    // Summed in double, because a float total would lose small squares in a long clip.
    double sum = 0;
    for (float s : data_) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(data_.size())));
}

// ---- WAV files

namespace {
void Put16(std::string& b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// The top byte is widened before the shift, as a value of 128 or more shifted by 24 would not fit
// a signed int.
uint32_t Get32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

bool WriteWav(const AudioClip& clip, const std::filesystem::path& file, std::string* error) {
    const std::vector<int16_t> pcm = clip.ToInt16();
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    const uint16_t channels = static_cast<uint16_t>(clip.channels());
    const uint32_t rate = static_cast<uint32_t>(clip.frequency());
    std::string b;
    b.reserve(44 + dataBytes);
    b += "RIFF";
    // The RIFF size leaves out its own 8-byte chunk header, hence 36 and not the full 44 header
    // bytes.
    Put32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, channels);
    Put32(b, rate);
    // Bytes per second, then bytes per frame: stereo at 44100 Hz gives 176400 and 4.
    Put32(b, rate * channels * 2);
    Put16(b, static_cast<uint16_t>(channels * 2));
    Put16(b, 16);
    b += "data";
    Put32(b, dataBytes);
    for (int16_t s : pcm) Put16(b, static_cast<uint16_t>(s));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = file.string() + ": cannot be opened for writing";
        return false;
    }
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    if (!out) {
        if (error) *error = file.string() + ": write failed";
        return false;
    }
    return true;
}

// Walks the chunks in file order and returns at the first data chunk. Chunks of other kinds are
// skipped, and each failure returns null with the reason in error, if given.
std::shared_ptr<AudioClip> ReadWav(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
        if (error) *error = file.string() + ": " + why;
        return nullptr;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be opened");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    size_t at = 12;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = Get32(p + at + 4);
        const size_t body = at + 8;
        // Checked before the body is touched, so the reads below stay inside the buffer.
        if (body + size > bytes.size()) return fail("a chunk runs past the end of the file");
        if (std::memcmp(p + at, "fmt ", 4) == 0) {
            if (size < 16) return fail("fmt chunk too short");
            if (Get16(p + body) != 1) return fail("only PCM is read");
            channels = Get16(p + body + 2);
            rate = Get32(p + body + 4);
            bits = Get16(p + body + 14);
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            // bits and channels stay 0 until a fmt chunk is read, so data placed before it is
            // refused too.
            if (bits != 16 || channels == 0) return fail("only 16-bit PCM after a fmt chunk is read");
            std::vector<int16_t> pcm(size / 2);
            for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(Get16(p + body + 2 * i));
            return AudioClip::FromInt16(file.stem().string(), pcm, static_cast<int>(rate), channels);
        }
        // Chunks are padded to an even length: a body of 5 bytes takes up 6.
        at = body + size + (size & 1);
    }
    return fail("no data chunk");
}

}  // namespace nw
