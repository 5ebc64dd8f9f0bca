// What the progress window costs, with its details panel: the engine benchmark's healthy
// 1 GiB job and its job of 512-byte blocks, each run through a real progress window and
// through a host that does nothing, side by side in one run; what handing a read that must
// wait on the drive to the window's reader thread costs, on reads from the disk; and the
// window against the terminal program on a source not in the page cache.
//
//   tellbrook_ui_bench [--dir DIR] [--fast-dir DIR] [--rounds N]
//   tellbrook_ui_bench screenshot FILE.png [LANGUAGE.lng]
//   tellbrook_ui_bench damaged-files-screenshot FILE.png
//   tellbrook_ui_bench files-screenshot FILE.png
//   tellbrook_ui_bench main-window-screenshot FILE.png
//   tellbrook_ui_bench drive-chooser-screenshot FILE.png     (as root)
//
// Without a display the window runs on Qt's offscreen platform; under xvfb-run (or on a
// desktop) it runs on the X server, where every repaint really goes to the screen.

#include "bench/BenchFiles.h"
#include "bench/DamagedFilesScreenshot.h"
#include "bench/MainWindowScreenshot.h"
#include "bench/Rounds.h"
#include "bench/WindowScreenshot.h"
#include "cli/TerminalProgram.h"
#include "lang/mdlLang.h"
#include "settings/mdlOptions.h"
#include "ui/frmProcess.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Shows a window as the main window would and waits until its job has ended; the job runs
// inside the window's event processing.
bool WindowJob(const std::string& source, const std::string& destination,
               const std::vector<std::int32_t>& sizes) {
    frmProcess window(nullptr, source, destination, sizes);
    const auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    const QString close = QString::fromStdString(Language().LoadString(8));
    window.show();
    while (window.isVisible() && cancel->text() != close)
        QCoreApplication::processEvents();
    // Only a job that copied everything shows "-" as its pass.
    return window.findChild<QLabel*>(QStringLiteral("lblPass"))->text() == QLatin1String("-");
}

bool BenchHealthy(const std::string& directory, int rounds) {
    const BenchDirectory dir(directory);
    const std::string source = dir.File("healthy-1GiB");
    const std::string destination = dir.File("copy");
    if (dir.Path().empty() || !WriteTestFile(source, 1024 * MiB)) {
        std::printf("1. could not write a 1 GiB file under %s\n", directory.c_str());
        return false;
    }
    WarmPageCache(source);
    const auto [window, null] = MeasureAgainstNothing("progress window", WindowJob, source,
                                                      destination, DefaultSizes, rounds);

    std::printf("1. Healthy 1 GiB file in the page cache, sizes 32768 8192 2048 512 "
                "(best of %d rounds)\n",
                rounds);
    for (const Method* method : {&window, &null})
        std::printf("   %-24s %7.3f s wall  %7.3f s cpu%s\n", method->name,
                    method->best.wallSeconds, method->best.cpuSeconds,
                    method->ok ? "" : "  (failed)");
    if (!window.ok || !null.ok)
        return false;
    std::printf("   %-24s %7.3f wall    %7.3f cpu     (target <= 1.10)\n",
                "window / nothing:", window.best.wallSeconds / null.best.wallSeconds,
                window.best.cpuSeconds / null.best.cpuSeconds);
    return true;
}

// A file of length bytes under directory copied in blocks of 512 bytes through the window and
// through the host that does nothing, reported per block as figure number with heading.
bool BenchSmallBlocks(int number, const std::string& directory, std::int64_t length,
                      const std::string& heading, const char* target, int rounds) {
    const BenchDirectory dir(directory);
    const std::string source = dir.File("healthy");
    const std::string destination = dir.File("copy");
    const auto blocks = static_cast<double>(length / 512);
    if (dir.Path().empty() || !WriteTestFile(source, length)) {
        std::printf("%d. could not write the test file under %s\n", number, directory.c_str());
        return false;
    }
    const auto [window, null] =
        MeasureAgainstNothing("progress window", WindowJob, source, destination, {512}, rounds);

    std::printf("\n%d. %s (best of %d rounds)\n", number, heading.c_str(), rounds);
    for (const Method* method : {&window, &null})
        std::printf("   %-24s %7.0f ns/block wall  %7.0f ns/block cpu%s\n", method->name,
                    method->best.wallSeconds / blocks * 1e9, method->best.cpuSeconds / blocks * 1e9,
                    method->ok ? "" : "  (failed)");
    if (!window.ok || !null.ok)
        return false;
    std::printf("   %-24s %+7.3f us wall  %+7.3f us cpu   %s\n", "window adds per block:",
                (window.best.wallSeconds - null.best.wallSeconds) / blocks * 1e6,
                (window.best.cpuSeconds - null.best.cpuSeconds) / blocks * 1e6, target);
    return true;
}

bool BenchFinest(const std::string& fastDirectory, int rounds) {
    return BenchSmallBlocks(2, fastDirectory, 64 * MiB,
                            "64 MiB file, one size of 512 bytes, on " + fastDirectory,
                            "(target <= 3 us)", rounds);
}

// Every read of a 512-byte block from the disk goes around the page cache, so the window
// hands each one to its reader thread and waits for it, where the host that does nothing
// reads in place: the difference is what the handoff costs.
bool BenchDiskReads(const std::string& directory, int rounds) {
    return BenchSmallBlocks(4, directory, 4 * MiB,
                            "4 MiB file, one size of 512 bytes, read from the disk under " +
                                directory + ", every read past the page cache",
                            "", rounds);
}

// A source not in the page cache, as a drive never is, copied by the window and by the
// terminal program's own code at one size; their rates side by side.
bool BenchWindowAgainstTerminal(const std::string& directory, const std::string& fastDirectory,
                                std::int64_t length, std::int32_t size, int rounds) {
    const BenchDirectory dir(directory);
    const BenchDirectory fastDir(fastDirectory);
    const std::string source = dir.File("healthy");
    const std::string destination = fastDir.File("copy");
    if (dir.Path().empty() || fastDir.Path().empty() || !WriteTestFile(source, length)) {
        std::printf("5. could not write the test file under %s\n", directory.c_str());
        return false;
    }
    const auto cleanUp = [&] {
        RemoveFile(destination);
        DropFromPageCache(source);
    };
    std::vector<Method> methods = {
        {"progress window", [&] { return WindowJob(source, destination, {size}); }, cleanUp},
        {"tellbrook-cli",
         [&] {
             return RunTerminalProgram({"-q", "--yes", "--no-map", "--sizes", std::to_string(size),
                                        source, destination},
                                       "") == 0;
         },
         cleanUp},
    };
    Measure(methods, rounds);
    const double mebibytes = static_cast<double>(length) / static_cast<double>(MiB);
    std::printf("   blocks of %d bytes, %.0f MiB\n", size, mebibytes);
    for (const Method& method : methods)
        std::printf("   %-24s %8.1f MiB/s  %7.3f s cpu%s\n", method.name,
                    mebibytes / method.best.wallSeconds, method.best.cpuSeconds,
                    method.ok ? "" : "  (failed)");
    if (!methods[0].ok || !methods[1].ok)
        return false;
    std::printf("   %-24s %8.2f x the terminal program's rate (target >= 0.95)\n",
                "window:", methods[1].best.wallSeconds / methods[0].best.wallSeconds);
    return true;
}

bool BenchUncached(const std::string& directory, const std::string& fastDirectory, int rounds) {
    std::printf("\n5. A file dropped from the page cache before each copy, read from %s, "
                "copied to %s (best of %d rounds)\n",
                directory.c_str(), fastDirectory.c_str(), rounds);
    const bool large =
        BenchWindowAgainstTerminal(directory, fastDirectory, 256 * MiB, 32768, rounds);
    std::fflush(stdout);
    return BenchWindowAgainstTerminal(directory, fastDirectory, 32 * MiB, 512, rounds) && large;
}

// What opening, showing and closing the window costs by itself: a job on an empty file.
bool BenchEmpty(const std::string& directory, int rounds) {
    const BenchDirectory dir(directory);
    const std::string source = dir.File("empty");
    const std::string destination = dir.File("copy");
    if (dir.Path().empty() || !WriteTestFile(source, 0))
        return false;
    const auto [window, null] =
        MeasureAgainstNothing("progress window", WindowJob, source, destination, {512}, rounds);
    std::printf("\n3. Empty file: the window's own cost, opened, shown and closed (best of %d "
                "rounds)\n",
                rounds);
    for (const Method* method : {&window, &null})
        std::printf("   %-24s %7.2f ms wall  %7.2f ms cpu%s\n", method->name,
                    method->best.wallSeconds * 1e3, method->best.cpuSeconds * 1e3,
                    method->ok ? "" : "  (failed)");
    return window.ok && null.ok;
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--dir DIR] [--fast-dir DIR] [--rounds N]\n"
                 "       %s screenshot FILE.png [LANGUAGE.lng]\n"
                 "       %s damaged-files-screenshot FILE.png\n"
                 "       %s files-screenshot FILE.png\n"
                 "       %s main-window-screenshot FILE.png\n"
                 "       %s drive-chooser-screenshot FILE.png\n"
                 "       %s password-screenshot FILE.png\n",
                 program, program, program, program, program, program, program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    SetDefaultOptions();
    Options().Details = true; // the default, measured with the panel and its grid
    Options().EmptyDestination = true;
    Options().FlushingWrite = false;
    // The map's cost is figure 1's; here the window is held against a host that keeps none.
    Options().RescueMap = false;
    Language().LoadLanguage();
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "screenshot") {
        // A language file shows the window as its translators' users see it.
        if (argc == 4) {
            if (!Language().LoadLanguageIni(argv[3])) {
                std::fprintf(stderr, "%s is not a language file\n", argv[3]);
                return 2;
            }
            Language().LocaleID(Language().LanguageLocaleID(Language().LanguageCount() - 1));
        }
        return MakeWindowScreenshot(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "damaged-files-screenshot")
        return MakeDamagedFilesScreenshot(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "files-screenshot")
        return MakeFilesScreenshot(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "main-window-screenshot")
        return MakeMainWindowScreenshot(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "drive-chooser-screenshot")
        return MakeDriveChooserScreenshot(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "password-screenshot")
        return MakePasswordDialogScreenshot(argv[2]);

    std::string directory = std::filesystem::temp_directory_path().string();
    std::string fastDirectory = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : directory;
    int rounds = 3;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size())
            return Usage(argv[0]);
        const std::string value = arguments[i + 1].toStdString();
        if (arguments[i] == QLatin1String("--dir"))
            directory = value;
        else if (arguments[i] == QLatin1String("--fast-dir"))
            fastDirectory = value;
        else if (arguments[i] == QLatin1String("--rounds") && arguments[i + 1].toInt() > 0)
            rounds = arguments[i + 1].toInt();
        else
            return Usage(argv[0]);
    }

    std::printf("Progress window on the \"%s\" platform\n\n",
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    bool ok = BenchHealthy(directory, rounds);
    std::fflush(stdout);
    ok = BenchFinest(fastDirectory, rounds) && ok;
    std::fflush(stdout);
    ok = BenchEmpty(directory, rounds) && ok;
    std::fflush(stdout);
    ok = BenchDiskReads(directory, rounds) && ok;
    std::fflush(stdout);
    ok = BenchUncached(directory, fastDirectory, rounds) && ok;
    return ok ? 0 : 1;
}
