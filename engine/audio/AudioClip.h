#pragma once
// A sound the game can play: PCM samples in memory. Every clip of the game is synthesised from
// a recipe in content/sounds/ (see SoundRecipe.h); a scene field AssetRef<AudioClip> written
// {"asset": "content/sounds/door_creak.sound.json"} loads it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/Assets.h"

namespace nw {

class AudioClip : public Asset {
public:
    static constexpr int kDefaultFrequency = 44100;

    // ---- making clips
    // Samples are interleaved when channels > 1; values are clamped to [-1, 1].
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> samples,
                                                  int frequency = kDefaultFrequency, int channels = 1);
    static std::shared_ptr<AudioClip> FromInt16(std::string name, const std::vector<int16_t>& samples,
                                                int frequency = kDefaultFrequency, int channels = 1);
    // A clip of `seconds` of silence.
    static std::shared_ptr<AudioClip> Silence(std::string name, float seconds, int frequency = kDefaultFrequency);

    // ---- what it is
    const std::string& name() const { return name_; }
    // Seconds: samples() / frequency().
    float length() const { return length_; }
    double lengthPrecise() const { return frequency_ > 0 ? static_cast<double>(samples()) / frequency_ : 0.0; }
    // Sample frames per channel.
    int samples() const { return channels_ > 0 ? static_cast<int>(data_.size()) / channels_ : 0; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }

    // ---- its samples
    const std::vector<float>& data() const { return data_; }
    // Copies out from sample frame `offsetSamples`; false when the range is outside the clip.
    bool GetData(std::span<float> out, int offsetSamples) const;
    std::vector<int16_t> ToInt16() const;
    float Peak() const;
    float Rms() const;

    // Set on the silent stand-in a broken recipe leaves behind: what was wrong with it.
    const std::string& loadError() const { return loadError_; }
    void SetLoadError(std::string e) { loadError_ = std::move(e); }

private:
    std::string name_;
    std::vector<float> data_;
    int frequency_ = kDefaultFrequency;
    int channels_ = 1;
    float length_ = 0;
    std::string loadError_;
};

// 16-bit PCM WAV, for listening to a clip while authoring its recipe.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& file, std::string* error = nullptr);
// Reads back a 16-bit PCM WAV (tests, comparing renders); null with a reason when it is not one.
std::shared_ptr<AudioClip> ReadWav(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace nw
