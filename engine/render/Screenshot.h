#pragma once
// PNG files of rendered frames.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nw {

// Writes RGBA pixels (rows top first) as a PNG, creating the folder; false and the reason when
// the file cannot be written.
bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error = nullptr);

// A fresh file name for an F12 screenshot in the data folder's screenshots/ folder.
std::filesystem::path NextScreenshotPath();

}  // namespace nw
