/*
 * Builds an entry for each log line, prints it to stderr if the console settings allow, and passes
 * it to every registered sink. Settings, sink list and namer live in one shared state behind one
 * mutex. Write holds that mutex while it calls the namer and the sinks, so neither may call back
 * into the Log functions. RecordingSink has a second mutex of its own, so its lines can be read
 * while other threads log.
 */
#include "engine/base/Log.h"

#include <algorithm>
#include <cstdio>

namespace nw {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<LogSink*> sinks;
    LogLevel consoleLevel = LogLevel::Warning;
    bool consoleEnabled = true;
    std::string (*namer)(const Object*) = nullptr;
};
// Built on first use, so logging works even from another file's static initialisers.
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void RecordingSink::Write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}
std::vector<LogEntry> RecordingSink::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}
std::vector<LogEntry> RecordingSink::TakeEntries() {
    std::lock_guard lock(mutex_);
    std::vector<LogEntry> out;
    // Swapping under one lock means no line can arrive between the copy and the clearing and be
    // lost.
    out.swap(entries_);
    return out;
}
void RecordingSink::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}
bool RecordingSink::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    // Plain substring search, so empty text matches as soon as one entry exists.
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; });
}
bool RecordingSink::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.message.find(text) != std::string::npos;
    });
}

void SetLogContextNamer(std::string (*namer)(const Object*)) {
    std::lock_guard lock(State().mutex);
    State().namer = namer;
}

namespace Log {
void Write(LogLevel level, std::string_view message, const Object* context) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // The copy also gives fprintf a terminated string, which a string_view need not have.
    LogEntry entry{level, std::string(message), {}};
    if (context && s.namer) entry.context = s.namer(context);
    // The level filters the console only. With the default Warning, an Info line (0 >= 1 fails) is
    // not printed but still reaches the sinks.
    if (s.consoleEnabled && level >= s.consoleLevel) {
        if (entry.context.empty())
            std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), entry.message.c_str());
        else
            std::fprintf(stderr, "[%s] %s (%s)\n", LogLevelName(level), entry.message.c_str(),
                         entry.context.c_str());
    }
    for (LogSink* sink : s.sinks) sink->Write(entry);
}
void Info(std::string_view message, const Object* context) { Write(LogLevel::Info, message, context); }
void Warning(std::string_view message, const Object* context) { Write(LogLevel::Warning, message, context); }
void Error(std::string_view message, const Object* context) { Write(LogLevel::Error, message, context); }
void AddSink(LogSink* sink) {
    std::lock_guard lock(State().mutex);
    State().sinks.push_back(sink);
}
void RemoveSink(LogSink* sink) {
    // Write calls sinks under this same lock, so once this returns no other thread is still inside
    // the removed sink.
    std::lock_guard lock(State().mutex);
    auto& v = State().sinks;
    // Drops every occurrence, so a sink added twice is gone after one call; an unknown pointer
    // changes nothing.
    v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}
void SetConsoleLevel(LogLevel minimum) {
    std::lock_guard lock(State().mutex);
    State().consoleLevel = minimum;
}
LogLevel ConsoleLevel() {
    std::lock_guard lock(State().mutex);
    return State().consoleLevel;
}
void SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().consoleEnabled = enabled;
}
}  // namespace Log
}  // namespace nw
