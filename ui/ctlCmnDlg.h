#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class QFileDialog;
class QWidget;

// The standard dialogs of a window: open and save file, colour, font, printer and help.
// The settings are properties; a dialog is filled from them and its results are copied
// back. LastError tells the outcome: 0 after a confirmed dialog, CancelError after a
// cancelled or failed one, in which case no other property changes.
class ctlCmnDlg : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ctlCmnDlg)

public:
    static constexpr int CancelError = 32755;
    // Dialog option bits that the file dialogs honour.
    static constexpr int OFN_READONLY = 0x1;
    static constexpr int OFN_OVERWRITEPROMPT = 0x2;
    static constexpr int OFN_HIDEREADONLY = 0x4;
    static constexpr int OFN_PATHMUSTEXIST = 0x800;
    static constexpr int OFN_FILEMUSTEXIST = 0x1000;

    // holder: the window the dialogs are shown over.
    explicit ctlCmnDlg(QWidget* holder);

    // File dialogs.
    QString Filter;
    int FilterIndex = 0;
    int flags = 0;
    QString DialogTitle;
    QString InitDir;
    QString DefaultExt;
    int MaxFileSize = 260;
    // Colour, font and printer dialogs.
    int Color = 0; // 0x00BBGGRR
    int Copies = 1;
    QString FontName;
    int FontSize = 8;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikeThru = false;
    int FontCharset = 0;
    int FromPage = 0;
    int ToPage = 0;
    int Min = 0;
    int Max = 0;
    int Orientation = 1;
    bool PrinterDefault = true;
    // Help.
    QString HelpFile;
    QString HelpKey;
    int HelpCommand = 0;
    int HelpContext = 0;

    const QString& FileName() const { return m_fileName; }
    // Also sets FileTitle to the file name part.
    void SetFileName(const QString& fileName);
    const QString& FileTitle() const { return m_fileTitle; }
    int LastError() const { return m_lastError; }
    // No device context exists on this platform; always 0.
    int hdc() const { return 0; }

    void ShowOpen();
    void ShowSave();
    void ShowColor();
    void ShowFont();
    void ShowPrinter();
    void ShowHelp();
    // 1 to 6 run ShowOpen, ShowSave, ShowColor, ShowFont, ShowPrinter, ShowHelp.
    void SetAction(int action);

    // The properties that differ from their defaults, by name, and back: names not in
    // the map take their defaults.
    QVariantMap SaveProperties() const;
    void RestoreProperties(const QVariantMap& stored);

private:
    void ShowFileDialog(bool save);
    void ConfigureFileDialog(QFileDialog& dialog, bool save) const;

    QWidget* m_holder;
    QString m_fileName;
    QString m_fileTitle;
    int m_lastError = 0;
};
