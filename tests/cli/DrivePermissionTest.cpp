// The terminal program run by a normal user on a drive only root may open: the system's disk
// service (brought up by the test) asks polkit, which asks the user's text agent for an
// administrator's password, typed here on the agent's own pseudo-terminal.

#include "cli/CliStringIds.h"
#include "engine/StringIds.h"
#include "lang/BuiltInStrings.h"
#include "tests/support/DriveForTestUser.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Patience = std::chrono::seconds(60);

std::string English(int id) {
    return std::string(BuiltInString(id).value_or("?"));
}

std::string English(int id, const std::string& parameter) {
    std::string text = English(id);
    const std::size_t place = text.find("%1%");
    return place == std::string::npos ? text : text.replace(place, 3, parameter);
}

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 4093);
    return bytes;
}

[[noreturn]] void Exec(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

enum class Reading { More, Ended, TimedOut };

// Appends what fd gives next to into.
Reading ReadMore(int fd, std::string& into, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd wanted{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
        return Reading::TimedOut;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0)
        return Reading::Ended;
    into.append(buffer, static_cast<std::size_t>(got));
    return Reading::More;
}

// Reads what fd gives until it ends or deadline passes; false on the deadline.
bool ReadUntilEnd(int fd, std::string& into, Clock::time_point deadline) {
    Reading reading = Reading::More;
    while (reading == Reading::More)
        reading = ReadMore(fd, into, deadline);
    return reading == Reading::Ended;
}

// Reads fd until text has come; false when it ended or the deadline passed first.
bool ReadUntil(int fd, const std::string& text, std::string& into, Clock::time_point deadline) {
    while (into.find(text) == std::string::npos)
        if (ReadMore(fd, into, deadline) != Reading::More)
            return false;
    return true;
}

// A child process whose output comes from one descriptor, read until the child has closed
// it. A child still running at the end is killed.
class Child {
public:
    ~Child() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return m_pid; }

    // Reads the output to its end and gives the exit status; nothing when the child did not
    // end in time.
    std::optional<int> Wait(Clock::time_point deadline) {
        if (!ReadUntilEnd(m_output, m_text, deadline))
            return std::nullopt;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

    // Everything the child has written so far.
    const std::string& Text() const { return m_text; }

protected:
    Child() = default;

    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_text;
    std::optional<int> m_status;
};

// A program that waits for a line on its standard input before it begins, so that a polkit
// agent can be registered for its process id first. Output and errors go to one pipe.
class HeldProgram final : public Child {
public:
    explicit HeldProgram(const std::vector<std::string>& arguments) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(output[1], STDERR_FILENO);
            Exec(arguments);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }
    ~HeldProgram() {
        if (m_input >= 0)
            ::close(m_input);
    }

    void Release() {
        (void)!::write(m_input, "go\n", 3);
        ::close(m_input);
        m_input = -1;
    }

private:
    int m_input = -1;
};

// A program run as in a user's terminal window: on a pseudo-terminal of its own.
class OnTerminal final : public Child {
public:
    // keep, when given, stays open in the program as descriptor 3 (and alone of the pipe).
    explicit OnTerminal(const std::vector<std::string>& arguments, int keep = -1) {
        m_pid = ::forkpty(&m_output, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            if (keep >= 0 && keep != 3) {
                ::dup2(keep, 3);
                ::close(keep);
            }
            Exec(arguments);
        }
    }

    // Waits for the password prompt and types password at it.
    bool TypePassword(const std::string& password) {
        if (!ReadUntil(m_output, "Password:", m_text, Clock::now() + Patience) || !EchoTurnedOff())
            return false;
        const std::string typed = password + "\n";
        return ::write(m_output, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
    }

private:
    // The agent turns echo off for the password, discarding what was typed before: a
    // password typed as soon as the prompt shows could be lost, and the agent wait for ever.
    bool EchoTurnedOff() const {
        const auto deadline = Clock::now() + Patience;
        termios settings{};
        while (::tcgetattr(m_output, &settings) == 0 && (settings.c_lflag & ECHO) != 0) {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

// polkit's text agent for one process, as a user starts it in a terminal of its own.
class TextAgent {
public:
    TextAgent(const TestUser& user, pid_t process) {
        int notify[2];
        if (::pipe(notify) != 0)
            return;
        m_terminal.emplace(
            user.RunAs({"pkttyagent", "--process", std::to_string(process), "--notify-fd", "3"}),
            notify[1]);
        ::close(notify[1]);
        // The agent closes the descriptor once polkit has taken it on.
        std::string ignored;
        m_registered =
            m_terminal->Pid() > 0 && ReadUntilEnd(notify[0], ignored, Clock::now() + Patience);
        ::close(notify[0]);
    }

    bool Registered() const { return m_registered; }
    bool TypePassword(const std::string& password) { return m_terminal->TypePassword(password); }

private:
    std::optional<OnTerminal> m_terminal;
    bool m_registered = false;
};

class DrivePermissionTest : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = drive.SkipReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(drive.Prepare());
        std::filesystem::copy_file(TELLBROOK_CLI_PROGRAM, program);
    }

    // The job as the test user, held until released: sh gives way to the program under the
    // same process id, for which an agent can be registered first.
    std::vector<std::string> HeldJob() const {
        return user.RunAs({"sh", "-c", "read go && exec \"$0\" \"$@\"", program, "--yes",
                           "--no-map", loop.Path(), destination});
    }
    std::vector<std::string> Job() const {
        return user.RunAs({program, "--yes", "--no-map", loop.Path(), destination});
    }

    DriveForTestUser drive{Pattern(1024 * 1024 + 3072)};
    const TestUser& user = drive.user;
    const LoopDevice& loop = drive.loop;
    const std::string& backing = drive.backing;
    const std::string& destination = drive.destination;
    // Where the user can run it.
    std::string program = drive.dir.Path("tellbrook-cli");
};

TEST_F(DrivePermissionTest, WithoutAnAgentTheDriveIsRefusedWithTheHint) {
    HeldProgram cli(HeldJob());
    cli.Release();
    const std::optional<int> status = cli.Wait(Clock::now() + Patience);

    ASSERT_TRUE(status.has_value()) << cli.Text();
    EXPECT_EQ(*status, 2);
    EXPECT_NE(cli.Text().find(English(StringId::NoOneToAskPassword)), std::string::npos)
        << cli.Text();
    EXPECT_NE(cli.Text().find(English(StringId::DriveNotPermitted)), std::string::npos);
    EXPECT_NE(cli.Text().find(English(CliStringId::AdministratorHint)), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(DrivePermissionTest, TheAgentsPasswordPromptDecides) {
    const struct {
        const char* name;
        std::string password;
        int status;
        bool copied;
    } cases[] = {
        {"RightPassword", user.Password(), 0, true},
        {"WrongPassword", "not-the-password", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(destination);
        HeldProgram cli(HeldJob());
        TextAgent agent(user, cli.Pid());
        ASSERT_TRUE(agent.Registered());
        cli.Release();
        ASSERT_TRUE(agent.TypePassword(c.password));
        const std::optional<int> status = cli.Wait(Clock::now() + Patience);

        ASSERT_TRUE(status.has_value()) << cli.Text();
        EXPECT_EQ(*status, c.status) << cli.Text();
        EXPECT_NE(cli.Text().find(English(StringId::WaitingToRead, loop.Path())), std::string::npos)
            << cli.Text();
        if (c.copied)
            EXPECT_EQ(ReadBytes(destination), ReadBytes(backing));
        else
            EXPECT_NE(cli.Text().find(English(StringId::PasswordNotAccepted)), std::string::npos)
                << cli.Text();
    }
}

// In a terminal with no agent of its own, the program starts polkit's text agent itself,
// and the password is typed right there.
TEST_F(DrivePermissionTest, OnATerminalTheProgramAsksForThePasswordItself) {
    OnTerminal cli(Job());
    ASSERT_TRUE(cli.TypePassword(user.Password())) << cli.Text();
    const std::optional<int> status = cli.Wait(Clock::now() + Patience);

    ASSERT_TRUE(status.has_value()) << cli.Text();
    EXPECT_EQ(*status, 0) << cli.Text();
    EXPECT_NE(cli.Text().find(English(StringId::WaitingToRead, loop.Path())), std::string::npos);
    EXPECT_EQ(ReadBytes(destination), ReadBytes(backing));
}

} // namespace
