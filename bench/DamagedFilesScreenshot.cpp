#include "bench/DamagedFilesScreenshot.h"

#include "bench/BenchFiles.h"
#include "bench/CameraCard.h"
#include "bench/WindowPicture.h"
#include "ui/frmDamagedFiles.h"
#include "ui/frmFiles.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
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

int MakeFilesScreenshot(const std::string& path) {
    const BenchDirectory dir(std::filesystem::temp_directory_path().string());
    const std::string image = dir.File("card.img");
    if (dir.Path().empty() || !MakeRescuedCard(dir.Path(), image))
        return 1;
    frmFiles dialog(nullptr, image);
    dialog.resize(620, 400);
    dialog.show();
    const auto* status = dialog.findChild<QLabel*>(QStringLiteral("lblStatus"));
    while (dialog.isVisible() && !status->text().contains(QLatin1String("files,")))
        QCoreApplication::processEvents();
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("tvwFiles"));
    list->expandAll();
    return SaveWindowPicture(dialog, path);
}
