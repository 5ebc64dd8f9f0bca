/*
 * Builds a small fixed-size box of labels and opens its two link labels through a replaceable
 * function. The constructor lays out the controls with the built-in captions; the first show then
 * applies the caller's x properties, so these must be set before that. While the box is visible, a
 * timer compares the mouse position with the two links and underlines the one under it. A click on
 * either link ends in OpenAddress, which drops addresses with other schemes before the opener is
 * called.
 */
#include "ui/frmAbout.h"

#include "ui/AboutFacts.h"
#include "ui/DialogFrame.h"
#include "ui/LinkLabel.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

namespace {

// 20 checks a second while the box is visible.
constexpr int kUnderlineIntervalMs = 50;

// Sizes are in points and may be fractional, hence setPointSizeF: the small texts use 8.25.
QFont ArialFont(qreal points, bool bold = false, bool italic = false) {
    // Requested as Arial; fontconfig maps it to a metric-compatible face where Arial is
    // missing, so the texts fit the layout.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Label is QLabel for plain texts and LinkLabel for the two links, so both kinds get the same
// font, alignment and text format.
template <typename Label>
Label* MakeLabel(QWidget* parent, const char* name, QRect geometry, const QFont& font,
                 Qt::Alignment alignment, const QString& text = {}) {
    auto* label = AddControl<Label>(parent, name, geometry);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignTop);
    // Texts may come from a language file: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// Keeps the hourglass up while the desktop is asked to open an address.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // does that on every way out of the scope, and copying is deleted because a copy would restore
    // twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A label sized to its text grows from its top-left corner.
void SetTextSized(QLabel& label, const QString& text) {
    // The text must be set first, as sizeHint is computed from it.
    label.setText(text);
    label.resize(label.sizeHint());
}

} // namespace

QString FormatVersion(int major, int minor, int revision) {
    // The widths are minimums padded with zeros: 2, 5, 120 gives "2.05.0120", and a minor number
    // of 123 stays "123".
    return QStringLiteral("%1.%2.%3")
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(revision, 4, 10, QLatin1Char('0'));
}

bool IsOverLabel(const QPoint& point, const QRect& rect) {
    // Computed from the width because QRect::right() is left + width - 1. With left 44 and width
    // 90, x from 44 to 134 counts as inside, one pixel further than QRect::contains goes.
    return point.x() >= rect.left() && point.x() <= rect.left() + rect.width() &&
           point.y() >= rect.top() && point.y() <= rect.top() + rect.height();
}

bool IsOpenableAddress(const QString& address) {
    const QUrl url(address.trimmed());
    // An address without a scheme still parses as a valid relative URL; its empty scheme then
    // fails the comparison below.
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("http") ||
           scheme == QLatin1String("https");
}

// All controls are children of the dialog and go with it. Title, version, web address and legal
// notice stay empty here, since Load fills them at the first show.
frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner), m_opener([](const QUrl& address) { QDesktopServices::openUrl(address); }) {
    setObjectName(QStringLiteral("frmAbout"));
    SetFixedDialogFrame(*this, QSize(314, 121), Qt::Tool);

    const QFont plain = ArialFont(8.25);
    const QFont bold = ArialFont(8.25, true);
    lblTitle =
        MakeLabel<QLabel>(this, "lblTitle", {4, 4, 306, 20}, ArialFont(12, true), Qt::AlignHCenter);
    lblVersion = MakeLabel<QLabel>(this, "lblVersion", {4, 24, 306, 13}, plain, Qt::AlignHCenter);
    lblAuthorC = MakeLabel<QLabel>(this, "lblAuthorC", {4, 46, 40, 13}, plain, Qt::AlignLeft,
                                   QStringLiteral("Author:"));
    lblAuthor = MakeLabel<QLabel>(this, "lblAuthor", {44, 46, 77, 14}, bold, Qt::AlignLeft);
    lblEmailC = MakeLabel<QLabel>(this, "lblEmailC", {4, 62, 40, 13}, plain, Qt::AlignLeft,
                                  QStringLiteral("E-mail:"));
    lblEmail = MakeLabel<LinkLabel>(this, "lblEmail", {44, 62, 90, 14}, bold, Qt::AlignLeft);
    lblURLC = MakeLabel<QLabel>(this, "lblURLC", {4, 78, 40, 13}, plain, Qt::AlignLeft,
                                QStringLiteral("URL:"));
    lblURL = MakeLabel<LinkLabel>(this, "lblURL", {44, 78, 199, 14}, bold, Qt::AlignLeft);
    lblCopyright = MakeLabel<QLabel>(this, "lblCopyright", {4, 104, 306, 14},
                                     ArialFont(8.25, true, true), Qt::AlignHCenter);

    // These two replace the sizes given above by the size of the text, so the underline check
    // covers just the words and not the empty space beside them.
    SetTextSized(*lblAuthor, QString::fromUtf8(AboutFacts::Author));
    SetTextSized(*lblEmail, QString::fromUtf8(AboutFacts::Email));

    // Only set up here; showEvent starts it and hideEvent stops it.
    tmrUnderline = new QTimer(this);
    tmrUnderline->setObjectName(QStringLiteral("tmrUnderline"));
    tmrUnderline->setInterval(kUnderlineIntervalMs);
    connect(tmrUnderline, &QTimer::timeout, this, &frmAbout::tmrUnderline_Timer);
    connect(lblEmail, &LinkLabel::clicked, this, &frmAbout::lblEmail_Click);
    connect(lblURL, &LinkLabel::clicked, this, &frmAbout::lblURL_Click);
}

// The opener must be callable: OpenAddress invokes it without a check, and an empty std::function
// throws.
void frmAbout::SetOpener(Opener opener) {
    m_opener = std::move(opener);
}

void frmAbout::showEvent(QShowEvent* event) {
    // Load runs once. Changes to the x properties after the first show have no effect, while the
    // timer restarts at every show.
    if (!m_loaded) {
        m_loaded = true;
        Load();
    }
    tmrUnderline->start();
    QDialog::showEvent(event);
}

void frmAbout::hideEvent(QHideEvent* event) {
    tmrUnderline->stop();
    QDialog::hideEvent(event);
}

void frmAbout::Load() {
    // Each caption falls back separately, so a language file may supply some of them and leave the
    // others empty.
    setWindowTitle(xLocalizeCaption.isEmpty() ? QStringLiteral("About...") : xLocalizeCaption);
    if (!xLocalizeAuthor.isEmpty())
        lblAuthorC->setText(xLocalizeAuthor);
    if (!xLocalizeEmail.isEmpty())
        lblEmailC->setText(xLocalizeEmail);
    if (!xLocalizeURL.isEmpty())
        lblURLC->setText(xLocalizeURL);
    if (parentWidget())
        setWindowIcon(parentWidget()->window()->windowIcon());
    // lblEmail_Click takes the mail subject from this label, so the title has to be in place
    // before a link can be clicked.
    lblTitle->setText(QString::fromUtf8(AboutFacts::Title));
    // The click handler opens this string and not the label text, but both are set from it here
    // and so stay equal.
    m_urlLink = xURL.isEmpty() ? QString::fromUtf8(AboutFacts::WebAddress) : xURL;
    SetTextSized(*lblURL, m_urlLink);
    lblVersion->setText(FormatVersion(AboutFacts::VersionMajor, AboutFacts::VersionMinor,
                                      AboutFacts::VersionRevision));
    lblCopyright->setText(QString::fromUtf8(AboutFacts::LegalNotice));
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // Esc closes; every other key is swallowed, so Enter does nothing either.
    if (event->key() == Qt::Key_Escape)
        reject();
    // QDialog's own key handling is not called, so the reject() above is what makes Esc work.
    event->accept();
}

void frmAbout::lblEmail_Click() {
    // The result has the form mailto:address?subject=title. QUrl parses tolerantly and encodes
    // spaces in the title.
    OpenAddress(QStringLiteral("mailto:") + lblEmail->text() + QStringLiteral("?subject=") +
                lblTitle->text());
}

void frmAbout::lblURL_Click() {
    OpenAddress(m_urlLink);
}

void frmAbout::OpenAddress(const QString& address) {
    // A refused address is ignored without a message, as this is the one way from both links to
    // the opener.
    if (!IsOpenableAddress(address))
        return;
    const BusyCursor busy;
    m_opener(QUrl(address.trimmed()));
}

void frmAbout::tmrUnderline_Timer() {
    // Purely geometric: the mouse may be over another window that covers this one.
    const QPoint mouse = mapFromGlobal(QCursor::pos());
    // The labels' geometry is in the dialog's coordinates, which is why the mouse position is
    // mapped to the dialog first. SetUnderlined is called only when the state changes, not at
    // every tick.
    for (LinkLabel* label : {lblEmail, lblURL}) {
        const bool over = IsOverLabel(mouse, label->geometry());
        if (over != label->IsUnderlined())
            label->SetUnderlined(over);
    }
}
