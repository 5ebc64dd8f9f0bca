#include "app/mdlMain.h"
#include "engine/NumberFormat.h"
#include "platform/KeyboardLocale.h"
#include "platform/UserLocale.h"

#include <QApplication>
#include <QFont>
#include <QInputMethod>
#include <QLocale>

namespace {

// The user's own digit grouping and decimal mark for every count and percentage shown.
void UseSystemNumberSeparators() {
    const QLocale system = QLocale::system();
    SetNumberSeparators(
        {system.groupSeparator().toStdString(), system.decimalPoint().toStdString()});
}

// The windowing layer knows the language of the keyboard; the core asks through this.
void ProvideKeyboardLocale() {
    SetKeyboardLocaleProvider([] {
        return LocaleIdFromName(QGuiApplication::inputMethod()->locale().name().toStdString());
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tellbrook"));
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 8));
    UseSystemNumberSeparators();
    ProvideKeyboardLocale();
    Main();
    return QApplication::exec();
}
