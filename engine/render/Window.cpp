/*
 * Opens an SDL window, visible or offscreen, with an OpenGL 3.3 core context, and keeps the engine
 * in step with it. Open does all the setup and returns either a finished window or null with a
 * reason. After that PollEvents drives the state: it drains SDL's queue, updates the size, focus
 * and request flags, pauses or resumes the engine, and hands events on to the listener. The
 * setters talk to SDL first where SDL can refuse, so the stored mode and vsync flags tell what is
 * in effect. Offscreen windows skip most of these SDL calls.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/base/Log.h"
#include "engine/time/Engine.h"
#include "engine/ui/Screen.h"

// Sanitizer builds: SDL's desktop-session code leaves a buffer inside libdbus behind on every
// run (a bare SDL_Init(SDL_INIT_VIDEO) / SDL_Quit on X11 shows it), which is not ours to free.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace nw {

// Both handles are owned here and released by ~Window, the context before its window.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

namespace {
// A variable that is set but empty counts as not set.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Keeps the libraries a window brings in (the GL driver stack, D-Bus for the desktop session)
// loaded once they are in. Closing the last window would otherwise unload them: the next window
// pays for loading the driver (and its LLVM) again, and what they still hold from their own
// globals shows up as leaked memory.
void KeepWindowLibrariesLoaded() {
    // Once per process is enough, since libraries marked here stay for the life of the process.
    // The call has to come after a context exists, because the driver is loaded by then.
    static bool done = false;
    if (done) return;
    done = true;
    std::vector<std::string> names;
    // The walk only collects names; the dlopen calls wait until it is over, so the loader's list
    // is not touched while it is being read.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            for (std::string_view part : {"/dri/", "libEGL", "libGLX", "libGL.so", "libgbm", "libglapi", "libLLVM", "libgallium", "libdbus"})
                if (name.find(part) != std::string_view::npos) {
                    static_cast<std::vector<std::string>*>(out)->emplace_back(name);
                    break;
                }
            // Zero means carry on; any other value would end the walk at this library.
            return 0;
        },
        &names);
    // RTLD_NOLOAD yields a handle only for a library that is already in, and RTLD_NODELETE marks
    // it to stay, a mark that outlives the dlclose.
    for (const std::string& n : names)
        if (void* h = dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);  // drops our extra reference only
}
}  // namespace

// Every failing exit first undoes what was set up before it, in reverse order, so a null result
// leaves no window, context or video subsystem reference behind. The noDisplay flag separates a
// missing or unreachable display from other failures.
std::unique_ptr<Window> Window::Open(const WindowOptions& requested, WindowError* error) {
    WindowOptions options = requested;
    auto fail = [&](bool noDisplay, std::string message) -> std::unique_ptr<Window> {
        if (error) *error = {noDisplay, std::move(message)};
        return nullptr;
    };
    // SDL_VIDEODRIVER=offscreen in the environment means the same as asking for offscreen.
    if (const char* env = std::getenv("SDL_VIDEODRIVER"); env && std::strcmp(env, "offscreen") == 0) options.offscreen = true;
    // The hint outlives a window, so a visible window opened after an offscreen one must reset it
    // or it would start offscreen too.
    if (options.offscreen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    const bool displayNamed = EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // The text is copied at once, as later SDL calls can replace it. The other failing exits
        // copy it before their cleanup for the same reason.
        const std::string why = SDL_GetError();
        if (!options.offscreen && !displayNamed)
            return fail(true, "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): " + why);
        return fail(false, std::string("cannot start video") + (options.offscreen ? " in offscreen mode" : "") + ": " + why);
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // Video can start successfully on a driver that shows nothing. For a window meant to be seen
    // that counts as having no display, and the message depends on whether one was named.
    if (!options.offscreen && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(true, displayNamed ? "the display named by DISPLAY / WAYLAND_DISPLAY cannot be reached"
                                       : "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }

    // The attributes must be set before the window is created, since its pixel format is chosen
    // from them. The reset drops values left by an earlier window.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.offscreen) {
        flags |= SDL_WINDOW_HIDDEN;
    } else {
        if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // Each side falls back on its own: 0x600 opens as 1280x600.
    const int w = options.width > 0 ? options.width : 1280, h = options.height > 0 ? options.height : 720;
    SDL_Window* sdlWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!sdlWindow) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(false, "cannot open a " + std::to_string(w) + "x" + std::to_string(h) + " window: " + why);
    }
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(sdlWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(false, "cannot create an OpenGL 3.3 core context: " + why);
    }
    SDL_GL_MakeCurrent(sdlWindow, context);
    KeepWindowLibrariesLoaded();
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 4.1 becomes 41 and passes, 3.2 becomes 32 and is refused.
    if (major * 10 + minor < 33) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(sdlWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(false, "OpenGL 3.3 is needed, the driver gives " + std::to_string(major) + "." + std::to_string(minor));
    }

    // Gamepads send their events through the window's queue (the input module opens them as
    // they appear; rumble uses them too). Offscreen runs leave them out: CI has none to read.
    bool pads = false;
    if (!options.offscreen) {
        // Missing gamepad support is not fatal. The result is kept in gamepads_ so that the
        // destructor only quits a subsystem that was started.
        pads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!pads) Log::Warning(std::string("Window: no gamepad support: ") + SDL_GetError());
    }

    // Nothing below can fail, so from here the new object takes over the window and the context.
    std::unique_ptr<Window> win(new Window());
    win->gamepads_ = pads;
    win->impl_ = std::make_unique<Impl>();
    win->impl_->window = sdlWindow;
    win->impl_->context = context;
    win->options_ = options;
    win->driver_ = driver;
    const GLubyte* renderer = glGetString(GL_RENDERER);
    win->glRenderer_ = renderer ? reinterpret_cast<const char*>(renderer) : "";
    win->fullscreen_ = options.fullscreen && !options.offscreen;
    win->mode_ = win->fullscreen_ ? WindowMode::Borderless : WindowMode::Windowed;
    // SetVsync reads options_ and needs the context current; RefreshSize needs impl_->window. Both
    // therefore come after the fields are filled in.
    win->SetVsync(options.vsync);
    win->RefreshSize();
    return win;
}

// The context is unbound and deleted while its window still exists, and the subsystems go last.
// SDL counts subsystem starts, so another open window keeps video running.
Window::~Window() {
    if (!impl_) return;
    if (pointerLocked_) SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_GL_MakeCurrent(impl_->window, nullptr);
    SDL_GL_DeleteContext(impl_->context);
    SDL_DestroyWindow(impl_->window);
    if (gamepads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // With nothing else of SDL in use, let it close what it opened for the desktop session
    // (its D-Bus connection) too.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    Screen::ClearSize();
}

// Asks for the drawable size in pixels, which is what GL renders to, and falls back on the window
// size when that is empty. The members and Screen are updated together.
void Window::RefreshSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(impl_->window, &w, &h);
    if (w <= 0 || h <= 0) {  // minimised on some drivers: keep the last size
        return;
    }
    width_ = w;
    height_ = h;
    Screen::SetSize(w, h);
}

// Acts only when the window goes away or comes back, so it can be called after any window event.
// Losing focus and then being minimised pauses once; being restored without focus changes nothing,
// and the engine resumes when focus returns. pausedByWindow_ remembers whether the pause was made
// here.
void Window::UpdatePause() {
    const bool away = !focused_ || minimized_;
    Engine* engine = Engine::CurrentOrNull();
    if (away && !away_) {
        away_ = true;
        // A pause someone else made (a menu, the scenario runner) is theirs to lift.
        pausedByWindow_ = engine && !engine->applicationPaused();
        if (pausedByWindow_) engine->SetApplicationPaused(true);
    } else if (!away && away_) {
        away_ = false;
        if (pausedByWindow_ && engine) engine->SetApplicationPaused(false);
        pausedByWindow_ = false;
    }
    // A locked pointer is let go while the window is away and taken again when it is back.
    if (pointerLocked_ && !options_.offscreen) SDL_SetRelativeMouseMode(away ? SDL_FALSE : SDL_TRUE);
}

// Window state is updated before the listener sees the event, so a listener that asks for the size
// after a resize gets the new one.
void Window::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        bool forward = true;
        switch (e.type) {
            case SDL_QUIT:
                closeRequested_ = true;
                if (Engine* engine = Engine::CurrentOrNull()) engine->RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: RefreshSize(); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
                    case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                    // These clear only the minimised flag. The window still counts as away until
                    // focus has been gained too.
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        minimized_ = false;
                        RefreshSize();
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        closeRequested_ = true;
                        if (Engine* engine = Engine::CurrentOrNull()) engine->RequestQuit();
                        break;
                    default: break;
                }
                UpdatePause();
                break;
            case SDL_KEYDOWN:
                // Leaves the switch, not the loop: a held F11 toggles once, while its repeats
                // still reach the listener.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11) {
                    ToggleFullscreen();
                } else if (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                    ToggleFullscreen();
                    forward = false;  // Alt+Enter is the window's, not the game's Enter
                } else if (e.key.keysym.sym == SDLK_F12) {
                    screenshotRequested_ = true;
                }
                break;
            default: break;
        }
        // The event lives on this stack frame, so the pointer is good only during the call.
        if (forward && listener_) listener_(&e);
    }
}

// Reading clears the request, so several F12 presses between two calls give one screenshot.
bool Window::TakeScreenshotRequest() {
    const bool r = screenshotRequested_;
    screenshotRequested_ = false;
    return r;
}

// Does nothing when already in either kind of fullscreen and asked for it again. The flags change
// only after SDL has agreed, so a failed switch leaves them describing the old mode.
void Window::SetFullscreen(bool on) {
    if (options_.offscreen || on == fullscreen_) return;
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Window: cannot switch fullscreen: ") + SDL_GetError());
        return;
    }
    fullscreen_ = on;
    mode_ = on ? WindowMode::Borderless : WindowMode::Windowed;
    RefreshSize();
}

bool Window::SetWindowMode(WindowMode mode) {
    // An offscreen window cannot change mode, so only the one it already has counts as success.
    if (options_.offscreen) return mode == mode_;
    Uint32 flag = 0;
    if (mode == WindowMode::Fullscreen) flag = SDL_WINDOW_FULLSCREEN;
    if (mode == WindowMode::Borderless) flag = SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(impl_->window, flag) != 0) {
        Log::Warning(std::string("Window: cannot switch the window mode: ") + SDL_GetError());
        return false;
    }
    mode_ = mode;
    // Exclusive and borderless both count as fullscreen, so SetFullscreen(false) leaves either
    // one.
    fullscreen_ = mode != WindowMode::Windowed;
    RefreshSize();
    return true;
}

// Never returns an empty list: offscreen, or when the display reports no modes, it holds just the
// current size.
std::vector<Resolution> Window::AvailableResolutions() const {
    std::vector<Resolution> out;
    if (options_.offscreen) {
        out.push_back({width_, height_});
        return out;
    }
    const int display = std::max(0, SDL_GetWindowDisplayIndex(impl_->window));
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        const Resolution r{m.w, m.h};
        // A display lists the same size once per refresh rate or pixel format; only the first is
        // kept, so 1920x1080 at 60 and 144 Hz gives one entry.
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    if (out.empty()) out.push_back({width_, height_});
    return out;
}

// Accepts only sizes from AvailableResolutions. Offscreen that is the current size alone, so
// success there changes nothing.
bool Window::SetResolution(Resolution r) {
    const std::vector<Resolution> modes = AvailableResolutions();
    if (std::find(modes.begin(), modes.end(), r) == modes.end()) {
        Log::Warning("Window: the display offers no " + std::to_string(r.width) + "x" + std::to_string(r.height) + " mode");
        return false;
    }
    if (options_.offscreen) return true;
    if (mode_ == WindowMode::Fullscreen) {
        // Format and refresh rate stay zero, which leaves SDL to pick them.
        SDL_DisplayMode want{};
        want.w = r.width;
        want.h = r.height;
        SDL_DisplayMode closest{};
        const int display = std::max(0, SDL_GetWindowDisplayIndex(impl_->window));
        if (!SDL_GetClosestDisplayMode(display, &want, &closest) || SDL_SetWindowDisplayMode(impl_->window, &closest) != 0) {
            Log::Warning(std::string("Window: cannot set the display mode: ") + SDL_GetError());
            return false;
        }
    } else {
        SDL_SetWindowSize(impl_->window, r.width, r.height);
    }
    RefreshSize();
    return true;
}

void Window::SetVsync(bool on) {
    if (options_.offscreen) on = false;
    // Adaptive sync first (late frames tear instead of stalling), then plain vsync.
    if (on && SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) on = false;
    if (!on) SDL_GL_SetSwapInterval(0);
    vsync_ = on;
}

// The wish is stored even if it cannot take effect yet. While the window is unfocused or minimised
// the mouse stays free, and UpdatePause applies the lock on return.
void Window::SetPointerLocked(bool locked) {
    if (locked == pointerLocked_) return;
    pointerLocked_ = locked;
    if (options_.offscreen) return;
    SDL_SetRelativeMouseMode(locked && focused_ && !minimized_ ? SDL_TRUE : SDL_FALSE);
}

void Window::SetCursorVisible(bool visible) {
    if (visible == cursorVisible_) return;
    cursorVisible_ = visible;
    if (!options_.offscreen) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(impl_->window, impl_->context); }

void Window::Present() {
    SDL_GL_SwapWindow(impl_->window);
    // An offscreen surface has nothing to swap to, so nothing would make the driver finish the
    // frame: wait for it here, so a frame offscreen costs what it costs on screen.
    if (options_.offscreen) glFinish();
}

}  // namespace nw
