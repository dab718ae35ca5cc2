#pragma once
// Logging at three levels. Every line goes to the installed sinks; by default one prints to
// stderr. Tests and the scenario runner add a RecordingSink to read back what was said.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nw {

class Object;

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string message;
    std::string context;  // name of the object the line is about, empty when none
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;
};

// Keeps every line it is given, for tests and scenario expectations.
class RecordingSink : public LogSink {
public:
    void Write(const LogEntry& entry) override;
    std::vector<LogEntry> Entries() const;
    std::vector<LogEntry> TakeEntries();
    void Clear();
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

namespace Log {
void Info(std::string_view message, const Object* context = nullptr);
void Warning(std::string_view message, const Object* context = nullptr);
void Error(std::string_view message, const Object* context = nullptr);
void Write(LogLevel level, std::string_view message, const Object* context = nullptr);

// Sinks are not owned; remove a sink before it dies.
void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
// The stderr sink prints warnings and errors by default; info too when verbose.
void SetConsoleLevel(LogLevel minimum);
LogLevel ConsoleLevel();
void SetConsoleEnabled(bool enabled);
}  // namespace Log

// Gives the logger the name of a context object without base knowing about scene objects.
// The scene module installs it.
void SetLogContextNamer(std::string (*namer)(const Object*));

}  // namespace nw
