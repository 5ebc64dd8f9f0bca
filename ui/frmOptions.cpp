/*
 * Builds the options dialog from the option set and writes the controls back on OK. The
 * constructor creates the controls, has LocalizeCaptions fill in the texts, then loads the values.
 * The layout depends on the texts: LocalizeCaptions ends in FitCheckBoxes, which sets the dialog's
 * width from the widest check box and calls PlaceLimits, which wraps the limit captions to that
 * width and sets the height. Until OK, changes live only in the controls.
 */
#include "ui/frmOptions.h"

#include "lang/mdlLang.h"
#include "settings/mdlOptions.h"
#include "ui/DialogFrame.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <tuple>
#include <utility>

frmOptions::frmOptions(QWidget* owner) : frmOptions(owner, Language()) {}

// language is kept by reference, so it must outlive the dialog.
frmOptions::frmOptions(QWidget* owner, const clsLanguage& language)
    : QDialog(owner), m_language(language) {
    setObjectName(QStringLiteral("frmOptions"));
    SetFixedDialogFrame(*this, QSize(168, 151));

    chkShowDetails = AddControl<QCheckBox>(this, "chkShowDetails", {4, 4, 160, 13});
    chkFlushingWrite = AddControl<QCheckBox>(this, "chkFlushingWrite", {4, 20, 160, 13});
    chkEmptyDestination = AddControl<QCheckBox>(this, "chkEmptyDestination", {4, 36, 160, 13});
    chkRescueMap = AddControl<QCheckBox>(this, "chkRescueMap", {4, 52, 160, 13});
    chkSkipDamaged = AddControl<QCheckBox>(this, "chkSkipDamaged", {4, 68, 160, 13});
    chkFilesFirst = AddControl<QCheckBox>(this, "chkFilesFirst", {4, 84, 160, 13});
    // Beside the switch it belongs to, and only with it.
    chkFilesOnly = AddControl<QCheckBox>(this, "chkFilesOnly", {20, 100, 144, 13});
    // Makes one caption with its number box. The y of 0 is provisional: PlaceLimits positions both
    // once the caption's text, and so its height, is known.
    const auto limit = [this](const char* label, const char* box, std::int32_t seconds) {
        auto* caption = AddControl<QLabel>(this, label, {4, 0, 160, 13});
        caption->setWordWrap(true);
        auto* value = AddControl<QSpinBox>(this, box, {4, 0, 76, 20});
        // A week: longer than anyone waits for a drive, short enough to type.
        value->setRange(0, 7 * 24 * 3600);
        // The range has to be set first: a spin box starts with 0 to 99 and would cut 300 down to
        // 99. A negative setting shows as 0 and one above 604800 as 604800; OK then writes back
        // the number shown.
        value->setValue(std::max<std::int32_t>(seconds, 0));
        caption->setBuddy(value);
        return std::pair{caption, value};
    };
    std::tie(lblGiveUpAfter, txtGiveUpAfter) =
        limit("lblGiveUpAfter", "txtGiveUpAfter", Options().GiveUpAfter);
    std::tie(lblOutageLimit, txtOutageLimit) =
        limit("lblOutageLimit", "txtOutageLimit", Options().OutageLimit);
    cmdOK = AddControl<QPushButton>(this, "cmdOK", {8, 124, 76, 23});
    cmdCancel = AddControl<QPushButton>(this, "cmdCancel", {88, 124, 76, 23});
    cmdOK->setDefault(true);

    // Comes after the last control is created, because it sets their texts and places the limits
    // and buttons.
    LocalizeCaptions();
    chkShowDetails->setChecked(Options().Details);
    chkFlushingWrite->setChecked(Options().FlushingWrite);
    chkEmptyDestination->setChecked(Options().EmptyDestination);
    chkRescueMap->setChecked(Options().RescueMap);
    chkSkipDamaged->setChecked(Options().SkipDamaged);
    chkFilesFirst->setChecked(Options().FilesFirst);
    chkFilesOnly->setChecked(Options().FilesOnly);
    // The toggled signal is connected only after the boxes are loaded, so the starting state of
    // the dependent box is set here.
    chkFilesOnly->setEnabled(Options().FilesFirst);
    connect(chkFilesFirst, &QCheckBox::toggled, chkFilesOnly, &QCheckBox::setEnabled);

    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmOptions::LocalizeCaptions() {
    const auto text = [this](std::int32_t id) {
        return QString::fromStdString(m_language.LoadString(id));
    };
    setWindowTitle(text(100));
    chkShowDetails->setText(text(101));
    chkFlushingWrite->setText(text(102));
    chkEmptyDestination->setText(text(103));
    chkRescueMap->setText(text(110));
    chkSkipDamaged->setText(text(120));
    chkFilesFirst->setText(text(190));
    chkFilesOnly->setText(text(201));
    lblGiveUpAfter->setText(text(279));
    lblOutageLimit->setText(text(280));
    // What each option does and when to change it, where a first-time user looks for it.
    const std::pair<QWidget*, int> tips[] = {
        {chkShowDetails, 303}, {chkFlushingWrite, 304}, {chkEmptyDestination, 305},
        {chkRescueMap, 306},   {chkSkipDamaged, 307},   {chkFilesFirst, 308},
        {chkFilesOnly, 309},   {txtGiveUpAfter, 310},   {txtOutageLimit, 311}};
    for (const auto& [control, id] : tips)
        control->setToolTip(text(id));
    cmdOK->setText(text(1));
    cmdCancel->setText(text(2));
    FitCheckBoxes();
}

// Starts from 164 on each call, so shorter captions let the dialog shrink again. If the indented
// box at x 20 needs 160 pixels, right becomes 180: the boxes at x 4 become 176 wide, the indented
// one stays at 160, and the dialog becomes 184 wide.
void frmOptions::FitCheckBoxes() {
    // Check-box indicators are wider in some styles than the layout allows for; a caption
    // that would be cut widens its box and the dialog instead. Every box reaches as far
    // right as the widest needs.
    int right = 164;
    const auto boxes = {chkShowDetails, chkFlushingWrite, chkEmptyDestination, chkRescueMap,
                        chkSkipDamaged, chkFilesFirst,    chkFilesOnly};
    for (const QCheckBox* box : boxes)
        right = std::max(right, box->x() + box->sizeHint().width());
    for (QCheckBox* box : boxes)
        box->resize(right - box->x(), box->height());
    // The width must be fixed before PlaceLimits reads it to wrap the captions.
    setFixedWidth(std::max(168, right + 4));
    PlaceLimits();
}

// With captions 13 high, the first stands at 120 with its box on rows 135 to 154, the second at
// 160 with its box on 175 to 194, the buttons at 204, and the dialog is 231 high. bottom() is the
// last row inside a widget, so adding 6 leaves five free rows and adding 5 leaves four.
void frmOptions::PlaceLimits() {
    const int width = this->width() - 8;
    int y = 120;
    for (auto [caption, value] :
         {std::pair{lblGiveUpAfter, txtGiveUpAfter}, std::pair{lblOutageLimit, txtOutageLimit}}) {
        const int height = caption->heightForWidth(width);
        caption->setGeometry(4, y, width, height);
        value->move(4, y + height + 2);
        y = value->geometry().bottom() + 6;
    }
    cmdOK->move(cmdOK->x(), y + 4);
    cmdCancel->move(cmdCancel->x(), y + 4);
    setFixedHeight(cmdOK->geometry().bottom() + 5);
}

void frmOptions::cmdOK_Click() {
    Options().Details = chkShowDetails->checkState() != Qt::Unchecked;
    Options().FlushingWrite = chkFlushingWrite->checkState() != Qt::Unchecked;
    Options().EmptyDestination = chkEmptyDestination->checkState() != Qt::Unchecked;
    Options().RescueMap = chkRescueMap->checkState() != Qt::Unchecked;
    Options().SkipDamaged = chkSkipDamaged->checkState() != Qt::Unchecked;
    Options().FilesFirst = chkFilesFirst->checkState() != Qt::Unchecked;
    // Written even while the box is disabled, so switching chkFilesFirst off does not lose this
    // choice.
    Options().FilesOnly = chkFilesOnly->checkState() != Qt::Unchecked;
    Options().GiveUpAfter = txtGiveUpAfter->value();
    Options().OutageLimit = txtOutageLimit->value();
    accept();
}
