#include "cli/TerminalQuestion.h"

#include "cli/CliStringIds.h"
#include "cli/InterruptSignal.h"
#include "lang/mdlLang.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kPollMilliseconds = 200;
constexpr std::size_t kLongestAnswer = 256;

std::string Folded(std::string text) {
    for (char& c : text)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The first character of a word, all of its UTF-8 bytes.
std::string FirstLetter(const std::string& word) {
    std::size_t length = word.empty() ? 0 : 1;
    while (length < word.size() && (static_cast<unsigned char>(word[length]) & 0xC0) == 0x80)
        ++length;
    return word.substr(0, length);
}

enum class LineRead { Line, End, Interrupted };

// One line of standard input. The wait is cut into short polls, so that Ctrl-C is seen
// even when it arrives just before the wait begins.
LineRead ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        if (InterruptRequested())
            return LineRead::Interrupted;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, kPollMilliseconds);
        if (ready < 0 && errno != EINTR)
            return LineRead::End;
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return LineRead::End;
        if (c == '\n')
            return LineRead::Line;
        if (line.size() < kLongestAnswer)
            line.push_back(c);
    }
}

std::optional<bool> Meaning(const std::string& answer, const std::string& yes,
                            const std::string& no) {
    const std::string given = Folded(Trimmed(answer));
    const std::string yesWord = Folded(yes);
    const std::string noWord = Folded(no);
    if (given.empty())
        return std::nullopt;
    if (given == yesWord)
        return true;
    if (given == noWord)
        return false;
    // A single letter is enough where the two words begin differently.
    if (FirstLetter(yesWord) != FirstLetter(noWord)) {
        if (given == FirstLetter(yesWord))
            return true;
        if (given == FirstLetter(noWord))
            return false;
    }
    return std::nullopt;
}

} // namespace

TerminalAnswer AskOnTerminal(const std::string& question, const std::string& yes,
                             const std::string& no) {
    std::string prompt = question + " [" + yes + "/" + no + "] ";
    for (;;) {
        WriteAll(STDERR_FILENO, prompt);
        std::string answer;
        const LineRead read = ReadLine(answer);
        if (read != LineRead::Line) {
            WriteAll(STDERR_FILENO, "\n");
            return read == LineRead::Interrupted ? TerminalAnswer::Interrupted : TerminalAnswer::No;
        }
        if (const std::optional<bool> meaning = Meaning(answer, yes, no))
            return *meaning ? TerminalAnswer::Yes : TerminalAnswer::No;
        prompt = Language().LoadStringParam(CliStringId::AnswerYesOrNo, yes, no) + " [" + yes +
                 "/" + no + "] ";
    }
}
