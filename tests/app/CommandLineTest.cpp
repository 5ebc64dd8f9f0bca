// The program's command for translators: the English language template, written without a
// window, and an exit code a script can trust.
#include "app/CommandLine.h"

#include "lang/LanguageTemplate.h"
#include "tests/support/TempDir.h"
#include "ui/BusyPointer.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<char> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(CommandLineTest, TheTemplateCommandIsFoundAmongTheArguments) {
    using Arguments = std::vector<const char*>;
    const struct {
        Arguments arguments;
        std::optional<std::string> file;
    } cases[] = {
        {{"tellbrook"}, std::nullopt},
        {{"tellbrook", "-platform", "offscreen"}, std::nullopt},
        {{"tellbrook", "--write-language-template", "Tellbro_xx.lng"}, "Tellbro_xx.lng"},
        {{"tellbrook", "-platform", "offscreen", "--write-language-template", "a b.lng"},
         "a b.lng"},
        {{"tellbrook", "--write-language-template"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(LanguageTemplateRequest(static_cast<int>(c.arguments.size()), c.arguments.data()),
                  c.file);
    }
}

// The busy pointer shows while the template is written, and is gone afterwards.
TEST(CommandLineTest, WritesTheTemplateUnderTheBusyPointer) {
    TempDir dir;
    const std::string file = dir.Path("Tellbro_xx.lng");
    const std::string expected = dir.Path("expected.lng");
    ASSERT_TRUE(WriteLanguageTemplate(expected));

    InstallBusyPointer();
    std::optional<Qt::CursorShape> whileWriting;
    QTimer::singleShot(0, [&] {
        if (const QCursor* cursor = QApplication::overrideCursor())
            whileWriting = cursor->shape();
    });
    std::ostringstream errors;
    EXPECT_EQ(WriteLanguageTemplateCommand(file, errors), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(ReadText(file), ReadText(expected));
    EXPECT_EQ(whileWriting, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The built program, started as a translator would start it, on a machine without a desktop.
TEST(CommandLineTest, TheProgramWritesTheTemplateAndEndsWithoutAWindow) {
    TempDir dir;
    const std::string expected = dir.Path("expected.lng");
    ASSERT_TRUE(WriteLanguageTemplate(expected));
    const std::string runtime = dir.Path("runtime");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const struct {
        const char* what;
        std::string arguments;
        std::string file;
        int exitCode;
        std::string message;
    } cases[] = {
        {"a new file", "--write-language-template '" + dir.Path("Tellbro_xx.lng") + "'",
         dir.Path("Tellbro_xx.lng"), 0, ""},
        {"a folder that does not exist",
         "--write-language-template '" + dir.Path("missing/Tellbro_xx.lng") + "'",
         dir.Path("missing/Tellbro_xx.lng"), 1,
         "tellbrook: cannot write the language template to \"" +
             dir.Path("missing/Tellbro_xx.lng") + "\": No such file or directory\n"},
        {"no file named", "--write-language-template", "", 2,
         "tellbrook: --write-language-template needs the name of the file to write\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No display and no platform chosen, and the user's settings out of reach: the
        // windows would hang here until the time-out, or leave settings behind.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                                    "LSAN_OPTIONS=suppressions='" TELLBROOK_LSAN_SUPPRESSIONS
                                    "' XDG_RUNTIME_DIR='" +
                                    runtime + "' XDG_CONFIG_HOME='" + dir.Path("config") +
                                    "' timeout 60 '" TELLBROOK_PROGRAM "' " + c.arguments + " 2>'" +
                                    dir.Path("errors") + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        EXPECT_EQ(ReadText(dir.Path("errors")), c.message);
        if (c.exitCode == 0) {
            EXPECT_EQ(ReadText(c.file), ReadText(expected));
        } else if (!c.file.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.file));
        }
        EXPECT_FALSE(std::filesystem::exists(dir.Path("config"))) << "the windows ran";
    }
}

} // namespace
