/*
 * Runs the window and the GL renderer through one frame: events first, then effect timing,
 * interface layout, drawing, optional read-back and present. The renderer is created after the
 * window and destroyed before it, since its GL calls need that window's context. A screenshot
 * request only stores a path, which a later drawn frame consumes between drawing and presenting.
 */
#include "engine/render/RenderSystem.h"

#include "engine/base/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/PostEffects.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/UISystem.h"

namespace nw {

RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() { CloseWindow(); }

bool RenderSystem::OpenWindow(const WindowOptions& options, WindowError* error) {
    CloseWindow();
    window_ = Window::Open(options, error);
    if (!window_) return false;
    std::string why;
    renderer_ = Renderer::Create(&why);
    if (!renderer_) {
        // A window without a renderer is not kept, so after a failure both pointers are null and
        // Render returns early.
        window_.reset();
        if (error) *error = {false, "the renderer cannot start on " + std::string("this GL driver: ") + why};
        return false;
    }
    return true;
}

void RenderSystem::CloseWindow() {
    if (window_) window_->MakeCurrent();
    renderer_.reset();  // its GL objects go while the context still exists
    window_.reset();
}

void RenderSystem::RequestScreenshot(std::filesystem::path path) { screenshotPath_ = std::move(path); }

void RenderSystem::BeginFrame() {
    if (!window_) return;
    window_->PollEvents();
    if (window_->TakeScreenshotRequest()) RequestScreenshot(NextScreenshotPath());
}

void RenderSystem::Render() {
    PostEffects::Advance(engine().clock().unscaledDeltaTime());
    if (!window_ || !renderer_) return;
    const int w = window_->width(), h = window_->height();
    // A minimised or zero-sized window draws nothing, and a pending screenshot path waits for the
    // next frame that is drawn.
    if (w <= 0 || h <= 0 || window_->minimized()) return;
    window_->MakeCurrent();
    Camera* camera = Camera::main();
    if (camera) {
        const Ref<Camera> view(camera);
        UIProjection::SetWorldToScreen([view](const Vector3& world, Vector2& screen) {
            if (!view) return false;
            const Vector3 p = view->WorldToScreenPoint(world);
            if (p.z <= view->nearClipPlane) return false;
            screen = {p.x, p.y};
            return true;
        });
    } else {
        UIProjection::SetWorldToScreen(nullptr);
    }
    const UIDrawList& ui = UISystem::Current().BuildDrawList();
    // The callback is removed once the list is built, so the captured camera is not asked for
    // positions outside this call.
    UIProjection::SetWorldToScreen(nullptr);
    renderer_->Draw(Camera::main(), &ui, w, h, engine().clock().frameCount());
    if (keepFrames_ || !screenshotPath_.empty()) {
        // Read before Present, because a swap leaves the back buffer undefined. A failed read
        // empties lastFrame_, which the screenshot branch below reports as an error.
        if (!renderer_->ReadPixels(w, h, lastFrame_)) lastFrame_.clear();
    }
    if (!screenshotPath_.empty()) {
        const std::filesystem::path path = std::move(screenshotPath_);
        screenshotPath_.clear();
        std::string error;
        if (!lastFrame_.empty() && WritePng(path, w, h, lastFrame_, &error)) {
            lastScreenshot_ = path;
            lastScreenshotError_.clear();
            Log::Info("Screenshot written to " + path.string());
        } else {
            lastScreenshotError_ = error.empty() ? "cannot read the frame back for " + path.string() : error;
            Log::Error(lastScreenshotError_);
        }
    }
    if (present_) window_->Present();
}

NW_REGISTER_SYSTEM(RenderSystem, -2000);

}  // namespace nw
