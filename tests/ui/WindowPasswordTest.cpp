// The window run by a normal user on a drive only root may open, under a desktop without a
// polkit agent: the system's disk service (brought up by the test) asks polkit, which asks the
// program's own agent, whose dialog the test answers as the user would.

#include "tests/support/DriveForTestUser.h"
#include "tests/ui/JobWindowDefaults.h"
#include "tests/ui/WindowProbe.h"
#include "ui/frmPassword.h"
#include "ui/frmProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Patience = std::chrono::seconds(90);

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
}

// Runs body in a process of its own as user, with the user's groups and no more, and returns
// its exit status; nothing when it did not end in time.
std::optional<int> AsUser(const TestUser& user, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::initgroups(user.Name().c_str(), user.Gid()) == 0 &&
                             ::setresgid(user.Gid(), user.Gid(), user.Gid()) == 0 &&
                             ::setresuid(user.Uid(), user.Uid(), user.Uid()) == 0;
        ::_exit(dropped ? body() : 125);
    }
    const auto deadline = Clock::now() + Patience;
    int status = 0;
    while (child > 0 && Clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    return std::nullopt;
}

// What the user saw and did, written by the window's process for the test to read.
class Report {
public:
    explicit Report(std::string path) : m_out(path) {}
    void Line(const std::string& text) { m_out << text << '\n' << std::flush; }

private:
    std::ofstream m_out;
};

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Text(const QWidget& dialog, const char* name) {
    if (const auto* box = dialog.findChild<QComboBox*>(QLatin1String(name)))
        return box->currentText().toStdString() + (box->isEnabled() ? "" : " (only one)");
    return Caption(dialog, name);
}

class WindowPasswordTest : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = drive.SkipReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(drive.Prepare());
    }

    // The window's job on the drive, as the user: each password dialog is answered with the
    // next of passwords, Try again is clicked whenever it shows, and the report says what
    // each dialog said, when Try again showed and the log at the end.
    std::optional<int> RunWindowAsUser(const std::vector<std::string>& passwords) {
        return AsUser(user, [&] {
            UseJobWindowDefaults();
            Report report(reportPath);
            frmProcess window(nullptr, loop.Path(), destination, {65536, 512});
            std::size_t typed = 0;
            QTimer answerer;
            answerer.setInterval(10);
            QObject::connect(&answerer, &QTimer::timeout, [&] {
                if (auto* dialog = qobject_cast<frmPassword*>(QApplication::activeModalWidget())) {
                    report.Line("asked: " + Text(*dialog, "lblMessage") + " | " +
                                Text(*dialog, "lblNote") + " | " +
                                Text(*dialog, "cboAdministrator"));
                    if (typed == passwords.size())
                        return dialog->reject();
                    dialog->findChild<QLineEdit*>(QStringLiteral("txtPassword"))
                        ->setText(QString::fromStdString(passwords[typed++]));
                    dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
                    return;
                }
                if (auto* again = window.findChild<QPushButton*>(QStringLiteral("cmdTryAgain"));
                    again->isVisible()) {
                    report.Line("try again, beside " + Caption(window, "cmdCancel"));
                    again->click();
                }
            });
            answerer.start();
            window.show();
            const auto deadline = Clock::now() + Patience;
            while (window.isVisible() && Clock::now() < deadline &&
                   (LogLines(window).empty() ||
                    LogLines(window).back().find("duplicated") == std::string::npos))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (const std::string& line : LogLines(window))
                report.Line("log: " + line);
            return 0;
        });
    }

    DriveForTestUser drive{Pattern(512 * 1024 + 1536)};
    const TestUser& user = drive.user;
    const LoopDevice& loop = drive.loop;
    const std::string& destination = drive.destination;
    std::string reportPath = drive.out + "/report.txt";
};

// A wrong password is asked again, three times in all; after the third the window keeps its
// log and offers Try again, which asks anew, and the right password copies the drive.
TEST_F(WindowPasswordTest, TheWindowsOwnDialogAsksAgainAndTheRightPasswordCopiesTheDrive) {
    const std::optional<int> status =
        RunWindowAsUser({"wrong-1", "wrong-2", "wrong-3", user.Password()});

    ASSERT_TRUE(status.has_value()) << "the window's job did not end";
    ASSERT_EQ(*status, 0);
    const std::string asked =
        "asked: An administrator's password is needed to open " + loop.Path() + ".";
    const std::string admin = user.Name() + " (only one)";
    const std::string waiting = "log: Waiting for permission to read " + loop.Path() + "...";
    EXPECT_EQ(ReadLines(reportPath),
              (std::vector<std::string>{
                  asked + " |  | " + admin,
                  asked + " | That password was not accepted. Type it again. | " + admin,
                  asked + " | That password was not accepted. Type it again. | " + admin,
                  "try again, beside Close",
                  asked + " |  | " + admin,
                  waiting,
                  "log: The administrator's password was not accepted: permission to open the "
                  "drive was refused.",
                  waiting,
                  "log: Read 9 of 9 blocks (100.00%)",
                  "log: File duplicated after 1 passes.",
              }));
    EXPECT_EQ(ReadBytes(destination), ReadBytes(drive.backing));
}

// Cancel in the dialog is the user's choice not to go on: the window closes, nothing is
// written.
TEST_F(WindowPasswordTest, CancelInTheDialogEndsTheJob) {
    const std::optional<int> status = RunWindowAsUser({});

    ASSERT_TRUE(status.has_value()) << "the window's job did not end";
    ASSERT_EQ(*status, 0);
    EXPECT_EQ(ReadLines(reportPath).size(), 2u) << "one dialog, one line of the log";
    EXPECT_FALSE(std::filesystem::exists(destination));
}

} // namespace
