// The manual page and --help describe the same options: every option the program knows is
// in both, and neither names one the program does not know.

#include "tests/cli/CliProcess.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace {

using Names = std::set<std::string>;

// "-s" and "--sizes" from the help's option lines, which begin with blanks and a dash.
Names HelpOptions(const std::string& help) {
    Names names;
    std::istringstream lines(help);
    const std::regex option(R"((?:^|[ ,])(--?[a-zA-Z][a-zA-Z-]*))");
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_search(line, std::regex(R"(^ +-)")))
            continue;
        const std::string namesPart = line.substr(0, line.find("  ", line.find('-')));
        for (std::sregex_iterator it(namesPart.begin(), namesPart.end(), option), end; it != end;
             ++it)
            names.insert((*it)[1]);
    }
    return names;
}

// The names on the tag line of each entry of the page's OPTIONS section, where roff writes
// a dash as "\-".
Names ManualOptions(const std::string& page) {
    Names names;
    std::istringstream lines(page);
    bool inOptions = false;
    bool tagLine = false;
    // A dash inside a name is "\-" as well: "\-\-damaged\-files".
    const std::regex option(R"(((?:\\-){1,2})([a-zA-Z](?:[a-zA-Z]|\\-(?=[a-zA-Z]))*))");
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(".SH"))
            inOptions = line == ".SH OPTIONS";
        if (inOptions && tagLine) {
            for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
                const std::string dashes = (*it)[1] == "\\-" ? "-" : "--";
                const std::string name =
                    std::regex_replace((*it)[2].str(), std::regex(R"(\\-)"), "-");
                if (dashes == "-" && name.size() != 1)
                    continue; // "\-platform" and the like are words, not this program's
                names.insert(dashes + name);
            }
        }
        tagLine = inOptions && line == ".TP";
    }
    return names;
}

TEST(Manual, NamesTheOptionsTheHelpNames) {
    const TempDir config;
    const CliResult help = RunCli({"--help"}, {{"XDG_CONFIG_HOME", config.Root().string()}});
    ASSERT_EQ(help.status, 0) << help.errors;
    std::ifstream page(TELLBROOK_CLI_MANUAL);
    ASSERT_TRUE(page) << TELLBROOK_CLI_MANUAL;
    const std::string manual{std::istreambuf_iterator<char>(page), {}};

    const Names fromHelp = HelpOptions(help.output);
    EXPECT_TRUE(fromHelp.contains("--sizes") && fromHelp.contains("-s")) << help.output;
    EXPECT_TRUE(fromHelp.contains("--damaged-files")) << help.output;
    EXPECT_EQ(ManualOptions(manual), fromHelp) << help.output;
}

} // namespace
