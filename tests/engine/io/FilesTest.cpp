/*
 * Checks the file helpers against real files in temporary folders: reading whole files, replacing
 * a file atomically, moving a damaged one aside and creating folders. Failure cases check that the
 * error names the path concerned. The write tests also compare folder listings, so a temporary
 * file left behind counts as a failure. Some tests change state of the whole process, such as the
 * file size limit and a signal handler, and must put it back before they check results.
 */
#include "engine/io/Files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "IoTestSupport.h"

namespace nw {
namespace {

using test::ReadOrDie;
using test::TempDir;
using test::WriteOrDie;

TEST(ReadAllText, ReturnsEveryByteIncludingNulsAndNoFinalNewline) {
    // The explicit length keeps the bytes after the first NUL, where a plain C string would stop.
    // 23 counts the 22 bytes written out plus the literal's own terminator, so the data ends in a
    // NUL as well.
    TempDir dir;
    const std::string bytes("line one\n\0binary\xff\r\nend", 23);
    WriteOrDie(dir / "data.bin", bytes);
    EXPECT_EQ(ReadOrDie(dir / "data.bin"), bytes);
    WriteOrDie(dir / "empty.txt", "");
    EXPECT_EQ(ReadOrDie(dir / "empty.txt"), "");
}

// The reasons are the system's own messages for a missing file and for reading a folder as a file.
TEST(ReadAllText, ErrorNamesTheFileAndTheReason) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::filesystem::path path;
        std::string reason;
    } cases[] = {
        {dir / "missing.txt", "No such file or directory"},
        {dir / "folder", "Is a directory"},
    };
    for (const Case& c : cases) {
        IoResult<std::string> r = ReadAllText(c.path);
        ASSERT_FALSE(r.Ok()) << c.path;
        EXPECT_NE(r.Error().find(c.path.string()), std::string::npos) << r.Error();
        EXPECT_NE(r.Error().find(c.reason), std::string::npos) << r.Error();
    }
}

// Links are followed: one that leads to a regular file counts, one whose target is gone does not.
// A path that runs through a file is simply false and not an error.
TEST(FileExists, OnlyRegularFilesCount) {
    TempDir dir;
    WriteOrDie(dir / "a.txt", "x");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir / "a.txt", dir / "link");
    std::filesystem::create_symlink(dir / "gone", dir / "dangling");
    EXPECT_TRUE(FileExists(dir / "a.txt"));
    EXPECT_TRUE(FileExists(dir / "link"));
    EXPECT_FALSE(FileExists(dir / "dangling"));
    EXPECT_FALSE(FileExists(dir / "sub"));
    EXPECT_FALSE(FileExists(dir / "nothing"));
    EXPECT_FALSE(FileExists(dir / "a.txt" / "below"));
}

TEST(WriteAllTextAtomic, CreatesAndReplacesLeavingNoTemporaryFiles) {
    TempDir dir;
    WriteOrDie(dir / "save.json", "first");
    EXPECT_EQ(ReadOrDie(dir / "save.json"), "first");
    // One mebibyte, then a few bytes: the short version must not keep the tail of the long one.
    std::string big(1 << 20, 'z');
    WriteOrDie(dir / "save.json", big);
    EXPECT_EQ(ReadOrDie(dir / "save.json"), big);
    WriteOrDie(dir / "save.json", "short again");
    EXPECT_EQ(ReadOrDie(dir / "save.json"), "short again");
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"save.json"}));
}

// A replacement made by renaming a new file into place would carry the new file's own mode, so the
// old mode has to be copied over. Otherwise a private file could become readable to others after a
// save.
TEST(WriteAllTextAtomic, KeepsThePermissionsOfTheFileItReplaces) {
    TempDir dir;
    WriteOrDie(dir / "settings.txt", "old");
    ASSERT_EQ(::chmod((dir / "settings.txt").c_str(), 0640), 0);
    WriteOrDie(dir / "settings.txt", "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "settings.txt").c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Each failure must leave the previous content (if any) and the folder exactly as they were.
TEST(WriteAllTextAtomic, FailedWriteLeavesTheOldFileIntact) {
    // Each case prepares its own fresh folder and returns the path to write to, so the cases
    // cannot affect one another.
    struct Case {
        const char* name;
        std::function<std::filesystem::path(const TempDir&)> setUp;  // returns the target
        std::function<std::string()> content;
    };
    const Case cases[] = {
        {"path through a file",
         [](const TempDir& d) {
             // A regular file stands where the path needs a folder.
             WriteOrDie(d / "plain.txt", "not a folder");
             return d / "plain.txt" / "save.json";
         },
         [] { return std::string("new"); }},
        {"missing folder", [](const TempDir& d) { return d / "no" / "such" / "save.json"; },
         [] { return std::string("new"); }},
        {"target is a folder",
         [](const TempDir& d) {
             std::filesystem::create_directories(d / "save.json");
             WriteOrDie(d / "save.json" / "inside.txt", "keep");
             return d / "save.json";
         },
         [] { return std::string("new"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::path target = c.setUp(dir);
        // Stays empty when the target is not a regular file, such as a folder or a missing path,
        // and the content comparison below is then skipped.
        std::optional<std::string> before;
        if (FileExists(target)) before = ReadOrDie(target);
        // The listing is of the target's own folder, so a temporary file left beside the target
        // would show up.
        std::set<std::string> entriesBefore = dir.Entries(target.parent_path());

        std::string error;
        EXPECT_FALSE(WriteAllTextAtomic(target, c.content(), &error));
        EXPECT_NE(error.find(target.string()), std::string::npos) << error;
        if (before) {
            EXPECT_EQ(ReadOrDie(target), *before);
        }
        EXPECT_EQ(dir.Entries(target.parent_path()), entriesBefore);
    }
}

TEST(WriteAllTextAtomic, ReadOnlyFolderLeavesTheOldFileIntact) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::filesystem::path folder = dir / "ro";
    std::filesystem::create_directory(folder);
    WriteOrDie(folder / "save.json", "old content");
    // The other account gets ownership of both folder and file, so the write can fail for one
    // reason alone: the folder's mode. This has to come before the folder is made read-only and
    // the write is tried.
    test::GiveToUnprivileged(folder);
    test::GiveToUnprivileged(folder / "save.json");
    ::chmod(folder.c_str(), 0555);
    // Run as an ordinary account: root would write into the folder regardless.
    int result = test::RunUnprivileged([&] {
        // The result travels back as a number: 0 for the expected failure, 1 to 3 for what went
        // wrong. The message at the check below explains the numbers.
        std::string error;
        if (WriteAllTextAtomic(folder / "save.json", "new content", &error)) return 1;
        if (error.find((folder / "save.json").string()) == std::string::npos) return 2;
        if (error.find("Permission denied") == std::string::npos) return 3;
        return 0;
    });
    EXPECT_EQ(result, 0) << "1: write claimed success, 2: error does not name the file, 3: reason missing";
    EXPECT_EQ(ReadOrDie(folder / "save.json"), "old content");
    EXPECT_EQ(dir.Entries(folder), (std::set<std::string>{"save.json"}));
}

// A write that dies halfway (disk full, quota) must not touch the old file. The file-size limit
// makes write() fail after a partial write, even for root.
TEST(WriteAllTextAtomic, WriteFailingHalfwayLeavesTheOldFileIntact) {
    TempDir dir;
    const std::string old = "{\"level\": 3}";
    WriteOrDie(dir / "save.json", old);

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, write() fails with an error that the code can report.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowering just the soft limit lets the process raise it again afterwards. The hard limit
    // could not be raised back without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // 100000 bytes against a limit of 4096, so the write stops partway through.
    bool ok = WriteAllTextAtomic(dir / "save.json", std::string(100000, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    // The checks wait until the limit is restored, because test output sent to a file would be
    // subject to the limit too.
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("save.json"), std::string::npos) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(ReadOrDie(dir / "save.json"), old);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"save.json"}));
}

// A reader racing a writer sees one whole version or the other, never a blend or a prefix.
TEST(WriteAllTextAtomic, ConcurrentReaderNeverSeesAPartialFile) {
    TempDir dir;
    // The two versions differ in letter and in length, so a mixture, a prefix or an empty file
    // matches neither of them.
    const std::string a(200000, 'a');
    const std::string b(300000, 'b');
    WriteOrDie(dir / "save.json", a);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::string bad;
    // Reads in a loop until told to stop, and ends early at the first failed read or the first
    // content that is neither version. A missing file is a failure as well, so there must be no
    // gap between the old file and the new one.
    std::thread reader([&] {
        while (!done.load()) {
            IoResult<std::string> r = ReadAllText(dir / "save.json");
            if (!r.Ok()) {
                bad = r.Error();
                return;
            }
            if (*r != a && *r != b) {
                bad = "partial content of " + std::to_string(r->size()) + " bytes";
                return;
            }
            ++reads;
        }
    });
    // The file starts as a, so the first write is b and the versions then take turns.
    for (int i = 0; i < 40 && bad.empty(); ++i) {
        std::string error;
        EXPECT_TRUE(WriteAllTextAtomic(dir / "save.json", i % 2 ? a : b, &error)) << error;
    }
    // The flag must be set before the join, or the reader would loop on and the join would not
    // return. The counter check makes sure that the reader got at least one read done, so the test
    // cannot pass without a comparison.
    done = true;
    reader.join();
    EXPECT_EQ(bad, "");
    EXPECT_GT(reads.load(), 0);
}

// The three moves usually fall within the same second, so the timestamp alone would clash. The
// pattern therefore allows a counter at the end, and the set of names must hold three different
// ones.
TEST(MoveAside, RenamesWithATimestampAndNeverOverwritesAnEarlierOne) {
    TempDir dir;
    const std::regex pattern(R"(prefs\.db\.corrupt-\d{8}-\d{6}(-\d+)?)");
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        // The file is written again on each round because the previous move took it away. The
        // number in its text ties each moved file to its own round.
        WriteOrDie(dir / "prefs.db", "damaged " + std::to_string(i));
        IoResult<std::filesystem::path> moved = MoveAside(dir / "prefs.db");
        ASSERT_TRUE(moved.Ok()) << moved.Error();
        EXPECT_EQ(moved->parent_path(), dir.Path());
        EXPECT_TRUE(std::regex_match(moved->filename().string(), pattern)) << *moved;
        EXPECT_FALSE(FileExists(dir / "prefs.db"));
        EXPECT_EQ(ReadOrDie(*moved), "damaged " + std::to_string(i));
        names.insert(moved->filename().string());
    }
    EXPECT_EQ(names.size(), 3u);
}

// Builds the timestamp in local time and in the form the moved file's name uses, for example
// 20240131-235959. That is 15 characters, well within the buffer.
std::string StampAt(std::time_t t) {
    std::tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

TEST(MoveAside, AddsACounterWhenTheTimestampedNameIsTaken) {
    TempDir dir;
    // Occupy the names for this second and the next so the move has to count past them.
    std::time_t now = std::time(nullptr);
    // Taking the next second too covers the clock ticking over before the move. With the plain
    // name and "-2" both in use, the first free name ends in "-3".
    for (std::time_t t : {now, now + 1}) {
        WriteOrDie(dir / ("save.json.corrupt-" + StampAt(t)), "earlier");
        WriteOrDie(dir / ("save.json.corrupt-" + StampAt(t) + "-2"), "earlier");
    }
    WriteOrDie(dir / "save.json", "broken");
    IoResult<std::filesystem::path> moved = MoveAside(dir / "save.json");
    ASSERT_TRUE(moved.Ok()) << moved.Error();
    EXPECT_TRUE(std::regex_match(moved->filename().string(), std::regex(R"(save\.json\.corrupt-\d{8}-\d{6}-3)")))
        << *moved;
    EXPECT_EQ(ReadOrDie(*moved), "broken");
    // The files that were there first must keep their content, which shows that the move replaced
    // none of them.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (e.path() != *moved) {
            EXPECT_EQ(ReadOrDie(e.path()), "earlier") << e.path();
        }
}

// A failed move must not leave an empty or half-made file behind either.
TEST(MoveAside, MissingFileIsAnErrorNamingIt) {
    TempDir dir;
    IoResult<std::filesystem::path> moved = MoveAside(dir / "absent.db");
    ASSERT_FALSE(moved.Ok());
    EXPECT_NE(moved.Error().find((dir / "absent.db").string()), std::string::npos) << moved.Error();
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(CreateFolders, MakesParentsAndReportsAFileInTheWay) {
    TempDir dir;
    EXPECT_TRUE(CreateFolders(dir / "a" / "b" / "c"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b" / "c"));
    // A folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(CreateFolders(dir / "a"));
    WriteOrDie(dir / "file", "x");
    std::string error;
    // The error must give the full path that was asked for, not just the part that blocked it.
    EXPECT_FALSE(CreateFolders(dir / "file" / "sub", &error));
    EXPECT_NE(error.find((dir / "file" / "sub").string()), std::string::npos) << error;
}

}  // namespace
}  // namespace nw
