/*
 * Turns a block of RGBA pixels into a PNG on disk and picks an unused, time-stamped name for one.
 * The two functions share no state: a path from NextScreenshotPath can go straight to WritePng,
 * which creates the folder itself, so the naming step touches nothing on disk.
 */
#include "engine/render/Screenshot.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "engine/io/Paths.h"
#include "stb_image_write.h"

namespace nw {

bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot write screenshot " + path.string() + ": " + why;
        return false;
    };
    // Four bytes per pixel, so a 2x2 image must hold exactly 16. The PNG writer trusts the sizes
    // it is given and would read past a shorter buffer. Widening before multiplying keeps large
    // sizes from overflowing int.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return fail("the image is " + std::to_string(width) + "x" + std::to_string(height) + " but holds " +
                    std::to_string(rgba.size()) + " bytes");
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return fail("cannot create the folder: " + ec.message());
    }
    // Written next to the target and renamed over it, so a reader never sees half a file.
    const std::filesystem::path temp = path.string() + ".part";
    if (!stbi_write_png(temp.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        std::filesystem::remove(temp, ec);
        return fail("the file could not be created or filled");
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail(ec.message());
    }
    return true;
}

std::filesystem::path NextScreenshotPath() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::filesystem::path dir = DataFolder() / "screenshots";
    std::filesystem::path p = dir / (std::string("nightward-") + stamp + ".png");
    // A second shot within the same second gets "-2", the next "-3", and so on.
    for (int i = 2; std::filesystem::exists(p) && i < 1000; ++i)
        p = dir / (std::string("nightward-") + stamp + "-" + std::to_string(i) + ".png");
    return p;
}

}  // namespace nw
