// The save file: round trips, what a reader makes of files it did not write, and a save that
// cannot be written.
#include <sys/stat.h>

#include <fstream>

#include "engine/io/Files.h"
#include "src/game/SaveGameData.h"
#include "tests/game/game/GameTestSupport.h"

using namespace nw;
using nw::gametest::FreshInstall;

namespace {

// Saves and loads a player position through real files in the test's own data folder. Write puts
// chosen text at the save path without using SaveGame, and Read returns what is on disk, so the
// writer and the reader can be checked apart. Loading answers a missing or bad file with false, a
// zero position and a log line, while a save that cannot be written throws SaveGameError. The log
// is cleared wherever an earlier message could satisfy or spoil a check.
class SaveFile : public FreshInstall {
protected:
    void Write(const std::string& text) {
        // Binary mode keeps the bytes exactly as given, and the stream closes on return, so the
        // file is complete before a load reads it.
        std::ofstream f(SaveGameData::SAVE_PATH(), std::ios::binary);
        f << text;
    }
    std::string Read() {
        auto r = ReadAllText(SaveGameData::SAVE_PATH());
        // The marker text makes a failed read show up as a failed comparison.
        return r.Ok() ? *r : std::string("<unreadable>");
    }
};

TEST_F(SaveFile, PathIsTheFileInTheDataFolder) {
    EXPECT_EQ(SaveGameData::SAVE_PATH(), (dir_ / "game_data.json").string());
}

TEST_F(SaveFile, SaveThenLoadGivesThePositionBack) {
    SaveGameData::SaveGame({1.5f, 0, -2});
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "Game saved to: " + SaveGameData::SAVE_PATH() + "\n{"));
    // Starting from values that were not saved proves that the load wrote all three members,
    // including the 0.
    Vector3 pos{9, 9, 9};
    EXPECT_TRUE(SaveGameData::TryLoadGame(pos));
    EXPECT_EQ(pos, (Vector3{1.5f, 0, -2}));
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "Game loaded from: " + SaveGameData::SAVE_PATH()));
}

TEST_F(SaveFile, TextIsPrettyPrintedOneMemberPerLine) {
    SaveGameData::SaveGame({1, 2, 3});
    const std::string text = Read();
    // The search matches only the start of each number, so a value written as 1 or as 1.0 passes;
    // the line breaks and the four-space indents must match exactly.
    EXPECT_NE(text.find("{\n    \"playerPosition\": {\n        \"x\": 1"), std::string::npos) << text;
    EXPECT_NE(text.find("\n        \"y\": 2"), std::string::npos) << text;
    EXPECT_NE(text.find("\n        \"z\": 3"), std::string::npos) << text;
}

TEST_F(SaveFile, SecondSaveReplacesTheFirst) {
    SaveGameData::SaveGame({1, 1, 1});
    SaveGameData::SaveGame({-4, 0.25f, 7});
    Vector3 pos;
    ASSERT_TRUE(SaveGameData::TryLoadGame(pos));
    EXPECT_EQ(pos, (Vector3{-4, 0.25f, 7}));
    // The new x is -4, so this text could only be left over from the first save.
    EXPECT_EQ(Read().find("\"x\": 1"), std::string::npos);
}

TEST_F(SaveFile, MissingFileIsAWarningAndFalse) {
    Vector3 pos{5, 5, 5};
    EXPECT_FALSE(SaveGameData::TryLoadGame(pos));
    // A failed load sets the position to zero instead of keeping the caller's 5s, so a caller
    // cannot pass in a default and rely on it surviving.
    EXPECT_EQ(pos, (Vector3{0, 0, 0}));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "No save file found."));
}

TEST_F(SaveFile, FilesItDidNotWrite) {
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        Vector3 pos;
        const char* error;  // what the "Load failed: " line names
    };
    // Members missing from the position count as 0, but a wrong type or range fails the whole
    // load: 1e300 is a valid JSON number, yet far above the largest float, about 3.4e38. A failed
    // case expects the zero position, even where an earlier member was readable.
    const std::vector<Case> cases = {
        {"empty object", "{}", false, {}, "no \"playerPosition\""},
        {"missing z keeps 0", R"({"playerPosition": {"x": 1, "y": 2}})", true, {1, 2, 0}, nullptr},
        {"extra members ignored", R"({"version": 3, "playerPosition": {"x": 1, "y": 2, "z": 3, "w": 4}})", true, {1, 2, 3}, nullptr},
        {"empty position", R"({"playerPosition": {}})", true, {0, 0, 0}, nullptr},
        {"integers", R"({"playerPosition": {"x": -3, "y": 0, "z": 12}})", true, {-3, 0, 12}, nullptr},
        {"position not an object", R"({"playerPosition": [1, 2, 3]})", false, {}, "\"playerPosition\" is not an object"},
        {"position null", R"({"playerPosition": null})", false, {}, "\"playerPosition\" is not an object"},
        {"member not a number", R"({"playerPosition": {"x": "1"}})", false, {}, "playerPosition.x is not a number"},
        {"member out of float range", R"({"playerPosition": {"y": 1e300}})", false, {}, "playerPosition.y is out of range"},
        {"top level an array", "[1, 2, 3]", false, {}, "not a JSON object"},
        {"empty file", "", false, {}, "game_data.json"},
        {"cut short", R"({"playerPosition": {"x": 1,)", false, {}, "line 1"},
        {"not JSON", "x=1 y=2", false, {}, "game_data.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.text);
        // Without this, a "Load failed" line from the previous case could count for the current
        // one.
        log_.Clear();
        Vector3 pos{8, 8, 8};
        EXPECT_EQ(SaveGameData::TryLoadGame(pos), c.loads);
        EXPECT_EQ(pos, c.pos);
        if (c.error) {
            bool found = false;
            // Searching backwards from position 0 can match only at the very start, so the message
            // must begin with "Load failed: " and name the cause somewhere after it.
            for (const LogEntry& e : log_.Entries())
                found = found || (e.level == LogLevel::Error && e.message.rfind("Load failed: ", 0) == 0 &&
                                  e.message.find(c.error) != std::string::npos);
            EXPECT_TRUE(found) << "no \"Load failed: ...\" error naming " << c.error;
            EXPECT_EQ(Read(), c.text) << "a bad file is left as it was";
        } else {
            EXPECT_FALSE(log_.Contains(LogLevel::Error, "Load failed"));
        }
    }
}

TEST_F(SaveFile, SaveThatCannotBeWrittenThrowsAndLogsNoSuccess) {
    // A folder where the file should be: no rename can replace it, whoever runs the test.
    std::filesystem::create_directories(std::filesystem::path(SaveGameData::SAVE_PATH()) / "keep");
    EXPECT_THROW(SaveGameData::SaveGame({4, 5, 6}), SaveGameError);
    EXPECT_FALSE(log_.Contains("Game saved to: "));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(SaveGameData::SAVE_PATH()) / "keep"));
    // The blocking folder has to go before an ordinary save can create the file for the second
    // half.
    std::filesystem::remove_all(SaveGameData::SAVE_PATH());

    if (geteuid() == 0) return;  // root writes through folder permissions
    SaveGameData::SaveGame({1, 2, 3});
    const std::string before = Read();
    // Mode 0500 forbids creating or renaming entries in the folder but does not protect the
    // contents of an existing file. The expected throw therefore relies on the save going through
    // a new file rather than overwriting the old one in place.
    ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
    log_.Clear();
    try {
        SaveGameData::SaveGame({4, 5, 6});
        ADD_FAILURE() << "a save into a read-only folder must throw";
    } catch (const SaveGameError& e) {
        EXPECT_NE(std::string(e.what()).find("game_data.json"), std::string::npos) << e.what();
    }
    // Write permission returns before the last checks, so that the folder can be removed
    // afterwards.
    chmod(dir_.c_str(), 0700);
    EXPECT_FALSE(log_.Contains("Game saved to: "));
    EXPECT_EQ(Read(), before) << "the old save is left whole";
}

TEST(SerializableVector3, ConvertsBothWays) {
    // These values have exact float representations, so plain equality is enough.
    const SerializableVector3 v(Vector3{1.25f, -2, 3});
    EXPECT_EQ(v.x, 1.25f);
    EXPECT_EQ(v.y, -2);
    EXPECT_EQ(v.z, 3);
    EXPECT_EQ(v.ToVector3(), (Vector3{1.25f, -2, 3}));
    EXPECT_EQ(GameData{}.playerPosition.ToVector3(), (Vector3{0, 0, 0}));
}

}  // namespace
