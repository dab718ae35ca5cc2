/*
 * Checks that JSON parse errors point at the exact spot, that paths into a document are spelled
 * correctly, and that written files read back as the same value. Files go through a scratch folder
 * made anew in each test that needs one, while text and path checks run purely in memory. Results
 * arrive as an IoResult, so a test asserts Ok() before it looks at the value and expects the
 * message otherwise. The dump tests feed their output back into the parser, which ties the two
 * halves together.
 */
#include "engine/io/Json.h"

#include <gtest/gtest.h>

#include "IoTestSupport.h"

namespace nw {
namespace {

using test::ReadOrDie;
using test::TempDir;
using test::WriteOrDie;

// The expected column is 1-based and marks the character the parser stopped at, not the start of
// the token. In "bad literal" the word fast starts at column 11, but "fa" could still become
// false, so the error lands on the s at column 13. In "truncated" the last brace is at column 20
// and the end of input counts as 21.
TEST(ParseJsonFile, SyntaxErrorsNameFileLineAndColumn) {
    struct Case {
        const char* name;
        std::string text;
        int line, column;
        const char* reason;
    } cases[] = {
        {"bad literal", "{\n  \"speed\": 1,\n  \"walk\": fast\n}\n", 3, 13, "invalid literal"},
        {"trailing comma", "{\n    \"a\": 1,\n}", 3, 1, "expected string literal"},
        {"truncated", "{\n  \"objects\": [\n    {\"name\": \"door\"}", 3, 21, "unexpected end of input"},
        {"empty file", "", 1, 1, "unexpected end of input"},
        {"two documents", "[1, 2]\n[3]", 2, 1, "expected end of input"},
        {"comment", "{\n  // note\n  \"a\": 1\n}", 2, 3, "invalid literal"},
        {"bad utf-8", "[\"ok\", \"b\xff\"]", 1, 10, "ill-formed UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path file = dir / "scene.json";
        WriteOrDie(file, c.text);
        IoResult<nlohmann::json> r = ParseJsonFile(file);
        ASSERT_FALSE(r.Ok());
        const std::string where =
            file.string() + ": line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ";
        // rfind with position 0 can only match at the very start, so this demands that the message
        // begins with the file and position.
        EXPECT_EQ(r.Error().rfind(where, 0), 0u) << r.Error();
        EXPECT_NE(r.Error().find(c.reason), std::string::npos) << r.Error();
        // The position is given once, in our words.
        EXPECT_EQ(r.Error().find("parse error at"), std::string::npos) << r.Error();
    }
}

TEST(ParseJsonFile, ReadsValidFilesAndNamesMissingOnes) {
    TempDir dir;
    WriteOrDie(dir / "ok.json", "{\"objects\": [{\"name\": \"Door\", \"open\": false}], \"version\": 2}");
    IoResult<nlohmann::json> r = ParseJsonFile(dir / "ok.json");
    ASSERT_TRUE(r.Ok()) << r.Error();
    EXPECT_EQ((*r)["objects"][0]["name"], "Door");
    EXPECT_EQ((*r)["version"], 2);

    IoResult<nlohmann::json> missing = ParseJsonFile(dir / "nope.json");
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.Error().find((dir / "nope.json").string()), std::string::npos) << missing.Error();
}

// In this text the colon is missing after the key, and the 1 found in its place is the sixth
// character.
TEST(ParseJsonText, UsesTheGivenSourceName) {
    IoResult<nlohmann::json> r = ParseJsonText("{\"a\" 1}", "remote config");
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Error().rfind("remote config: line 1, column 6: ", 0), 0u) << r.Error();
}

TEST(JsonPath, BuildsLoaderPaths) {
    EXPECT_EQ(JsonPath().Field("objects").Index(3).Field("components").Index(0).Field("fields").Field("walkSpeed").String(),
              "objects[3].components[0].fields.walkSpeed");
    // A field joins with a dot only if it reads as an identifier: letters, digits and underscores,
    // not starting with a digit. Anything else, the empty name included, goes in brackets as a
    // quoted string with inner quotes escaped. An empty parent adds no leading dot.
    struct Case {
        std::string parent;
        std::string field;
        std::string expected;
    } cases[] = {
        {"", "objects", "objects"},
        {"fields", "walk speed", "fields[\"walk speed\"]"},
        {"fields", "a.b", "fields[\"a.b\"]"},
        {"fields", "say \"hi\"", "fields[\"say \\\"hi\\\"\"]"},
        {"fields", "", "fields[\"\"]"},
        {"fields", "3d", "fields[\"3d\"]"},
        {"fields", "_private2", "fields._private2"},
        {"", "with space", "[\"with space\"]"},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonPathField(c.parent, c.field), c.expected) << c.field;
    EXPECT_EQ(JsonPathIndex("", 2), "[2]");
    EXPECT_EQ(JsonPathIndex("objects", 0), "objects[0]");
    EXPECT_TRUE(JsonPath().IsRoot());
    EXPECT_FALSE(JsonPath().Index(0).IsRoot());
}

TEST(DumpPretty, FourSpaceIndentFinalNewlineAndRoundTrip) {
    // The keys come out sorted because nlohmann::json keeps objects in an ordered map, so "items"
    // precedes "name" in the text below.
    nlohmann::json j = {{"name", "Ward"}, {"items", {1, 2}}, {"nested", {{"x", 0.5}}}};
    std::string text = DumpPretty(j);
    EXPECT_EQ(text,
              "{\n"
              "    \"items\": [\n"
              "        1,\n"
              "        2\n"
              "    ],\n"
              "    \"name\": \"Ward\",\n"
              "    \"nested\": {\n"
              "        \"x\": 0.5\n"
              "    }\n"
              "}\n");
    IoResult<nlohmann::json> back = ParseJsonText(text, "dump");
    ASSERT_TRUE(back.Ok()) << back.Error();
    EXPECT_EQ(*back, j);
}

TEST(DumpPretty, InvalidUtf8DoesNotThrow) {
    nlohmann::json j = {{"name", std::string("bad \xff byte")}};
    std::string text;
    // The library's default dump throws on ill-formed UTF-8. Only parseable output is asked for
    // here, not equality.
    EXPECT_NO_THROW(text = DumpPretty(j));
    EXPECT_TRUE(ParseJsonText(text, "dump").Ok());
}

TEST(WriteJsonFileAtomic, WritesThePrettyFormThatReadsBack) {
    TempDir dir;
    nlohmann::json save = {{"level", 4}, {"flags", {"door", "key"}}};
    std::string error;
    ASSERT_TRUE(WriteJsonFileAtomic(dir / "save.json", save, &error)) << error;
    EXPECT_EQ(ReadOrDie(dir / "save.json"), DumpPretty(save));
    IoResult<nlohmann::json> back = ParseJsonFile(dir / "save.json");
    ASSERT_TRUE(back.Ok()) << back.Error();
    EXPECT_EQ(*back, save);
    // save.json is a regular file, so nothing can be created beneath it and the write must report
    // failure.
    EXPECT_FALSE(WriteJsonFileAtomic(dir / "save.json" / "x.json", save, &error));
}

}  // namespace
}  // namespace nw
