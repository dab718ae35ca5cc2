// The desktop analytics logger: one parseable JSON line per event, whatever the event name
// holds, appended across loggers (launches) in the data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/DesktopServices.h"
#include "tests/support/FreshInstall.h"

using namespace nw;

namespace {

// Writes events through the desktop analytics logger and reads its file back line by line as JSON.
// A logger made without a path uses the fresh install's data folder, which the fixture gives as
// dir_. Parsing throws on a broken line, so an event split over two lines fails the test.
class AnalyticsTest : public test::FreshInstallTest {};

std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST_F(AnalyticsTest, EveryEventIsOneJsonLineInTheDataFolderEvenWithQuotesAndNewlinesInItsName) {
    {
        // The inner block destroys this logger before the next one opens the same file, so three
        // lines at the end mean the second one appended and did not truncate.
        DesktopAnalytics first;
        first.LogEvent("rate_star_4");
        first.LogEvent("odd \"name\"\nwith a newline", {{"stars", 4}});
    }
    DesktopAnalytics second;  // the next launch appends
    second.LogEvent("review_flow_shown", {{"store", "desktop"}});
    ASSERT_EQ(second.file(), dir_ / "analytics.jsonl");
    const auto lines = Lines(second.file());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "rate_star_4");
    // An event logged without parameters has no params key at all, not an empty one.
    EXPECT_FALSE(lines[0].contains("params"));
    EXPECT_EQ(lines[1]["event"], "odd \"name\"\nwith a newline");
    EXPECT_EQ(lines[1]["params"]["stars"], 4);
    EXPECT_EQ(lines[2]["params"]["store"], "desktop");
    EXPECT_GT(lines[2]["time_ms"].get<int64_t>(), 0);
}

TEST_F(AnalyticsTest, AFolderThatCannotBeWrittenDropsEventsWithOneWarning) {
    // A regular file takes the folder's name, so no path below it can be created or opened.
    const std::filesystem::path blocked = dir_ / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    DesktopAnalytics logger(blocked / "analytics.jsonl");
    logger.LogEvent("a");
    logger.LogEvent("b");
    int warnings = 0;
    for (const LogEntry& e : log_.Entries()) warnings += e.level == LogLevel::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1) << "said once, not per event";
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "events are dropped"));
}

}  // namespace
