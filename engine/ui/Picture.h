#pragma once
// A picture for the interface: RGBA pixels, 8 bits per channel, first row at the top. Loaded
// from PNG (or JPEG, BMP, TGA) under content/, or made in code.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Assets.h"

namespace nw {

class Picture : public Asset {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Unique per picture made in this process, for the renderer's texture cache.
    uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }

    // `rgba` must hold width * height * 4 bytes; null (and the error) otherwise.
    static std::shared_ptr<Picture> FromPixels(int width, int height, std::vector<uint8_t> rgba, std::string name,
                                               std::string* error = nullptr);
    // A path relative to the content root; the error names the path and what was wrong.
    static std::shared_ptr<Picture> LoadFile(const std::string& path, std::string& error);
    // One white pixel, what an image with no picture draws with.
    static std::shared_ptr<Picture> White();

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t id_ = 0;
    std::string name_;
};

}  // namespace nw
