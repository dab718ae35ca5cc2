/*
 * Hands a web address to an external opener program and returns without waiting for it. OpenURL
 * rejects a bad address, records a good one, checks for a desktop window unless always_ is set,
 * then spawns the program and leaves a detached thread to collect its exit.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/time/Engine.h"
#include "platform/desktop/DesktopServices.h"

extern char** environ;

namespace nw {

DesktopBrowser::DesktopBrowser(std::string program, bool always) : program_(std::move(program)), always_(always) {}

bool DesktopBrowser::OpenURL(const std::string& url) {
    std::string why;
    if (!IsWebAddress(url, &why)) {
        Log::Warning("Browser: not opening \"" + url + "\": " + why);
        return false;
    }
    // Recorded before the window check, so a headless run that opens nothing still shows the
    // request.
    Probe::Record("openAddress", url);
    if (!always_) {
        Engine* e = Engine::CurrentOrNull();
        const bool window = e && !e->options().headless;
        const bool session = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        if (!window || !session) {
            Log::Info("Browser: no window on a desktop session to show " + url + " in; not opened");
            return false;
        }
    }

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The opener must not read the game's terminal or write over it.
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // argv takes mutable char pointers, hence the copies. No shell is involved, so an & in the
    // address stays part of one argument.
    std::string arg0 = program_, arg1 = url;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    // Searches PATH for a bare program name. Failure comes back as the return value, not in errno.
    const int rc = posix_spawnp(&pid, program_.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        Log::Warning("Browser: cannot start " + program_ + " for " + url + ": " + std::strerror(rc));
        return false;
    }
    // Reap it whenever it ends, so no zombie is left behind; the game does not wait for it.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means the opener started, not that a page appeared; its exit status is discarded.
    return true;
}

}  // namespace nw
