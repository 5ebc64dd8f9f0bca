/*
 * Lets the user pick one language from a list whose check marks act like radio buttons. The caller
 * sets the language class and the captions after construction and before the first show, when Load
 * reads them. Clicks on a mark and moves of the selection both end in lstLanguage_ItemCheck, which
 * leaves a single row marked. The choice reaches the language class only when OK is pressed.
 */
#include "ui/frmLanguage.h"

#include "lang/clsLanguage.h"
#include "ui/DialogFrame.h"

#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kLocaleRole = Qt::UserRole;

// An empty caption counts as not set, so the dialog has readable texts even when the caller
// supplies none.
QString OrDefault(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

} // namespace

frmLanguage::frmLanguage(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLanguage"));
    SetFixedDialogFrame(*this, QSize(243, 108));

    lstLanguage = AddControl<QListWidget>(this, "lstLanguage", {4, 4, 160, 100});
    cmdOK = AddControl<QPushButton>(this, "cmdOK", {166, 4, 75, 23});
    cmdOK->setText(QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdCancel = AddControl<QPushButton>(this, "cmdCancel", {166, 28, 75, 23});
    cmdCancel->setText(QStringLiteral("Cancel"));

    // Any change of an item's data is a change of its mark: texts and values are written
    // before the item joins the list.
    connect(lstLanguage, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { lstLanguage_ItemCheck(lstLanguage->row(item)); });
    // The mark follows the selection, by mouse or by arrow keys.
    connect(lstLanguage, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lstLanguage_ItemCheck(row);
    });
    connect(cmdOK, &QPushButton::clicked, this, &frmLanguage::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmLanguage::showEvent(QShowEvent* event) {
    if (!m_loaded) {
        // Filled once: a later show keeps the rows and the mark, where a second Load would append
        // the languages again.
        m_loaded = true;
        Load();
    }
    QDialog::showEvent(event);
}

void frmLanguage::Load() {
    setWindowTitle(OrDefault(xLocalizeCaption, "Language..."));
    cmdCancel->setText(OrDefault(xLocalizeCancel, "Cancel"));
    cmdOK->setText(OrDefault(xLocalizeOK, "OK"));

    // Without a language class the count is 0, the list stays empty and OK is disabled below, so
    // the loops do not reach the null pointer.
    const std::int32_t count = xLanguageClass ? xLanguageClass->LanguageCount() : 0;
    int marked = -1;
    for (std::int32_t index = 0; index < count; ++index) {
        const std::int32_t localeId = xLanguageClass->LanguageLocaleID(index);
        auto* item =
            new QListWidgetItem(QString::fromStdString(xLanguageClass->LanguageText(index)));
        item->setData(kLocaleRole, localeId);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        lstLanguage->addItem(item);
        // The id returned for index -1 is the one to mark. If no row has it, marked stays -1 and
        // no row is selected here.
        if (localeId == xLanguageClass->LanguageLocaleID(-1)) {
            item->setCheckState(Qt::Checked);
            marked = index;
        }
    }
    if (count == 0) {
        cmdOK->setEnabled(false);
        cmdCancel->setEnabled(true);
    }
    // Start the keyboard on the marked language; otherwise the list's first focus would
    // select, and so mark, the top item.
    if (marked >= 0)
        lstLanguage->setCurrentRow(marked);
}

// Setting a mark raises itemChanged, which calls this again; InItemCheck stops that recursion.
// Clicking the marked row's box to clear it also arrives here, and the row is marked again, so the
// user cannot leave the list without a mark that way.
void frmLanguage::lstLanguage_ItemCheck(int index) {
    if (InItemCheck)
        return;
    InItemCheck = true;
    for (int row = 0; row < lstLanguage->count(); ++row)
        lstLanguage->item(row)->setCheckState(row == index ? Qt::Checked : Qt::Unchecked);
    InItemCheck = false;
}

void frmLanguage::cmdOK_Click() {
    for (int row = 0; row < lstLanguage->count(); ++row) {
        const QListWidgetItem* item = lstLanguage->item(row);
        // One row at most is marked, so the first one found settles it. With none marked, the
        // dialog is accepted and the language left as it was.
        if (item->checkState() != Qt::Unchecked) {
            xLanguageClass->LocaleID(item->data(kLocaleRole).toInt());
            break;
        }
    }
    accept();
}
