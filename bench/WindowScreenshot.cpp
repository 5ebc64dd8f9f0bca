#include "bench/WindowScreenshot.h"

#include "bench/BenchFiles.h"
#include "lang/mdlLang.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReadHookFileSystem.h"
#include "ui/frmProcess.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

// Blocks processed and blocks in the pass, from a label such as "12/64".
std::pair<int, int> Progress(const QLabel& label) {
    const QStringList parts = label.text().remove(QLatin1Char(',')).split(QLatin1Char('/'));
    return parts.size() == 2 ? std::pair{parts[0].toInt(), parts[1].toInt()} : std::pair{0, 0};
}

} // namespace

int MakeWindowScreenshot(const std::string& path) {
    const BenchDirectory dir(std::filesystem::temp_directory_path().string());
    const std::string source = dir.File("scratched.iso");
    const std::string destination = dir.File("rescued.iso");
    if (dir.Path().empty() || !WriteTestFile(source, 3 * 1024 * 1024)) {
        std::fprintf(stderr, "could not write the source file\n");
        return 1;
    }
    // A scratch of scattered bad sectors, which the later passes narrow down, a single bad
    // spot, and a longer stretch that stays unreadable.
    FaultyFileSystem faults;
    for (std::int64_t sector = 0; sector < 12; ++sector)
        faults.badRanges.push_back({420000 + sector * 37000, 512});
    faults.badRanges.push_back({1600000, 512});
    faults.badRanges.push_back({2300000, 90000});
    ReadHookFileSystem files(faults);
    frmProcess window(nullptr, source, destination, {32768, 8192, 2048, 512}, files);
    const auto* pass = window.findChild<QLabel*>(QStringLiteral("lblPass"));
    const auto* processed = window.findChild<QLabel*>(QStringLiteral("lblBlocksProcessed"));

    bool saved = false;
    files.beforeSourceRead = [&](int) {
        // A damaged disc reads slowly; the window shows it at screen rate meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        const auto [done, count] = Progress(*processed);
        if (saved || pass->text() != QLatin1String("3/4") || 2 * done < count)
            return;
        saved = true;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                window.repaint();
                const QPixmap picture = window.screen()->grabWindow(window.winId());
                if (!picture.save(QString::fromStdString(path), "PNG"))
                    std::fprintf(stderr, "could not save %s\n", path.c_str());
            },
            Qt::QueuedConnection);
    };
    const auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    const QString close = QString::fromStdString(Language().LoadString(8));
    window.show();
    while (window.isVisible() && cancel->text() != close)
        QCoreApplication::processEvents();
    return saved && std::filesystem::exists(path) ? 0 : 1;
}
