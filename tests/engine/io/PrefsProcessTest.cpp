// Durability across processes: a child process writes through its own store, and the parent
// checks what reached the file after the child exited or was killed.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "engine/io/Prefs.h"

namespace nw {
namespace {

using test::ScopedLog;
using test::TempDir;

// --- The child side ---

// When this binary is started as a writer child, it does the child's work and exits before
// the test framework starts. Nothing in the io module needs more than function-local statics,
// so running this early is safe.
void Report(int fd, const std::string& line) {
    std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
}

int RunChild(const char* mode, const char* db, int fd) {
    PrefsStore store;
    if (!store.Open(db) || !store.IsPersistent()) return 2;
    if (std::string(mode) == "write") {
        bool ok = store.SetInt("shared", 2) && store.SetInt("childInt", 42) && store.SetFloat("childFloat", 0.25f) &&
                  store.DeleteKey("parentOnly");
        Report(fd, ok ? "done" : "failed");
        store.Close();
        return ok ? 0 : 3;
    }
    if (std::string(mode) == "loop") {
        const std::string prefix = std::getenv("NW_PREFS_CHILD_PREFIX") ? std::getenv("NW_PREFS_CHILD_PREFIX") : "";
        // Runs until killed; a line goes out only after both writes of a step returned.
        for (int i = 0;; ++i) {
            if (!store.SetInt(prefix + std::to_string(i), i) || !store.SetFloat(prefix + "last", static_cast<float>(i)))
                return 4;
            Report(fd, std::to_string(i));
        }
    }
    return 5;
}

[[maybe_unused]] const bool childRan = [] {
    const char* mode = std::getenv("NW_PREFS_CHILD_MODE");
    if (!mode) return false;
    const char* db = std::getenv("NW_PREFS_CHILD_DB");
    const char* fd = std::getenv("NW_PREFS_CHILD_FD");
    ::_exit(db && fd ? RunChild(mode, db, std::atoi(fd)) : 6);
}();

// --- The parent side ---

struct Child {
    pid_t pid = -1;
    int readFd = -1;
};

Child StartChild(const std::string& mode, const std::filesystem::path& db, const std::string& prefix = "") {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    char exe[4096];
    ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    EXPECT_GT(len, 0);
    exe[len > 0 ? len : 0] = '\0';
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("NW_PREFS_CHILD_MODE", mode.c_str(), 1);
        ::setenv("NW_PREFS_CHILD_DB", db.c_str(), 1);
        ::setenv("NW_PREFS_CHILD_FD", std::to_string(fds[1]).c_str(), 1);
        ::setenv("NW_PREFS_CHILD_PREFIX", prefix.c_str(), 1);
        char* argv[] = {exe, nullptr};
        ::execv(exe, argv);
        ::_exit(127);
    }
    ::close(fds[1]);
    EXPECT_GT(pid, 0);
    return {pid, fds[0]};
}

// Reads whole lines until `enough` of them arrived, the child closed the pipe, or time ran out.
std::vector<std::string> ReadLines(int fd, std::size_t enough, std::string& partial) {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lines.size() < enough && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        partial.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1))
            lines.push_back(partial.substr(0, nl));
    }
    return lines;
}

int WaitExit(pid_t pid) {
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
}

TEST(PrefsAcrossProcesses, ChildWritesAreVisibleToAStoreAlreadyOpenInTheParent) {
    TempDir dir;
    const std::filesystem::path db = dir / "prefs.db";
    PrefsStore parent;
    ASSERT_TRUE(parent.Open(db));
    parent.SetInt("shared", 1);
    parent.SetInt("parentOnly", 9);

    Child child = StartChild("write", db);
    std::string partial;
    std::vector<std::string> lines = ReadLines(child.readFd, 1, partial);
    ::close(child.readFd);
    int status = WaitExit(child.pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"done"}));

    EXPECT_EQ(parent.GetInt("shared"), 2);
    EXPECT_EQ(parent.GetInt("childInt"), 42);
    EXPECT_FLOAT_EQ(parent.GetFloat("childFloat"), 0.25f);
    EXPECT_FALSE(parent.HasKey("parentOnly"));
    parent.Close();

    PrefsStore fresh;
    ASSERT_TRUE(fresh.Open(db));
    EXPECT_EQ(fresh.Keys(), (std::vector<std::string>{"childFloat", "childInt", "shared"}));
}

// The child is killed at an arbitrary point of a write loop, several times over on one file.
// Each time the file must open cleanly and hold every write the child had seen return.
TEST(PrefsAcrossProcesses, WritesReportedBeforeSigkillAreAllThere) {
    TempDir dir;
    const std::filesystem::path db = dir / "prefs.db";
    std::map<std::string, int> expected;
    const std::size_t killAfter[] = {40, 77, 120};
    for (std::size_t round = 0; round < std::size(killAfter); ++round) {
        const std::string prefix = 'r' + std::to_string(round) + '_';
        SCOPED_TRACE(prefix);
        Child child = StartChild("loop", db, prefix);
        std::string partial;
        std::vector<std::string> lines = ReadLines(child.readFd, killAfter[round], partial);
        ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
        int status = WaitExit(child.pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "child ended on its own with status " << status;
        // Lines written between our last read and the kill were also reported committed.
        std::vector<std::string> rest = ReadLines(child.readFd, SIZE_MAX, partial);
        ::close(child.readFd);
        lines.insert(lines.end(), rest.begin(), rest.end());
        ASSERT_GE(lines.size(), killAfter[round]);

        int last = -1;
        for (const std::string& line : lines) {
            int i = std::stoi(line);
            EXPECT_EQ(i, last + 1) << "child reports out of order";
            last = i;
            expected[prefix + line] = i;
        }

        ScopedLog log;
        PrefsStore store;
        ASSERT_TRUE(store.Open(db));
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.All();
        EXPECT_EQ(store.CheckIntegrity(), "");
        int missing = 0;
        for (const auto& [key, value] : expected) missing += store.GetInt(key, -1) != value;
        EXPECT_EQ(missing, 0) << "of " << expected.size() << " reported writes";
        // The write in flight at the kill may or may not have landed, but nothing reported is lost.
        EXPECT_GE(store.GetFloat(prefix + "last", -1.0f), static_cast<float>(last));
    }
    for (const std::string& name : dir.Entries()) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
}

}  // namespace
}  // namespace nw
