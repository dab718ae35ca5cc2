#pragma once
// The renderer's place in the frame loop. Without a window (headless runs) it does nothing and
// every render component keeps its state as usual. With one, it pumps the window's events at
// the start of the frame (before the input module reads them) and draws the main camera's
// view with the interface on top at the end, then presents.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/time/Engine.h"

namespace nw {

class RenderSystem : public EngineSystem {
public:
    RenderSystem();
    ~RenderSystem() override;

    // Opens the window (or the offscreen surface) and the renderer; false and why otherwise.
    bool OpenWindow(const WindowOptions& options, WindowError* error = nullptr);
    void CloseWindow();
    Window* window() const { return window_.get(); }
    Renderer* renderer() const { return renderer_.get(); }
    bool drawing() const { return renderer_ != nullptr; }

    // The next drawn frame is written there as a PNG before it is presented. F12 asks for one
    // into the data folder's screenshots/ folder.
    void RequestScreenshot(std::filesystem::path path);
    bool screenshotPending() const { return !screenshotPath_.empty(); }
    // The file of the last screenshot written and the error of the last one that failed.
    const std::filesystem::path& lastScreenshot() const { return lastScreenshot_; }
    const std::string& lastScreenshotError() const { return lastScreenshotError_; }

    // Keeps a copy of every drawn frame's pixels (RGBA, rows top first) for tests and tools.
    void SetKeepFrames(bool keep) { keepFrames_ = keep; }
    const std::vector<uint8_t>& lastFrame() const { return lastFrame_; }

    // When false, frames are drawn but not presented (benchmarks measure the drawing alone).
    void SetPresent(bool present) { present_ = present; }

    void BeginFrame() override;
    void Render() override;

private:
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::filesystem::path screenshotPath_, lastScreenshot_;
    std::string lastScreenshotError_;
    std::vector<uint8_t> lastFrame_;
    bool keepFrames_ = false;
    bool present_ = true;
};

}  // namespace nw
