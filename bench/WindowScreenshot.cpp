#include "bench/WindowScreenshot.h"

#include "bench/BenchFiles.h"
#include "lang/mdlLang.h"
#include "settings/mdlOptions.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReadHookFileSystem.h"
#include "ui/frmProcess.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

int MakeWindowScreenshot(const std::string& path) {
    const BenchDirectory dir(std::filesystem::temp_directory_path().string());
    const std::string source = dir.File("scratched.iso");
    const std::string destination = dir.File("rescued.iso");
    if (dir.Path().empty() || !WriteTestFile(source, 3 * 1024 * 1024)) {
        std::fprintf(stderr, "could not write the source file\n");
        return 1;
    }
    // A scratch of scattered bad sectors, which the later passes narrow down, a single bad
    // spot, and a longer stretch that stays unreadable, with a weak spot in it over which
    // the drive takes seconds.
    FaultyFileSystem faults;
    for (std::int64_t sector = 0; sector < 12; ++sector)
        faults.badRanges.push_back({420000 + sector * 37000, 512});
    faults.badRanges.push_back({1600000, 512});
    faults.badRanges.push_back({2300000, 90000});
    faults.slowRanges.push_back({2350000, 1});
    faults.slowReadDelay = std::chrono::milliseconds(3600);
    ReadHookFileSystem files(faults);
    // The picture shows the four plain passes, in the third of which the weak spot is read.
    Options().SkipDamaged = false;
    frmProcess window(nullptr, source, destination, {32768, 8192, 2048, 512}, files);
    // A damaged disc reads slowly; the window shows it at screen rate meanwhile.
    files.beforeSourceRead = [](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    };

    // Taken in pass 3, once the drive has been waited for three seconds.
    const auto* pass = window.findChild<QLabel*>(QStringLiteral("lblPass"));
    const auto* waiting = window.findChild<QLabel*>(QStringLiteral("lblWaiting"));
    bool saved = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (saved || pass->text() != QLatin1String("3/4") ||
            !waiting->text().contains(QLatin1String(": 3 ")))
            return;
        saved = true;
        window.repaint();
        const QPixmap picture = window.screen()->grabWindow(window.winId());
        if (!picture.save(QString::fromStdString(path), "PNG"))
            std::fprintf(stderr, "could not save %s\n", path.c_str());
        window.close(); // the job ends as soon as the read under way returns
    });
    look.start(50);
    const auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    const QString close = QString::fromStdString(Language().LoadString(8));
    window.show();
    while (window.isVisible() && cancel->text() != close)
        QCoreApplication::processEvents();
    return saved && std::filesystem::exists(path) ? 0 : 1;
}
