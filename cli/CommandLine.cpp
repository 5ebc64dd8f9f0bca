#include "cli/CommandLine.h"

#include "cli/BlockSizeArgument.h"
#include "cli/CliStringIds.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <string_view>

namespace {

// A message about an option's value: string id and %1%.
struct ValueError {
    int stringId;
    std::string param;
};
using Apply = std::optional<ValueError> (*)(CommandLine&, const std::string& value);

// One option of the program. A new option is one more entry: the parser and the help text
// read this table, and a test holds the manual page against the help.
struct Option {
    char shortName; // '\0': long name only
    std::string_view longName;
    std::string_view valueName; // empty: a switch
    std::string_view help;      // lines after the first are indented under it
    // Where the option goes: a switch sets a flag, a value is kept as text or read by a
    // function that may refuse it.
    bool CommandLine::*flag = nullptr;
    std::string CommandLine::*text = nullptr;
    Apply apply = nullptr;
};

std::optional<ValueError> ApplySizes(CommandLine& line, const std::string& value) {
    auto parsed = ParseBlockSizes(value);
    if (auto* error = std::get_if<BlockSizeError>(&parsed))
        return ValueError{error->stringId, error->item};
    line.blockSizes = std::get<std::vector<std::int32_t>>(std::move(parsed));
    return std::nullopt;
}

std::optional<ValueError> ApplyDamagedImage(CommandLine& line, const std::string& value) {
    if (value.empty())
        return ValueError{CliStringId::OptionNeedsValue, ""};
    line.damagedFiles = true;
    line.damagedImage = value;
    return std::nullopt;
}

std::optional<ValueError> ApplyFilesImage(CommandLine& line, const std::string& value) {
    if (value.empty())
        return ValueError{CliStringId::OptionNeedsValue, ""};
    line.listFiles = true;
    line.filesImage = value;
    return std::nullopt;
}

std::optional<ValueError> ApplyCopyImage(CommandLine& line, const std::string& value) {
    if (value.empty())
        return ValueError{CliStringId::OptionNeedsValue, ""};
    line.copyFiles = true;
    line.filesImage = value;
    return std::nullopt;
}

std::optional<ValueError> ApplyCarveImage(CommandLine& line, const std::string& value) {
    if (value.empty())
        return ValueError{CliStringId::OptionNeedsValue, ""};
    line.carve = true;
    line.filesImage = value;
    return std::nullopt;
}

std::optional<ValueError> ApplyExisting(CommandLine& line, const std::string& value) {
    if (value != "skip" && value != "keep-both" && value != "replace")
        return ValueError{CliStringId::NotAnExistingChoice, value};
    line.existing = value;
    return std::nullopt;
}

// A whole number of seconds, 0 for none.
template <std::int64_t CommandLine::*Field>
std::optional<ValueError> ApplySeconds(CommandLine& line, const std::string& value) {
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || seconds < 0)
        return ValueError{CliStringId::NotSeconds, value};
    line.*Field = seconds;
    return std::nullopt;
}

const Option kOptions[] = {
    {'s', "sizes", "LIST",
     "block sizes of the passes, largest first, comma-separated;\n"
     "K = 1024, M = 1048576 (default 32K,8K,2K,512)",
     nullptr, nullptr, ApplySizes},
    {'\0', "fresh", "",
     "start afresh even where the rescue map of a stopped\n"
     "run fits: the map is replaced, the destination emptied\n"
     "(default: resume, reading only what is missing)",
     &CommandLine::fresh},
    {'\0', "keep", "",
     "when starting afresh, keep the destination's old\n"
     "bytes where nothing is copied (default: empty it)",
     &CommandLine::keepDestination},
    {'\0', "map", "FILE",
     "keep the rescue map in FILE (default: DESTINATION.map\n"
     "beside a file, the state folder for a device)",
     nullptr, &CommandLine::mapPath},
    {'\0', "flush", "", "flush the destination to the device after every write",
     &CommandLine::flushingWrite},
    {'\0', "no-map", "", "keep no rescue map: neither resume from one nor write one",
     &CommandLine::noMap},
    {'\0', "skip", "",
     "skip damaged areas first (the default): copy the readable\n"
     "areas before reading inside a damaged one, then work on\n"
     "each damaged area from its edges inwards",
     &CommandLine::skipDamaged},
    {'\0', "no-skip", "",
     "read in plain passes instead: each reads all that is not\n"
     "copied, in file order; the same bytes are lost",
     &CommandLine::plainPasses},
    {'\0', "files-first", "",
     "read the files first: the partition table and the file\n"
     "systems' own tables, then the files they hold, then the\n"
     "free space, each skipping damaged areas first",
     &CommandLine::filesFirst},
    {'\0', "files-only", "",
     "read the files first and stop after them: the free space\n"
     "stays unread (and not tried in the map, for a later job)",
     &CommandLine::filesOnly},
    {'\0', "outage-limit", "SECONDS",
     "when the drive stops answering, wait at most this long for\n"
     "it to come back, then stop (default: 0, as long as it\n"
     "takes; Ctrl-C gives up)",
     nullptr, nullptr, ApplySeconds<&CommandLine::outageLimit>},
    {'\0', "give-up-after", "SECONDS",
     "stop once no read has succeeded for this long, waits for\n"
     "the drive included (default: 0, never)",
     nullptr, nullptr, ApplySeconds<&CommandLine::giveUpAfter>},
    {'y', "yes", "",
     "replace an existing destination without asking; a\n"
     "rescue to resume is resumed all the same",
     &CommandLine::assumeYes},
    {'\0', "language", "ID|NAME",
     "show texts in this language: a locale id (1031)\nor a name (Deutsch, de)", nullptr,
     &CommandLine::language},
    {'q', "quiet", "", "print neither the progress line nor the log lines", &CommandLine::quiet},
    {'\0', "log", "FILE", "write the log lines to FILE as well (UTF-8, replaced)", nullptr,
     &CommandLine::logPath},
    {'\0', "damaged-files", "IMAGE [MAP]",
     "list the files of the rescued IMAGE that lost bytes\n"
     "(copies nothing), by its rescue map MAP (default:\n"
     "the one kept for IMAGE); lines: bytes lost, size, path",
     nullptr, nullptr, ApplyDamagedImage},
    {'\0', "files", "IMAGE [MAP]",
     "list every file of the rescued IMAGE (copies nothing):\n"
     "state (intact, damaged, unknown), size and path, by its\n"
     "rescue map MAP (default: the one kept for IMAGE); the\n"
     "names kept of deleted files too (deleted, deleted and\n"
     "damaged, deleted and not recoverable)",
     nullptr, nullptr, ApplyFilesImage},
    {'\0', "copy-files", "IMAGE [MAP]",
     "copy files out of the rescued IMAGE into the folder of\n"
     "--to: the PATHs named after it, or all; damaged files\n"
     "with their lost bytes as zeros, listed in DAMAGED-FILES.txt",
     nullptr, nullptr, ApplyCopyImage},
    {'\0', "carve", "IMAGE [MAP]",
     "find files by their content in the rescued IMAGE with\n"
     "PhotoRec (package testdisk), in the free space of its\n"
     "file systems, and write them into the folder of --to;\n"
     "those across bytes MAP lost are listed in DAMAGED-FILES.txt",
     nullptr, nullptr, ApplyCarveImage},
    {'\0', "to", "FOLDER", "with --copy-files and --carve: the folder the files go into", nullptr,
     &CommandLine::copyTarget},
    {'\0', "existing", "skip|keep-both|replace",
     "with --copy-files: what to do where FOLDER has a name\n"
     "already (default: skip, leaving it as it is)",
     nullptr, nullptr, ApplyExisting},
    {'\0', "mark-damaged", "",
     "with --copy-files: add \" (damaged)\" to the names of damaged\nfiles",
     &CommandLine::markDamaged},
    {'\0', "deleted", "",
     "with --copy-files: copy the deleted files of the folders\n"
     "copied too (a deleted PATH named is copied either way)",
     &CommandLine::withDeleted},
    {'h', "help", "", "show this help and exit", &CommandLine::help},
    {'\0', "version", "", "show the version and exit", &CommandLine::version},
};

const Option* FindLong(std::string_view name) {
    const auto* found = std::ranges::find(kOptions, name, &Option::longName);
    return found == std::end(kOptions) ? nullptr : found;
}

const Option* FindShort(char name) {
    const auto* found = std::ranges::find(kOptions, name, &Option::shortName);
    return found == std::end(kOptions) || name == '\0' ? nullptr : found;
}

class Parser {
public:
    explicit Parser(std::span<const std::string> arguments) : m_arguments(arguments) {}

    std::variant<CommandLine, ArgumentError> Run() {
        m_line.blockSizes = DefaultBlockSizes();
        std::vector<std::string> operands;
        bool optionsEnded = false;
        for (m_next = 0; m_next < m_arguments.size() && !m_error;) {
            const std::string& argument = m_arguments[m_next++];
            if (optionsEnded || argument.size() < 2 || argument[0] != '-')
                operands.push_back(argument);
            else if (argument == "--")
                optionsEnded = true;
            else if (argument.starts_with("--"))
                LongOption(argument, operands.size());
            else
                ShortOptions(argument);
        }
        if (m_error)
            return *m_error;
        if (m_line.help || m_line.version)
            return m_line;
        if (m_line.damagedFiles)
            return DamagedFilesOperands(operands);
        if (m_line.listFiles || m_line.copyFiles || m_line.carve)
            return FilesOperands(operands);
        if (operands.size() > 2)
            return ArgumentError{operands[2], CliStringId::ExtraArgument, ""};
        if (operands.size() < 2)
            return ArgumentError{"", CliStringId::MissingPaths, ""};
        m_line.source = operands[0];
        m_line.destination = operands[1];
        return m_line;
    }

private:
    // The map is the one operand --damaged-files takes besides its image.
    std::variant<CommandLine, ArgumentError>
    DamagedFilesOperands(const std::vector<std::string>& operands) {
        if (operands.size() > 1)
            return ArgumentError{operands[1], CliStringId::ExtraDamagedFilesArgument, ""};
        if (!operands.empty())
            m_line.damagedMap = operands[0];
        return m_line;
    }

    // With --copy-files the operands before --to are the map, those after it the paths;
    // --carve takes no paths.
    std::variant<CommandLine, ArgumentError>
    FilesOperands(const std::vector<std::string>& operands) {
        const bool toFolder = m_line.copyFiles || m_line.carve;
        const std::size_t mapOperands =
            toFolder ? std::min(m_operandsBeforeTo, operands.size()) : operands.size();
        if (mapOperands > 1)
            return ArgumentError{operands[1], CliStringId::ExtraDamagedFilesArgument, ""};
        if (mapOperands == 1)
            m_line.filesMap = operands[0];
        if (!toFolder)
            return m_line;
        if (m_line.copyTarget.empty())
            return ArgumentError{"--to", CliStringId::OptionNeedsValue, ""};
        if (m_line.carve && operands.size() > mapOperands)
            return ArgumentError{operands[mapOperands], CliStringId::ExtraArgument, ""};
        m_line.copyPaths.assign(operands.begin() + static_cast<std::ptrdiff_t>(mapOperands),
                                operands.end());
        return m_line;
    }

    void LongOption(const std::string& argument, std::size_t operandsSoFar) {
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name == "--to")
            m_operandsBeforeTo = operandsSoFar;
        const Option* option = FindLong(std::string_view(name).substr(2));
        if (!option) {
            Fail(name, CliStringId::UnknownOption);
        } else if (option->valueName.empty()) {
            if (equals != std::string::npos)
                Fail(name, CliStringId::OptionTakesNoValue);
            else
                Use(*option, name, "");
        } else if (equals != std::string::npos) {
            Use(*option, name, argument.substr(equals + 1));
        } else {
            UseNextArgument(*option, name);
        }
    }

    // "-qy" is "-q -y"; a short option with a value takes the rest ("-s512") or the next one.
    void ShortOptions(const std::string& argument) {
        for (std::size_t at = 1; at < argument.size() && !m_error; ++at) {
            const std::string name = {'-', argument[at]};
            const Option* option = FindShort(argument[at]);
            if (!option) {
                Fail(name, CliStringId::UnknownOption);
            } else if (option->valueName.empty()) {
                Use(*option, name, "");
            } else if (at + 1 < argument.size()) {
                Use(*option, name, argument.substr(at + 1));
                return;
            } else {
                UseNextArgument(*option, name);
            }
        }
    }

    void UseNextArgument(const Option& option, const std::string& name) {
        if (m_next >= m_arguments.size()) {
            Fail(name, CliStringId::OptionNeedsValue);
            return;
        }
        Use(option, name, m_arguments[m_next++]);
    }

    void Use(const Option& option, const std::string& name, const std::string& value) {
        if (option.flag) {
            m_line.*option.flag = true;
        } else if (option.text) {
            m_line.*option.text = value;
        } else if (const std::optional<ValueError> error = option.apply(m_line, value)) {
            const std::string typed = value.empty() ? name : name + " " + value;
            m_error = ArgumentError{typed, error->stringId, error->param};
        }
    }

    void Fail(const std::string& argument, int stringId) {
        m_error = ArgumentError{argument, stringId, ""};
    }

    std::span<const std::string> m_arguments;
    std::size_t m_next = 0;
    std::size_t m_operandsBeforeTo = SIZE_MAX;
    CommandLine m_line;
    std::optional<ArgumentError> m_error;
};

} // namespace

std::variant<CommandLine, ArgumentError>
ParseCommandLine(const std::vector<std::string>& arguments) {
    return Parser(arguments).Run();
}

std::string UsageLine() {
    return "Usage: tellbrook-cli SOURCE DESTINATION [options]\n"
           "       tellbrook-cli --damaged-files IMAGE [MAP]\n"
           "       tellbrook-cli --files IMAGE [MAP]\n"
           "       tellbrook-cli --copy-files IMAGE [MAP] --to FOLDER [PATH...]\n"
           "       tellbrook-cli --carve IMAGE [MAP] --to FOLDER";
}

std::string HelpText() {
    constexpr std::size_t helpColumn = 26;
    std::string text =
        UsageLine() +
        "\n"
        "Copies SOURCE, a file or a whole device such as /dev/sr0, to DESTINATION in\n"
        "passes of shrinking block sizes, retrying only the ranges that failed.\n"
        "Ranges that never read are not written.\n\nOptions:\n";
    for (const Option& option : kOptions) {
        std::string names = option.shortName ? std::string{'-', option.shortName} + ", " : "    ";
        names += "--" + std::string(option.longName);
        if (!option.valueName.empty())
            names += " " + std::string(option.valueName);
        std::string line = "  " + names;
        line += line.size() + 2 <= helpColumn ? std::string(helpColumn - line.size(), ' ')
                                              : "\n" + std::string(helpColumn, ' ');
        for (const char c : option.help)
            line += c == '\n' ? "\n" + std::string(helpColumn, ' ') : std::string(1, c);
        text += line + "\n";
    }
    text += "\nExit status: 0 everything was copied, 1 some bytes could not be copied,\n"
            "2 refused or failed, 130 interrupted (Ctrl-C, SIGTERM or SIGHUP).\n"
            "With --damaged-files: 0 no file is damaged, 1 files are damaged or the list\n"
            "is incomplete, 2 the image, its map or its file system cannot be read.\n"
            "With --files and --copy-files: 0 every file is intact, 1 some are damaged\n"
            "(or could not be read), 2 refused or failed, 130 interrupted.\n"
            "With --carve: 0 every file found is whole, 1 some lie across lost bytes or\n"
            "PhotoRec failed, 2 refused (no PhotoRec, an image, map or folder that cannot\n"
            "be used), 130 interrupted (the files found until then are kept).\n";
    return text;
}
