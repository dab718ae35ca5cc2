#pragma once
// Scratch folders, environment changes and log capture shared by the io tests.
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/io/Files.h"

namespace nw::test {

// A fresh folder per test, removed afterwards even if a test made parts of it read-only.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nw-io-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0755);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

    // Names directly inside `folder` (default: the root), to catch stray temporary files.
    std::set<std::string> Entries(const std::filesystem::path& folder = {}) const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? path_ : folder, ec))
            names.insert(e.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

// Sets (or with nullopt unsets) a variable for the scope of a test.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Records every log line while alive.
class ScopedLog {
public:
    ScopedLog() { Log::AddSink(&sink_); }
    ~ScopedLog() { Log::RemoveSink(&sink_); }
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;

    RecordingSink& Sink() { return sink_; }
    int Count(LogLevel level) const {
        int n = 0;
        for (const LogEntry& e : sink_.Entries()) n += e.level == level;
        return n;
    }
    std::string All() const {
        std::string text;
        for (const LogEntry& e : sink_.Entries()) text += std::string(LogLevelName(e.level)) + ": " + e.message + "\n";
        return text;
    }

private:
    RecordingSink sink_;
};

// The account permission checks are made against when the tests run as root (root ignores
// read-only bits).
constexpr uid_t kUnprivilegedId = 65534;

// Runs `body` in a forked child without root's powers, so permission checks apply even when the
// tests run as root. Returns the child's exit code: 0 for success, otherwise the body's own code
// for what went wrong; -1 if it did not exit normally, 100 if privileges could not be dropped.
inline int RunUnprivileged(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Hands a path to the unprivileged account (a no-op when not root).
inline void GiveToUnprivileged(const std::filesystem::path& path) {
    if (::geteuid() == 0) {
        EXPECT_EQ(::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0) << path;
    }
}

inline std::string ReadOrDie(const std::filesystem::path& path) {
    IoResult<std::string> text = ReadAllText(path);
    EXPECT_TRUE(text.Ok()) << text.Error();
    return text.Ok() ? *text : std::string();
}

inline void WriteOrDie(const std::filesystem::path& path, std::string_view text) {
    std::string error;
    ASSERT_TRUE(WriteAllTextAtomic(path, text, &error)) << error;
}

}  // namespace nw::test
