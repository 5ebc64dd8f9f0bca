#include "ui/frmOptions.h"

#include "lang/mdlLang.h"
#include "settings/mdlOptions.h"
#include "ui/DialogFrame.h"

#include <QCheckBox>
#include <QPushButton>
#include <algorithm>

frmOptions::frmOptions(QWidget* owner) : frmOptions(owner, Language()) {}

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
    cmdOK = AddControl<QPushButton>(this, "cmdOK", {8, 124, 76, 23});
    cmdCancel = AddControl<QPushButton>(this, "cmdCancel", {88, 124, 76, 23});
    cmdOK->setDefault(true);

    LocalizeCaptions();
    chkShowDetails->setChecked(Options().Details);
    chkFlushingWrite->setChecked(Options().FlushingWrite);
    chkEmptyDestination->setChecked(Options().EmptyDestination);
    chkRescueMap->setChecked(Options().RescueMap);
    chkSkipDamaged->setChecked(Options().SkipDamaged);
    chkFilesFirst->setChecked(Options().FilesFirst);
    chkFilesOnly->setChecked(Options().FilesOnly);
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
    cmdOK->setText(text(1));
    cmdCancel->setText(text(2));
    FitCheckBoxes();
}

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
    setFixedWidth(std::max(168, right + 4));
}

void frmOptions::cmdOK_Click() {
    Options().Details = chkShowDetails->checkState() != Qt::Unchecked;
    Options().FlushingWrite = chkFlushingWrite->checkState() != Qt::Unchecked;
    Options().EmptyDestination = chkEmptyDestination->checkState() != Qt::Unchecked;
    Options().RescueMap = chkRescueMap->checkState() != Qt::Unchecked;
    Options().SkipDamaged = chkSkipDamaged->checkState() != Qt::Unchecked;
    Options().FilesFirst = chkFilesFirst->checkState() != Qt::Unchecked;
    Options().FilesOnly = chkFilesOnly->checkState() != Qt::Unchecked;
    accept();
}
