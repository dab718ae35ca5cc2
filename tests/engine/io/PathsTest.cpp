/*
 * Checks which folder the game picks for its data and for its content when several sources
 * compete. Both lookups read process-wide state, namely environment variables and a root or
 * override set by a call, so each test pins the variables it depends on with ScopedEnv and clears
 * what it set by call. Leaving an override behind would change the result of later tests.
 */
#include "engine/io/Paths.h"

#include <optional>

#include <gtest/gtest.h>

#include "IoTestSupport.h"

namespace nw {
namespace {

using test::ScopedEnv;
using test::ScopedLog;
using test::TempDir;

TEST(DataFolder, ResolutionOrder) {
    TempDir dir;
    const std::string override = (dir / "override").string();
    const std::string own = (dir / "own" / "deep").string();
    const std::string xdg = (dir / "xdg").string();
    const std::string home = (dir / "home").string();
    struct Case {
        const char* name;
        std::optional<std::string> override, nightward, xdgHome, home;
        std::filesystem::path expected;
    };
    const std::optional<std::string> unset;
    // Each row removes the winner of an earlier one. The override and NIGHTWARD_DATA_DIR are used
    // as given, while XDG_DATA_HOME gets "nightward" appended and HOME gets
    // ".local/share/nightward".
    const Case cases[] = {
        {"override beats everything", override, own, xdg, home, override},
        {"NIGHTWARD_DATA_DIR next", unset, own, xdg, home, own},
        {"XDG_DATA_HOME next", unset, unset, xdg, home, dir / "xdg" / "nightward"},
        {"HOME last", unset, unset, unset, home, dir / "home" / ".local" / "share" / "nightward"},
        {"empty variables count as unset", unset, "", "", home, dir / "home" / ".local" / "share" / "nightward"},
        {"relative XDG_DATA_HOME is ignored", unset, unset, "relative/xdg", home,
         dir / "home" / ".local" / "share" / "nightward"},
        {"empty override is cleared", "", own, xdg, home, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv a("NIGHTWARD_DATA_DIR", c.nightward);
        ScopedEnv b("XDG_DATA_HOME", c.xdgHome);
        ScopedEnv h("HOME", c.home);
        // An unset override and an empty one both arrive as the empty string, which clears it.
        SetDataFolderOverride(c.override.value_or(""));
        std::filesystem::path got = DataFolder();
        SetDataFolderOverride("");
        EXPECT_EQ(got, c.expected);
        // Created with its parents on first use.
        EXPECT_TRUE(std::filesystem::is_directory(got));
    }
}

TEST(DataFolder, FolderThatCannotBeCreatedIsLoggedNotFatal) {
    TempDir dir;
    test::WriteOrDie(dir / "file", "in the way");
    // The parent of this path is a regular file, so the folder cannot be made, yet the path is
    // still returned below.
    ScopedEnv a("NIGHTWARD_DATA_DIR", (dir / "file" / "data").string());
    ScopedLog log;
    EXPECT_EQ(DataFolder(), dir / "file" / "data");
    EXPECT_TRUE(log.Sink().Contains(LogLevel::Error, (dir / "file" / "data").string())) << log.All();
}

TEST(ContentPath, ResolvesAgainstTheRepositoryRoot) {
    // Removes any value from the caller's environment, so the built-in root is what gets tested
    // first. The scopes further down restore this unset state when they end.
    ScopedEnv unsetRoot("NIGHTWARD_ROOT", std::nullopt);
    SetContentRoot("");
    // The default root is this source tree, so real repository files resolve.
    EXPECT_EQ(ContentRoot(), std::filesystem::path(NW_SOURCE_DIR));
    EXPECT_TRUE(std::filesystem::exists(ContentPath("CMakeLists.txt")));
    EXPECT_TRUE(std::filesystem::exists(ContentPath("engine/io/Paths.h")));

    {
        // SetContentRoot wins over the variable, and clearing it brings the variable back into
        // force. An absolute path is returned unchanged whatever the root is.
        ScopedEnv root("NIGHTWARD_ROOT", "/opt/nightward");
        EXPECT_EQ(ContentPath("content/scenes/a.json"), "/opt/nightward/content/scenes/a.json");
        SetContentRoot("/srv/game");
        EXPECT_EQ(ContentPath("content/scenes/a.json"), "/srv/game/content/scenes/a.json");
        EXPECT_EQ(ContentPath("/abs/file.json"), "/abs/file.json");
        SetContentRoot("");
        EXPECT_EQ(ContentRoot(), "/opt/nightward");
    }
    {
        // An empty variable counts as unset, so the built-in root applies again.
        ScopedEnv empty("NIGHTWARD_ROOT", "");
        EXPECT_EQ(ContentRoot(), std::filesystem::path(NW_SOURCE_DIR));
    }
}

}  // namespace
}  // namespace nw
