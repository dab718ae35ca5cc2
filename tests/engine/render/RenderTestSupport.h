#pragma once
// Shared by the render tests: scratch folders, an engine drawing offscreen at a small size, and
// pixel reads of the frame it drew.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/RenderSystem.h"
#include "engine/time/Engine.h"

namespace nw::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nw-render-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    int luma() const { return (r * 3 + g * 6 + b) / 10; }
};

// An engine with an offscreen window; frames drawn are kept for reading back.
class OffscreenEngine {
public:
    explicit OffscreenEngine(int width = 160, int height = 120, bool postEffects = false) {
        EngineOptions o;
        o.headless = false;
        o.width = width;
        o.height = height;
        engine = std::make_unique<Engine>(o);
        render = engine->GetSystem<RenderSystem>();
        WindowOptions w;
        w.offscreen = true;
        w.width = width;
        w.height = height;
        WindowError error;
        ok = render && render->OpenWindow(w, &error);
        why = error.message;
        if (ok) {
            render->SetKeepFrames(true);
            render->renderer()->SetPostEffects(postEffects);
        }
    }
    int width() const { return render->window()->width(); }
    int height() const { return render->window()->height(); }
    // x from the left, y from the top, as in a picture.
    Rgb At(int x, int y) const {
        const auto& f = render->lastFrame();
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)) * 4;
        if (i + 2 >= f.size()) return {};
        return {f[i], f[i + 1], f[i + 2]};
    }
    double MeanLuma(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) sum += At(x, y).luma();
        return n ? sum / n : 0;
    }

    std::unique_ptr<Engine> engine;
    RenderSystem* render = nullptr;
    bool ok = false;
    std::string why;
};

#define NW_REQUIRE_OFFSCREEN(e) \
    ASSERT_TRUE((e).ok) << "offscreen GL is needed for this test: " << (e).why

}  // namespace nw::test
