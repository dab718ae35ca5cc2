/*
 * Builds pictures as RGBA bytes, four per pixel, from memory or from an encoded file. LoadFile
 * reads the whole file, checks the size in its header, decodes it and hands the pixels to
 * FromPixels, which validates them and assigns the id. Failures return null with a message naming
 * the picture.
 */
#include "engine/ui/Picture.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include "engine/io/Paths.h"
#include "stb_image.h"

namespace nw {

namespace {
// Atomic, so pictures made on different threads still get distinct ids.
std::atomic<uint64_t> gNextPictureId{1};
constexpr int kMaxSide = 8192;
}  // namespace

std::shared_ptr<Picture> Picture::FromPixels(int width, int height, std::vector<uint8_t> rgba, std::string name,
                                             std::string* error) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        if (error) *error = "Picture " + name + ": size " + std::to_string(width) + "x" + std::to_string(height) + " is not 1.." + std::to_string(kMaxSide);
        return nullptr;
    }
    // Checked after the size limits, so the product stays small enough for size_t. A 2 by 3
    // picture needs exactly 24 bytes.
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "Picture " + name + ": " + std::to_string(rgba.size()) + " bytes for " + std::to_string(width) + "x" + std::to_string(height) + " RGBA pixels";
        return nullptr;
    }
    auto p = std::make_shared<Picture>();
    p->width_ = width;
    p->height_ = height;
    p->pixels_ = std::move(rgba);
    p->name_ = std::move(name);
    // Taken only once the checks have passed, so a rejected picture uses up no id.
    p->id_ = gNextPictureId++;
    return p;
}

std::shared_ptr<Picture> Picture::LoadFile(const std::string& path, std::string& error) {
    const std::filesystem::path full = ContentPath(path);
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        error = "Picture " + path + ": cannot open " + full.string();
        return nullptr;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        error = "Picture " + path + ": the file is empty";
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // Reads just the header, so an oversized picture is refused before memory for its pixels is
    // allocated.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) {
        const char* why = stbi_failure_reason();
        error = "Picture " + path + ": not a picture this build reads (" + (why ? why : "unknown format") + ")";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        error = "Picture " + path + ": size " + std::to_string(w) + "x" + std::to_string(h) + " is not 1.." + std::to_string(kMaxSide);
        return nullptr;
    }
    // The final 4 asks for RGBA whatever the file holds; channels still reports the file's own
    // count.
    unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = "Picture " + path + ": cannot decode (" + (why ? why : "corrupt data") + ")";
        return nullptr;
    }
    // Copied out because the decoder's buffer has to be released with stbi_image_free, which a
    // vector would not do.
    std::vector<uint8_t> rgba(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return FromPixels(w, h, std::move(rgba), path, &error);
}

std::shared_ptr<Picture> Picture::White() {
    // Made on the first call and shared from then on, so every caller gets the same picture and
    // id.
    static const std::shared_ptr<Picture> white = FromPixels(1, 1, {255, 255, 255, 255}, "white");
    return white;
}

// Initialising this constant registers the loader at program start-up; its value is not read here.
[[maybe_unused]] static const bool kPictureLoader = RegisterAssetLoader<Picture>(
    "Picture", [](const std::string& path, std::string& error) { return Picture::LoadFile(path, error); });

}  // namespace nw
