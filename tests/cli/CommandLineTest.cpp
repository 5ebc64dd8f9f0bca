// The command line read as the program reads it: block-size lists with their units and the
// window's rules, options in any order and form, and which argument a mistake is blamed on.

#include "cli/CommandLine.h"

#include "cli/BlockSizeArgument.h"
#include "cli/CliStringIds.h"
#include "engine/StringIds.h"

#include <gtest/gtest.h>

namespace {

using Sizes = std::vector<std::int32_t>;

// Sizes may stay equal but not grow, and a refusal names the first item that breaks a rule. A
// wholly blank list counts as no sizes at all, whereas a blank item between or after commas is a
// bad size with an empty name.
TEST(BlockSizeArgument, ReadsUnitsAndHoldsTheListsRules) {
    // The largest size is 2147483647. So 2047M, which is 2146435072, passes, while 2048M and
    // 2097152K both come to 2147483648 and are refused, which shows that the limit holds after the
    // unit is applied.
    const struct {
        const char* text;
        Sizes sizes;           // empty: refused
        int stringId = 0;      // the refusal
        const char* item = ""; // the item it names
    } cases[] = {
        {"32K,8K,2K,512", {32768, 8192, 2048, 512}},
        {"1m,64k,1", {1048576, 65536, 1}},
        {" 8K , 512 ", {8192, 512}},
        {"2K,2K", {2048, 2048}},
        {"2147483647", {2147483647}},
        {"2047M", {2146435072}},
        {"", {}, StringId::NoBlockSizesError},
        {" ", {}, StringId::NoBlockSizesError},
        {"8K,32K", {}, CliStringId::BlockSizeGrows, "32K"},
        {"512,513", {}, CliStringId::BlockSizeGrows, "513"},
        {"0", {}, CliStringId::NotABlockSize, "0"},
        {"-512", {}, CliStringId::NotABlockSize, "-512"},
        {"2147483648", {}, CliStringId::NotABlockSize, "2147483648"},
        {"2097152K", {}, CliStringId::NotABlockSize, "2097152K"},
        {"2048M", {}, CliStringId::NotABlockSize, "2048M"},
        {"1.5K", {}, CliStringId::NotABlockSize, "1.5K"},
        {"K", {}, CliStringId::NotABlockSize, "K"},
        {"8KB", {}, CliStringId::NotABlockSize, "8KB"},
        {"32K,,8K", {}, CliStringId::NotABlockSize, ""},
        {"32K,", {}, CliStringId::NotABlockSize, ""},
        {"99999999999999999999", {}, CliStringId::NotABlockSize, "99999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseBlockSizes(c.text);
        // An empty list of sizes marks a row that expects a refusal.
        if (!c.sizes.empty()) {
            // Asserted first, because std::get throws when the variant holds the other type.
            ASSERT_TRUE(std::holds_alternative<Sizes>(parsed));
            EXPECT_EQ(std::get<Sizes>(parsed), c.sizes);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<BlockSizeError>(parsed));
        EXPECT_EQ(std::get<BlockSizeError>(parsed).stringId, c.stringId);
        EXPECT_EQ(std::get<BlockSizeError>(parsed).item, c.item);
    }
}

TEST(CommandLine, OptionsInAnyOrderAndForm) {
    // Mixes a value in the next argument, a value after an equals sign, two short options joined
    // as -qy, and options before, between and after the two paths.
    const auto parsed =
        ParseCommandLine({"-s", "8K,512", "/dev/sr0", "--keep", "--flush", "-qy", "--log=run.log",
                          "disc.iso", "--language", "De", "--no-map", "--skip"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.source, "/dev/sr0");
    EXPECT_EQ(line.destination, "disc.iso");
    EXPECT_EQ(line.blockSizes, (Sizes{8192, 512}));
    EXPECT_TRUE(line.keepDestination);
    EXPECT_TRUE(line.flushingWrite);
    EXPECT_TRUE(line.noMap);
    EXPECT_TRUE(line.skipDamaged);
    EXPECT_TRUE(line.quiet);
    EXPECT_TRUE(line.assumeYes);
    EXPECT_EQ(line.logPath, "run.log");
    EXPECT_EQ(line.language, "De");

    // Without --sizes the list is 32768, 8192, 2048, 512. A short option may have its value
    // attached, as in -s4K,1K. After -- everything is a path, even -a, and a lone - is a path too.
    const struct {
        std::vector<std::string> arguments;
        Sizes sizes;
        std::string source;
        std::string destination;
    } forms[] = {
        {{"a", "b"}, {32768, 8192, 2048, 512}, "a", "b"},
        {{"--sizes=4K", "a", "b"}, {4096}, "a", "b"},
        {{"-s4K,1K", "a", "b"}, {4096, 1024}, "a", "b"},
        {{"--sizes", "4K", "--", "-a", "--b"}, {4096}, "-a", "--b"},
        {{"-", "b"}, {32768, 8192, 2048, 512}, "-", "b"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(testing::PrintToString(form.arguments));
        const auto result = ParseCommandLine(form.arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(result));
        EXPECT_EQ(std::get<CommandLine>(result).blockSizes, form.sizes);
        EXPECT_EQ(std::get<CommandLine>(result).source, form.source);
        EXPECT_EQ(std::get<CommandLine>(result).destination, form.destination);
        // None of these forms asks for --keep, so it must be off by default.
        EXPECT_FALSE(std::get<CommandLine>(result).keepDestination);
    }
}

TEST(CommandLine, MistakesNameTheArgument) {
    // The argument blamed is the option as the user would recognise it: --bogus=1 is reported
    // without its value, and -qx as -x, since q is known. A bad size list is the exception, where
    // -s is shown together with its value and param names the single item.
    const struct {
        std::vector<std::string> arguments;
        std::string argument;
        int stringId;
        std::string param;
    } cases[] = {
        {{"--bogus", "a", "b"}, "--bogus", CliStringId::UnknownOption, ""},
        {{"--bogus=1", "a", "b"}, "--bogus", CliStringId::UnknownOption, ""},
        {{"-qx", "a", "b"}, "-x", CliStringId::UnknownOption, ""},
        {{"a", "b", "--sizes"}, "--sizes", CliStringId::OptionNeedsValue, ""},
        {{"a", "b", "-s"}, "-s", CliStringId::OptionNeedsValue, ""},
        {{"--keep=yes", "a", "b"}, "--keep", CliStringId::OptionTakesNoValue, ""},
        {{"-s", "8K,32K", "a", "b"}, "-s 8K,32K", CliStringId::BlockSizeGrows, "32K"},
        {{"--sizes=", "a", "b"}, "--sizes", StringId::NoBlockSizesError, ""},
        {{"a"}, "", CliStringId::MissingPaths, ""},
        {{}, "", CliStringId::MissingPaths, ""},
        {{"a", "b", "c"}, "c", CliStringId::ExtraArgument, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto parsed = ParseCommandLine(c.arguments);
        ASSERT_TRUE(std::holds_alternative<ArgumentError>(parsed));
        const ArgumentError& error = std::get<ArgumentError>(parsed);
        // Empty when paths are missing, as there is no argument to blame.
        EXPECT_EQ(error.argument, c.argument);
        EXPECT_EQ(error.stringId, c.stringId);
        EXPECT_EQ(error.param, c.param);
    }
}

TEST(CommandLine, HelpAndVersionNeedNoPaths) {
    // The last row has three paths, which without --help would be refused as an extra argument.
    // The first element spells out its type because the type of the whole list is deduced from it;
    // the others are converted to it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--version"}, {"a", "--help", "b", "c"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // Only acceptance is checked here, not which of the two was asked for.
        EXPECT_TRUE(std::holds_alternative<CommandLine>(ParseCommandLine(arguments)));
    }
}

} // namespace
