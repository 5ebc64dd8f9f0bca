#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class LinkLabel;
class QLabel;
class QTimer;
class QUrl;

// "major.minor.revision": the minor number at least two digits, the revision at least
// four, longer numbers in full (1, 0, 19 gives "1.00.0019").
QString FormatVersion(int major, int minor, int revision);

// Whether point lies on rect, edges included: left <= x <= left + width and
// top <= y <= top + height.
bool IsOverLabel(const QPoint& point, const QRect& rect);

// Whether an address may be handed to the desktop: only mailto:, http: and https:. The web
// address can come from a language file, and must never start a program or open a file.
bool IsOpenableAddress(const QString& address);

// The About box: title, version, author, the e-mail and web links, and the legal notice.
// The caller sets the x properties, shows it modally and discards it afterwards.
class frmAbout : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    // Hands an address to the desktop; replaceable so tests can see what would open.
    using Opener = std::function<void(const QUrl& address)>;

    explicit frmAbout(QWidget* owner = nullptr);

    // Set before showing; an empty text keeps the built-in value.
    QString xLocalizeCaption; // caption, "About..."
    QString xLocalizeAuthor;  // "Author:"
    QString xLocalizeEmail;   // "E-mail:"
    QString xLocalizeURL;     // "URL:"
    QString xURL;             // web address shown and opened

    void SetOpener(Opener opener);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Load();
    void lblEmail_Click();
    void lblURL_Click();
    void tmrUnderline_Timer();
    void OpenAddress(const QString& address);

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblAuthorC;
    QLabel* lblAuthor;
    QLabel* lblEmailC;
    LinkLabel* lblEmail;
    QLabel* lblURLC;
    LinkLabel* lblURL;
    QLabel* lblCopyright;
    QTimer* tmrUnderline;

    QString m_urlLink; // what lblURL opens; its shown text is the same address
    Opener m_opener;
    bool m_loaded = false;
};
