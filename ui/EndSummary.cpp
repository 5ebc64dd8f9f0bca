#include "ui/EndSummary.h"

#include "lang/LanguageWords.h"
#include "lang/mdlLang.h"
#include "ui/DamageScan.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int CaptionShowFiles = 322;
constexpr int CaptionOpenFolder = 323;
constexpr int TextLookingForFiles = 328;

QString Words(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

EndSummary::EndSummary(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setTextFormat(Qt::PlainText);
    lblSummary->setWordWrap(true);
    lblSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblSummary, 1);
    auto* buttons = new QHBoxLayout;
    cmdShowFiles = new QPushButton(Words(Language().LoadString(CaptionShowFiles)), this);
    cmdShowFiles->setObjectName(QStringLiteral("cmdShowFiles"));
    cmdOpenFolder = new QPushButton(Words(Language().LoadString(CaptionOpenFolder)), this);
    cmdOpenFolder->setObjectName(QStringLiteral("cmdOpenFolder"));
    for (QPushButton* button : {cmdShowFiles, cmdOpenFolder}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(cmdShowFiles, &QPushButton::clicked, this, &EndSummary::showFilesClicked);
    connect(cmdOpenFolder, &QPushButton::clicked, this, &EndSummary::OpenFolder);
}

EndSummary::~EndSummary() = default;

void EndSummary::Begin(const RescueOutcome& outcome, const std::string& mapPath) {
    m_outcome = outcome;
    // A drive as the destination has no folder of its own to open.
    cmdOpenFolder->setVisible(QFileInfo(Words(outcome.destination)).isFile());
    ShowSentences(nullptr);
    if (!WorthCheckingForDamage(outcome, !mapPath.empty())) {
        emit ready();
        return;
    }
    lblSummary->setText(lblSummary->text() + QLatin1Char(' ') +
                        Words(Language().LoadString(TextLookingForFiles)));
    m_scan = new DamageScan(this);
    connect(m_scan, &DamageScan::finished, this, [this] {
        ShowSentences(&m_scan->Result());
        emit ready();
    });
    m_scan->Start(outcome.destination, mapPath);
}

void EndSummary::ShowSentences(const DamagedFilesOfImage* damage) {
    QString text;
    for (const std::string& sentence :
         RescueSummary(m_outcome, damage, {TextsOf(Language()), ByteUnitNames(Language())})) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += Words(sentence);
    }
    lblSummary->setText(text);
    lblSummary->setAccessibleName(text);
}

QString EndSummary::Text() const {
    return lblSummary->text();
}

int EndSummary::HeightFor(int width) const {
    const QMargins margins = layout()->contentsMargins();
    const int text = lblSummary->heightForWidth(width - margins.left() - margins.right());
    const int needed = margins.top() + text + layout()->spacing() +
                       cmdShowFiles->sizeHint().height() + margins.bottom();
    return std::max(LeastHeight, needed);
}

void EndSummary::OpenFolder() const {
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QFileInfo(Words(m_outcome.destination)).absolutePath()));
}
