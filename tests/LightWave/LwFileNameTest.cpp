/*
 * Checks the path helper, which takes a mode number and a request record, and the two text
 * comparisons that ignore letter case. The request holds bare pointers to buffers owned by the
 * test, so they must stay alive through the call. Inputs and outputs share that record, and which
 * field carries the answer depends on the mode. A call returns 1 on success and 0 on failure, and
 * a failed call leaves its reason in the result field.
 */
#include "LightWave/LwFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    int mode;
    const char* path;
    const char* directory; // input for modes 3, 8, 9
    const char* name;      // input for mode 3
    const char* extension; // input for mode 4
    const char* expected;
};

TEST(LwFileName, ModesProduceTheirOutputs) {
    // Mode 4 cuts at the last dot of the whole path, even one in a directory name:
    // "data\model.old\ship" with ".uv" gives "data\model.uv". Mode 10 drops the last component but
    // leaves "a\" and "abc" as they are.
    const Case cases[] = {
        {1, "Objects/box.lwo", nullptr, nullptr, nullptr, "Objects\\box.lwo"},
        {1, "Disk:Objects:box.lwo", nullptr, nullptr, nullptr, "\\Objects\\box.lwo"},
        {1, ":Objects:box.lwo", nullptr, nullptr, nullptr, "Objects\\box.lwo"},
        {1, "C:\\Objects\\box.lwo", nullptr, nullptr, nullptr, "C:\\Objects\\box.lwo"},
        {1, "C:/Objects/box.lwo", nullptr, nullptr, nullptr, "C:\\Objects\\box.lwo"},
        {3, nullptr, "data\\model", "ship.lwo", nullptr, "data\\model\\ship.lwo"},
        {3, nullptr, "data\\model", "\\ship.lwo", nullptr, "data\\model\\ship.lwo"},
        {3, nullptr, "data\\model\\", "ship.lwo", nullptr, "data\\model\\ship.lwo"},
        {8, "ship.lwo", "data\\model", nullptr, nullptr, "data\\model\\ship.lwo"},
        {8, "\\ship.lwo", "data\\model\\", nullptr, nullptr, "data\\model\\ship.lwo"},
        {4, "data\\model\\ship.lwo", nullptr, nullptr, ".uv", "data\\model\\ship.uv"},
        {4, "data\\model.old\\ship", nullptr, nullptr, ".uv", "data\\model.uv"},
        {4, "data\\ship", nullptr, nullptr, ".vcl", "data\\ship.vcl"},
        {9, "data\\model\\ship.lwo", "DATA", nullptr, nullptr, "model\\ship.lwo"},
        {9, "other\\ship.lwo", "DATA", nullptr, nullptr, "other\\ship.lwo"},
        {10, "a\\b\\c", nullptr, nullptr, nullptr, "a\\b"},
        {10, "a\\b\\", nullptr, nullptr, nullptr, "a"},
        {10, "a\\", nullptr, nullptr, nullptr, "a\\"},
        {10, "abc", nullptr, nullptr, nullptr, "abc"},
        {11, "C:\\dir\\f", nullptr, nullptr, nullptr, "C:dir/f"},
        {12, "C:/dir/f", nullptr, nullptr, nullptr, "C:\\\\dir\\f"},
    };
    for (const Case& c : cases) {
        // Fresh zeroed buffers for each row, so text from the previous row cannot satisfy a
        // comparison.
        char dir[256] = {}, name[256] = {}, ext[256] = {}, out[256] = {};
        LwFileRequest r;
        r.path = c.path;
        // A null column leaves its buffer as an empty string; the request still gets a valid
        // pointer.
        if (c.directory)
            snprintf(dir, sizeof dir, "%s", c.directory);
        if (c.name)
            snprintf(name, sizeof name, "%s", c.name);
        if (c.extension)
            snprintf(ext, sizeof ext, "%s", c.extension);
        r.directory = dir;
        r.name = name;
        r.extension = ext;
        r.output = out;
        ASSERT_EQ(lw_file_name(c.mode, &r), 1) << "mode " << c.mode << " " << (c.path ? c.path : "");
        // Mode 10 gives its answer in the directory buffer, the other modes of the table in
        // output.
        const char* got = c.mode == 10 ? dir : out;
        EXPECT_STREQ(got, c.expected) << "mode " << c.mode << " " << (c.path ? c.path : "");
    }
}

TEST(LwFileName, SplitsPathsIntoDirectoryNameAndExtension) {
    char dir[256], name[256], ext[256];
    LwFileRequest r;
    r.path = "data\\model\\ship.lwo";
    r.directory = dir;
    r.name = name;
    r.extension = ext;
    ASSERT_EQ(lw_file_name(2, &r), 1);
    EXPECT_STREQ(dir, "data\\model");
    EXPECT_STREQ(name, "ship.lwo");
    // Mode 7 reads the same path again and fills the extension, dot included.
    ASSERT_EQ(lw_file_name(7, &r), 1);
    EXPECT_STREQ(ext, ".lwo");
    // The buffers still hold the earlier parts, so the empty strings below prove that missing
    // parts are written as empty.
    r.path = "ship";
    ASSERT_EQ(lw_file_name(2, &r), 1);
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "ship");
    ASSERT_EQ(lw_file_name(7, &r), 1);
    EXPECT_STREQ(ext, "");
}

TEST(LwFileName, MissingFieldsAndOverlongResultsFail) {
    LwFileRequest r;
    r.path = "a/b";
    // No output buffer has been set, and mode 1 needs one.
    EXPECT_EQ(lw_file_name(1, &r), 0);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(lw_file_name(99, &r), 1) << "unknown modes do nothing and succeed";

    std::string longPath(300, 'x');
    // The starting text shows that the failing call empties the buffer.
    char out[256] = "untouched";
    r.path = longPath.c_str();
    r.output = out;
    r.extension = const_cast<char*>(".uv");
    EXPECT_EQ(lw_file_name(4, &r), 0);
    EXPECT_EQ(r.result, 1);
    EXPECT_STREQ(out, "");
}

TEST(LwFileName, ExistenceTest) {
    LwFileRequest r;
    r.path = "/definitely/not/here.lwo";
    EXPECT_EQ(lw_file_name(13, &r), 0);
    // Result 2 tells a path that does not exist from the 1 of an unusable request.
    EXPECT_EQ(r.result, 2);
    r.path = "/";
    EXPECT_EQ(lw_file_name(13, &r), 1);
}

TEST(LwFileName, CaseInsensitiveComparisons) {
    // Zero means equal, as with strcmp, and 1 means different.
    EXPECT_EQ(lw_text_equal_nocase("Wood.TGA", "wood.tga"), 0);
    EXPECT_EQ(lw_text_equal_nocase("wood", "wood.tga"), 1);
    // The five compared characters are "DATA\"; the difference comes at the sixth.
    EXPECT_EQ(lw_text_prefix_nocase("DATA\\x", "data\\y", 5), 0);
    // Both texts end before five characters, which counts as a match; below, "ab" ends where "abc"
    // goes on.
    EXPECT_EQ(lw_text_prefix_nocase("ab", "AB", 5), 0);
    EXPECT_EQ(lw_text_prefix_nocase("ab", "abc", 5), 1);
}

} // namespace
