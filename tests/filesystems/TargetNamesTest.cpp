// What the names of an image's files become in the target folder.

#include "filesystems/TargetNames.h"

#include <gtest/gtest.h>

namespace {

TEST(TargetNamesTest, NamesTheTargetCannotHoldChangeAsDocumented) {
    const std::string longBase(300, 'x');
    const struct {
        const char* name;
        std::string imageName;
        std::string written;
    } cases[] = {
        {"Plain", "photo.jpg", "photo.jpg"},
        {"Slash", "a/b", "a_b"},
        {"ParentAndSlash", "../x", ".._x"},
        {"Dot", ".", "_."},
        {"DotDot", "..", "_.."},
        {"Empty", "", "_"},
        {"Control", "bell\a\n.txt", "bell__.txt"},
        {"Delete", "del\x7f", "del_"},
        {"TooLong", longBase + ".txt", std::string(251, 'x') + ".txt"},
        {"TooLongNoExtension", longBase, std::string(255, 'x')},
        // Cut at 250 bytes, the name would end inside "é".
        {"CutBetweenCharacters", std::string(249, 'y') + "\xC3\xA9" + "zz.jpeg",
         std::string(249, 'y') + ".jpeg"},
        {"NotUtf8Kept", "caf\xE9", "caf\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TargetNames names;
        bool changed = false;
        const std::string written = names.Give(c.imageName, changed);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(changed, c.written != c.imageName);
        EXPECT_LE(written.size(), 255u);
    }
}

TEST(TargetNamesTest, NamesMeetingInOneFolderStayApartWhateverTheirCase) {
    TargetNames names;
    bool changed = false;
    EXPECT_EQ(names.Give("Read.me", changed), "Read.me");
    EXPECT_EQ(names.Give("READ.ME", changed), "READ (2).ME");
    EXPECT_TRUE(changed);
    EXPECT_EQ(names.Give("read.me", changed), "read (3).me");
    // A name cleaned into one given already is numbered too.
    EXPECT_EQ(names.Give("a/b", changed), "a_b");
    EXPECT_EQ(names.Give("a\x01"
                         "b",
                         changed),
              "a_b (2)");
    // A long name keeps its number and extension within 255 bytes.
    const std::string written = names.Give(std::string(300, 'r') + ".me", changed);
    EXPECT_EQ(written.size(), 255u);
    EXPECT_EQ(names.Give(std::string(300, 'r') + ".me", changed),
              std::string(248, 'r') + " (2).me");
}

} // namespace
