#pragma once
// The game's window and its OpenGL 3.3 core context (SDL2 inside). Offscreen mode draws into a
// surface with no display at all (SDL's offscreen driver over EGL), for CI screenshots.
//
// PollEvents handles what the window itself is about: close (the engine is asked to quit),
// resize (the interface's screen size follows), focus loss and minimise (the application
// pauses, and resumes when the window is back), F11 and Alt+Enter (fullscreen), F12 (a
// screenshot is asked for). Every event is also handed to the listener (the input module).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nw {

struct WindowOptions {
    std::string title = "Nightward";
    int width = 1280, height = 720;
    bool offscreen = false;
    bool fullscreen = false;
    bool vsync = true;  // ignored offscreen, where nothing waits for a display
    bool resizable = true;
};

struct WindowError {
    bool noDisplay = false;  // no display to open a window on: offscreen mode still works
    std::string message;
};

// How the window sits on the display: a framed window, exclusive fullscreen at a chosen
// display mode, or a borderless window covering the desktop.
enum class WindowMode { Windowed = 0, Fullscreen = 1, Borderless = 2 };

struct Resolution {
    int width = 0, height = 0;
    bool operator==(const Resolution& o) const { return width == o.width && height == o.height; }
};

class Window {
public:
    // Null, and why, when no window or no GL 3.3 context can be had.
    static std::unique_ptr<Window> Open(const WindowOptions& options, WindowError* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- events
    void SetEventListener(std::function<void(const void* sdlEvent)> listener) { listener_ = std::move(listener); }
    void PollEvents();
    bool closeRequested() const { return closeRequested_; }
    // True once after F12 was pressed.
    bool TakeScreenshotRequest();

    // ---- size and mode
    int width() const { return width_; }    // drawable pixels
    int height() const { return height_; }
    bool offscreen() const { return options_.offscreen; }
    bool fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    bool vsync() const { return vsync_; }
    void SetVsync(bool on);
    // Windowed, exclusive fullscreen or borderless; false (and a warning) when the display
    // refuses, leaving the mode as it was. Offscreen windows stay as they are.
    bool SetWindowMode(WindowMode mode);
    WindowMode windowMode() const { return mode_; }
    // The display's modes, largest first, without repeats (offscreen: the offscreen size).
    std::vector<Resolution> AvailableResolutions() const;
    // The window's size (windowed) or the display mode (exclusive fullscreen). A size the
    // display does not list is refused: false, and nothing changes.
    bool SetResolution(Resolution r);
    bool focused() const { return focused_; }
    bool minimized() const { return minimized_; }
    // Video driver in use ("x11", "wayland", "offscreen", ...) and the GL renderer string.
    const std::string& driver() const { return driver_; }
    const std::string& glRenderer() const { return glRenderer_; }

    // ---- the pointer: locked (hidden, relative motion) while the game asks for it
    void SetPointerLocked(bool locked);
    bool pointerLocked() const { return pointerLocked_; }
    void SetCursorVisible(bool visible);

    // ---- drawing
    void MakeCurrent();
    void Present();

private:
    Window() = default;
    void RefreshSize();
    void UpdatePause();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    WindowOptions options_;
    std::function<void(const void*)> listener_;
    std::string driver_, glRenderer_;
    int width_ = 0, height_ = 0;
    bool fullscreen_ = false, vsync_ = false;
    WindowMode mode_ = WindowMode::Windowed;
    bool focused_ = true, minimized_ = false, away_ = false, pausedByWindow_ = false;
    bool closeRequested_ = false, screenshotRequested_ = false;
    bool pointerLocked_ = false, cursorVisible_ = true;
    bool gamepads_ = false;
};

}  // namespace nw
