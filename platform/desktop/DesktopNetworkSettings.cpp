// The desktop's network-settings screen: the first of the usual Linux network editors that is
// installed, started directly (no shell), only while a window is open on a desktop session.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/time/Engine.h"
#include "src/core/platform/Platform.h"

// Starts an external settings program as a child process and reports whether one could be started.
// The class is registered as the default service during static initialisation, and its one call
// first checks for a window and a display session, then tries a list of commands in order until
// one spawns. A background thread waits for the child, so the caller gets its answer at once. True
// therefore means that a program was started, not that the user saw or changed anything.
extern char** environ;

namespace nw {

namespace {

class DesktopNetworkSettings final : public NetworkSettingsService {
public:
    bool OpenWifiSettings() override {
        Probe::Record("networkSettings", "wifi");
        Engine* e = Engine::CurrentOrNull();
        const bool window = e && !e->options().headless;
        const bool session = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        if (!window || !session) {
            Log::Info("Network settings: no window on a desktop session to show them in; not opened");
            return false;
        }
        const std::vector<std::vector<std::string>> editors = {
            {"gnome-control-center", "wifi"}, {"nm-connection-editor"}, {"systemsettings", "kcm_networkmanagement"}};
        for (const auto& cmd : editors) {
            std::vector<std::string> args = cmd;
            std::vector<char*> argv;
            // These pointers lead into the strings of args, so args must stay alive and unchanged
            // until the spawn; the null entry marks the end of the list.
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t files;
            posix_spawn_file_actions_init(&files);
            posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            const int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&files);
            // The error comes back as the result, for example ENOENT for a program not on PATH,
            // and the next editor gets its turn.
            if (rc != 0) continue;
            // An exited child stays a zombie until someone waits for it; waitpid blocks as long as
            // the editor runs, hence a thread of its own.
            std::thread([pid] {
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return true;
        }
        Log::Warning("Network settings: no network editor found (gnome-control-center, nm-connection-editor, systemsettings)");
        return false;
    }
};

[[maybe_unused]] const bool kRegistered =
    Platform::RegisterDefault<NetworkSettingsService>([] { return std::make_unique<DesktopNetworkSettings>(); });

}  // namespace
}  // namespace nw
