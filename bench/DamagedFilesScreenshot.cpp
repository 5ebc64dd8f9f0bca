#include "bench/DamagedFilesScreenshot.h"

#include "bench/BenchFiles.h"
#include "bench/CameraCard.h"
#include "bench/WindowPicture.h"
#include "tests/filesystems/TestImages.h"
#include "ui/frmDamagedFiles.h"
#include "ui/frmFiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

int MakeDamagedFilesScreenshot(const std::string& path) {
    const BenchDirectory dir(std::filesystem::temp_directory_path().string());
    const std::string image = dir.File("card.img");
    if (dir.Path().empty() || !MakeRescuedCard(dir.Path(), image))
        return 1;
    frmDamagedFiles dialog(nullptr, image);
    dialog.resize(560, 330);
    dialog.show();
    const auto* close = dialog.findChild<QPushButton*>(QStringLiteral("cmdClose"));
    while (dialog.isVisible() && close->text() != QLatin1String("Close"))
        QCoreApplication::processEvents();
    return SaveWindowPicture(dialog, path);
}

namespace {

// Photos taken and deleted again: the card keeps their names, and their content lies in its
// free space, where a search by content finds them.
bool AddDeletedPhotos(const std::string& dir, const std::string& image) {
    for (int number = 409; number <= 410; ++number) {
        QImage photo(640, 480, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 640, 480);
        sky.setColorAt(0, QColor::fromHsv(number * 37 % 360, 160, 230));
        sky.setColorAt(1, QColor::fromHsv(number * 91 % 360, 200, 90));
        painter.fillRect(photo.rect(), sky);
        painter.end();
        const std::string name = "IMG_0" + std::to_string(number) + ".JPG";
        const std::string local = dir + "/" + name;
        if (!photo.save(QString::fromStdString(local), "JPG", 90) ||
            !RunTool({"mcopy", "-i", image, local, "::DCIM/100CANON/" + name}))
            return false;
    }
    return RunTool(
        {"mdel", "-i", image, "::DCIM/100CANON/IMG_0409.JPG", "::DCIM/100CANON/IMG_0410.JPG"});
}

} // namespace

int MakeFilesScreenshot(const std::string& path) {
    const BenchDirectory dir(std::filesystem::temp_directory_path().string());
    const std::string image = dir.File("card.img");
    if (dir.Path().empty() || !MakeRescuedCard(dir.Path(), image) ||
        !AddDeletedPhotos(dir.Path(), image))
        return 1;
    frmFiles dialog(nullptr, image);
    dialog.resize(620, 460);
    dialog.show();
    const auto* status = dialog.findChild<QLabel*>(QStringLiteral("lblStatus"));
    while (dialog.isVisible() && !status->text().contains(QLatin1String("files,")))
        QCoreApplication::processEvents();
    // The search's summary is closed as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    closer.start(50);
    dialog.FindByContentInto(QString::fromStdString(dir.File("found")));
    closer.stop();
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("tvwFiles"));
    list->expandAll();
    return SaveWindowPicture(dialog, path);
}
