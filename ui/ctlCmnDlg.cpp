#include "ui/ctlCmnDlg.h"

#include "ui/BlockDeviceFilter.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <functional>
#include <vector>

namespace {

// "Text|*.txt;*.log|All files|*.*" as the file dialog's name filters. "*.*" means every
// file on this platform too, also those without an extension (most Linux files and devices).
QStringList NameFilters(const QString& filter) {
    QStringList filters;
    const QStringList items = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        QStringList patterns = items[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters << QStringLiteral("%1 (%2)").arg(items[i], patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

// The 1-based number of the filter the dialog shows as selected. The dialog may show a
// filter without its pattern list, so a name alone matches too.
int FilterNumber(const QStringList& filters, const QString& selected) {
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (filters[i] == selected || filters[i].startsWith(selected + QStringLiteral(" (")))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

QColor FromColorRef(int color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

int ToColorRef(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// One stored property: its name, its default, and how to read and write it.
struct Property {
    const char* name;
    QVariant defaultValue;
    std::function<QVariant(const ctlCmnDlg&)> get;
    std::function<void(ctlCmnDlg&, const QVariant&)> set;
};

template <typename T> Property Field(const char* name, T ctlCmnDlg::*member, T defaultValue) {
    return {name, QVariant::fromValue(defaultValue),
            [member](const ctlCmnDlg& dialog) { return QVariant::fromValue(dialog.*member); },
            [member](ctlCmnDlg& dialog, const QVariant& value) {
                dialog.*member = value.value<T>();
            }};
}

const std::vector<Property>& StoredProperties() {
    static const std::vector<Property> properties = {
        Field("Color", &ctlCmnDlg::Color, 0),
        Field("Copies", &ctlCmnDlg::Copies, 1),
        Field("DefaultExt", &ctlCmnDlg::DefaultExt, QString()),
        Field("DialogTitle", &ctlCmnDlg::DialogTitle, QString()),
        {"FileName", QString(), [](const ctlCmnDlg& d) { return QVariant(d.FileName()); },
         [](ctlCmnDlg& d, const QVariant& value) {
             d.SetFileName(value.toString());
         }},
        Field("Filter", &ctlCmnDlg::Filter, QString()),
        Field("FilterIndex", &ctlCmnDlg::FilterIndex, 0),
        Field("Flags", &ctlCmnDlg::flags, 0),
        Field("FontBold", &ctlCmnDlg::FontBold, false),
        Field("FontCharset", &ctlCmnDlg::FontCharset, 0),
        Field("FontItalic", &ctlCmnDlg::FontItalic, false),
        Field("FontName", &ctlCmnDlg::FontName, QString()),
        Field("FontSize", &ctlCmnDlg::FontSize, 8),
        Field("FontStrikeThru", &ctlCmnDlg::FontStrikeThru, false),
        Field("FontUnderline", &ctlCmnDlg::FontUnderline, false),
        Field("FromPage", &ctlCmnDlg::FromPage, 0),
        Field("HelpCommand", &ctlCmnDlg::HelpCommand, 0),
        Field("HelpContext", &ctlCmnDlg::HelpContext, 0),
        Field("HelpFile", &ctlCmnDlg::HelpFile, QString()),
        Field("HelpKey", &ctlCmnDlg::HelpKey, QString()),
        Field("InitDir", &ctlCmnDlg::InitDir, QString()),
        Field("Max", &ctlCmnDlg::Max, 0),
        Field("MaxFileSize", &ctlCmnDlg::MaxFileSize, 260),
        Field("Min", &ctlCmnDlg::Min, 0),
        Field("Orientation", &ctlCmnDlg::Orientation, 1),
        Field("PrinterDefault", &ctlCmnDlg::PrinterDefault, true),
        Field("ToPage", &ctlCmnDlg::ToPage, 0),
    };
    return properties;
}

} // namespace

ctlCmnDlg::ctlCmnDlg(QWidget* holder) : QObject(holder), m_holder(holder) {}

void ctlCmnDlg::SetFileName(const QString& fileName) {
    m_fileName = fileName;
    m_fileTitle = QFileInfo(fileName).fileName();
}

void ctlCmnDlg::ShowOpen() {
    ShowFileDialog(false);
}

void ctlCmnDlg::ShowSave() {
    ShowFileDialog(true);
}

void ctlCmnDlg::ShowFileDialog(bool save) {
    m_lastError = 0;
    QFileDialog dialog(m_holder);
    ConfigureFileDialog(dialog, save);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        m_lastError = CancelError;
        return;
    }
    SetFileName(dialog.selectedFiles().constFirst());
    FilterIndex = FilterNumber(dialog.nameFilters(), dialog.selectedNameFilter());
}

void ctlCmnDlg::ConfigureFileDialog(QFileDialog& dialog, bool save) const {
    // Qt's own dialog behaves the same on every desktop: the options below hold everywhere.
    QFileDialog::Options options =
        QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
    if (!(flags & OFN_OVERWRITEPROMPT))
        options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A rescue often starts from a whole drive (/dev/sr0): the Open dialog lists block
    // devices wherever they are, and no other special file.
    if (!save) {
        dialog.setFilter(dialog.filter() | QDir::System);
        dialog.setProxyModel(new BlockDeviceFilter(&dialog));
    }
    dialog.setFileMode(!save && (flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
    dialog.setWindowTitle(!DialogTitle.isEmpty() ? DialogTitle
                          : save                 ? QStringLiteral("Save As")
                                                 : QStringLiteral("Open"));
    dialog.setDefaultSuffix(DefaultExt);

    const QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(FilterIndex - 1, filters.constFirst()));
    }
    if (!InitDir.isEmpty())
        dialog.setDirectory(InitDir);
    if (!m_fileName.isEmpty()) {
        const QFileInfo proposed(m_fileName);
        if (proposed.isAbsolute())
            dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
}

void ctlCmnDlg::ShowColor() {
    m_lastError = 0;
    QColorDialog dialog(FromColorRef(Color), m_holder);
    if (dialog.exec() != QDialog::Accepted) {
        m_lastError = CancelError;
        return;
    }
    Color = ToColorRef(dialog.selectedColor());
}

void ctlCmnDlg::ShowFont() {
    m_lastError = 0;
    QFont initial(FontName, FontSize > 0 ? FontSize : 8, FontBold ? QFont::Bold : QFont::Normal,
                  FontItalic);
    initial.setUnderline(FontUnderline);
    initial.setStrikeOut(FontStrikeThru);
    bool confirmed = false;
    const QFont chosen = QFontDialog::getFont(&confirmed, initial, m_holder);
    if (!confirmed) {
        m_lastError = CancelError;
        return;
    }
    FontName = chosen.family();
    FontSize = chosen.pointSize();
    FontBold = chosen.weight() > QFont::Medium;
    FontItalic = chosen.italic();
    FontUnderline = chosen.underline();
    FontStrikeThru = chosen.strikeOut();
}

void ctlCmnDlg::ShowPrinter() {
    m_lastError = 0;
    QPrinter printer;
    printer.setCopyCount(Copies);
    printer.setFromTo(FromPage, ToPage);
    QPrintDialog dialog(&printer, m_holder);
    dialog.setMinMax(Min, Max);
    if (dialog.exec() != QDialog::Accepted) {
        m_lastError = CancelError;
        return;
    }
    Copies = printer.copyCount();
    FromPage = printer.fromPage();
    ToPage = printer.toPage();
}

void ctlCmnDlg::ShowHelp() {
    m_lastError = 0;
    if (HelpFile.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFile)))
        m_lastError = CancelError;
}

void ctlCmnDlg::SetAction(int action) {
    switch (action) {
    case 1:
        ShowOpen();
        break;
    case 2:
        ShowSave();
        break;
    case 3:
        ShowColor();
        break;
    case 4:
        ShowFont();
        break;
    case 5:
        ShowPrinter();
        break;
    case 6:
        ShowHelp();
        break;
    default:
        break;
    }
}

QVariantMap ctlCmnDlg::SaveProperties() const {
    QVariantMap stored;
    for (const Property& property : StoredProperties()) {
        const QVariant value = property.get(*this);
        if (value != property.defaultValue)
            stored.insert(QString::fromLatin1(property.name), value);
    }
    return stored;
}

void ctlCmnDlg::RestoreProperties(const QVariantMap& stored) {
    for (const Property& property : StoredProperties())
        property.set(*this,
                     stored.value(QString::fromLatin1(property.name), property.defaultValue));
}
