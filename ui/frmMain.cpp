#include "ui/frmMain.h"

#include "lang/mdlLang.h"
#include "platform/ProgramDirectory.h"
#include "settings/mdlOptions.h"
#include "ui/BlockSizeList.h"
#include "ui/DriveList.h"
#include "ui/MessageBoxCaptions.h"
#include "ui/UserGuide.h"
#include "ui/ctlCmnDlg.h"
#include "ui/frmAbout.h"
#include "ui/frmDamagedFiles.h"
#include "ui/frmDrives.h"
#include "ui/frmFiles.h"
#include "ui/frmLanguage.h"
#include "ui/frmOptions.h"
#include "ui/frmProcess.h"
#include "ui/mdlCustomBox.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>
#include <QUrl>
#include <algorithm>

// The icon lives in this library's resources; a static library must register them itself.
static void InitResources() {
    Q_INIT_RESOURCE(ui);
}

namespace {

constexpr int ClientHeight = 202;
// The drive buttons stand right of the path rows and take the width their captions need;
// the window ends a margin after them, and the Process button keeps to that edge.
constexpr int DriveButtonLeft = 331;
constexpr int DriveButtonLeast = 60;
constexpr int HintLeft = 190;
constexpr int HintTop = 58;
constexpr int RightMargin = 4;
constexpr QSize ProcessButtonSize(76, 23);
constexpr int ProcessButtonTop = 174;
const char* const Title = "Tellbrook";

QString Text(int id) {
    return QString::fromStdString(::Language().LoadString(id));
}

template <typename T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// Only a move the user makes into a path box selects its whole text, so that typing replaces
// it. Focus that comes back to the box (from its own right-click menu, a dialog, another
// window) leaves the text and the cursor as they were: a key typed then must not replace a
// path the user was editing.
bool UserMovedInto(Qt::FocusReason reason) {
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::MouseFocusReason:
        return true;
    default:
        return false;
    }
}

// The width button needs to show its caption whole at the given height.
int CaptionWidth(const QPushButton& button, QSize size) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = QRect(QPoint(), size);
    const int bevel =
        size.width() -
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
    return button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width() + bevel;
}

// A caption longer than the button's place widens the button to the left: its right edge stays
// where the window's layout puts it.
void FitToCaption(QPushButton& button, QRect place) {
    place.setLeft(std::min(place.left(), place.right() + 1 - CaptionWidth(button, place.size())));
    button.setGeometry(place);
}

} // namespace

frmMain::frmMain(std::function<void()> shutDown, FileSystem& files)
    : m_shutDown(std::move(shutDown)), m_files(files) {
    InitResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(Title));
    setWindowIcon(QIcon(QStringLiteral(":/tellbrook.svg")));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    BuildControls();
    BuildMenus();
    m_cmn1 = Named(new ctlCmnDlg(this), "cmn1");
    m_cmn1->RestoreProperties({{QStringLiteral("Filter"), QStringLiteral("All files|*.*")},
                               {QStringLiteral("FilterIndex"), 1}});

    LocalizeCaptions();
    txtFrom->setText(QString::fromStdString(::Options().FileFrom));
    txtTo->setText(QString::fromStdString(::Options().FileTo));
    UpdateProcessButton();
    // The window opens with the source box focused and its whole text selected.
    txtFrom->setFocus();
    txtFrom->selectAll();
}

frmMain::~frmMain() = default;

void frmMain::BuildControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);

    lblFrom = Named(new QLabel(client), "lblFrom");
    lblFrom->setGeometry(4, 8, 60, 13);
    txtFrom = Named(new QLineEdit(client), "txtFrom");
    txtFrom->setGeometry(68, 4, 240, 19);
    cmdFrom = Named(new QPushButton(QStringLiteral("..."), client), "cmdFrom");
    cmdFrom->setGeometry(308, 4, 19, 19);
    lblTo = Named(new QLabel(client), "lblTo");
    lblTo->setGeometry(4, 30, 60, 13);
    txtTo = Named(new QLineEdit(client), "txtTo");
    txtTo->setGeometry(68, 26, 240, 19);
    cmdTo = Named(new QPushButton(QStringLiteral("..."), client), "cmdTo");
    cmdTo->setGeometry(308, 28, 19, 19);
    lblHint = Named(new QLabel(client), "lblHint");
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHint->setForegroundRole(QPalette::PlaceholderText);
    cmdFromDrive = Named(new QPushButton(client), "cmdFromDrive");
    cmdToDrive = Named(new QPushButton(client), "cmdToDrive");
    fraBlocks = Named(new QGroupBox(client), "fraBlocks");
    fraBlocks->setGeometry(4, 52, 177, 145);
    lstBlocks = Named(new QListWidget(fraBlocks), "lstBlocks");
    lstBlocks->setGeometry(8, 16, 160, 120);
    cmdProcess = Named(new QPushButton(client), "cmdProcess");
    cmdProcess->setDefault(true);

    // Captions can come from a language file: never let one be taken for markup.
    for (QLabel* label : {lblFrom, lblTo})
        label->setTextFormat(Qt::PlainText);
    lblFrom->setBuddy(txtFrom);
    lblTo->setBuddy(txtTo);
    for (QPushButton* browse : {cmdFrom, cmdTo, cmdFromDrive, cmdToDrive})
        browse->setAutoDefault(true);
    QWidget::setTabOrder(txtFrom, cmdFrom);
    QWidget::setTabOrder(cmdFrom, cmdFromDrive);
    QWidget::setTabOrder(cmdFromDrive, txtTo);
    QWidget::setTabOrder(txtTo, cmdTo);
    QWidget::setTabOrder(cmdTo, cmdToDrive);
    QWidget::setTabOrder(cmdToDrive, lstBlocks);
    QWidget::setTabOrder(lstBlocks, cmdProcess);

    m_blockSizes = new BlockSizeList(lstBlocks, this);
    connect(m_blockSizes, &BlockSizeList::changed, this, &frmMain::UpdateProcessButton);
    // The boxes mirror the two path options on every change, exactly as typed.
    connect(txtFrom, &QLineEdit::textChanged, this, [this](const QString& text) {
        ::Options().FileFrom = text.toStdString();
        UpdateProcessButton();
    });
    connect(txtTo, &QLineEdit::textChanged, this, [this](const QString& text) {
        ::Options().FileTo = text.toStdString();
        UpdateProcessButton();
    });
    txtFrom->installEventFilter(this);
    txtTo->installEventFilter(this);
    connect(cmdFrom, &QPushButton::clicked, this, &frmMain::OpenCommand);
    connect(cmdTo, &QPushButton::clicked, this, &frmMain::SaveAsCommand);
    connect(cmdFromDrive, &QPushButton::clicked, this, [this] { ChooseDrive(*txtFrom); });
    connect(cmdToDrive, &QPushButton::clicked, this, [this] { ChooseDrive(*txtTo); });
    connect(cmdProcess, &QPushButton::clicked, this, &frmMain::ProcessCommand);
}

QAction* frmMain::AddMenuItem(QMenu* menu, const char* name) {
    return Named(menu->addAction(QString()), name);
}

void frmMain::BuildMenus() {
    mnuFile = Named(menuBar()->addMenu(QString()), "mnuFile");
    mnuFileOpen = AddMenuItem(mnuFile, "mnuFileOpen");
    mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSaveAs = AddMenuItem(mnuFile, "mnuFileSaveAs");
    mnuFileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Named(mnuFile->addSeparator(), "mnuFile0");
    mnuFileProcess = AddMenuItem(mnuFile, "mnuFileProcess");
    Named(mnuFile->addSeparator(), "mnuFile1");
    mnuFileExit = AddMenuItem(mnuFile, "mnuFileExit");
    mnuTools = Named(menuBar()->addMenu(QString()), "mnuTools");
    mnuToolsLanguage = AddMenuItem(mnuTools, "mnuToolsLanguage");
    mnuToolsOptions = AddMenuItem(mnuTools, "mnuToolsOptions");
    Named(mnuTools->addSeparator(), "mnuTools0");
    mnuToolsDamagedFiles = AddMenuItem(mnuTools, "mnuToolsDamagedFiles");
    mnuToolsFiles = AddMenuItem(mnuTools, "mnuToolsFiles");
    mnuHelp = Named(menuBar()->addMenu(QString()), "mnuHelp");
    mnuHelpContents = AddMenuItem(mnuHelp, "mnuHelpContents");
    mnuHelpContents->setShortcut(QKeySequence::HelpContents);
    Named(mnuHelp->addSeparator(), "mnuHelp0");
    mnuHelpAbout = AddMenuItem(mnuHelp, "mnuHelpAbout");

    connect(mnuFileOpen, &QAction::triggered, this, &frmMain::OpenCommand);
    connect(mnuFileSaveAs, &QAction::triggered, this, &frmMain::SaveAsCommand);
    connect(mnuFileProcess, &QAction::triggered, this, &frmMain::ProcessCommand);
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuToolsLanguage, &QAction::triggered, this, &frmMain::LanguageCommand);
    connect(mnuToolsOptions, &QAction::triggered, this, &frmMain::OptionsCommand);
    connect(mnuToolsDamagedFiles, &QAction::triggered, this, &frmMain::DamagedFilesCommand);
    connect(mnuToolsFiles, &QAction::triggered, this, &frmMain::FilesCommand);
    connect(mnuHelpContents, &QAction::triggered, this, &frmMain::GuideCommand);
    connect(mnuHelpAbout, &QAction::triggered, this, &frmMain::AboutCommand);
}

void frmMain::LocalizeCaptions() {
    mnuFile->setTitle(Text(10));
    mnuFileOpen->setText(Text(11));
    mnuFileSaveAs->setText(Text(12));
    mnuFileProcess->setText(Text(13));
    // The tab puts "Alt+F4" in the shortcut column; the system's own Alt+F4 closes the window.
    mnuFileExit->setText(Text(14) + QStringLiteral("\tAlt+F4"));
    mnuTools->setTitle(Text(20));
    mnuToolsLanguage->setText(Text(21));
    mnuToolsOptions->setText(Text(22));
    mnuToolsDamagedFiles->setText(Text(150));
    mnuToolsFiles->setText(Text(210));
    mnuHelp->setTitle(Text(30));
    mnuHelpContents->setText(Text(376));
    mnuHelpAbout->setText(Text(31));
    const auto& sizes = BlockSizeList::Sizes();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        m_blockSizes->AddActions()[i]->setText(
            QString::fromStdString(::Language().LoadStringParam(41, sizes[i].captionText)));
    }
    m_blockSizes->ClearAction()->setText(Text(42));
    lblFrom->setText(Text(50));
    lblTo->setText(Text(51));
    fraBlocks->setTitle(Text(52));
    cmdProcess->setText(Text(53));
    cmdFromDrive->setText(Text(240));
    cmdToDrive->setText(Text(241));
    // Both buttons read "Drive...": a screen reader says which box each one fills.
    cmdFromDrive->setAccessibleName(Text(300));
    cmdToDrive->setAccessibleName(Text(301));
    lblHint->setText(Text(302));
    PlaceButtons();
}

void frmMain::PlaceButtons() {
    const QSize driveSize(DriveButtonLeast, 21);
    const int driveWidth = std::max({DriveButtonLeast, CaptionWidth(*cmdFromDrive, driveSize),
                                     CaptionWidth(*cmdToDrive, driveSize)});
    cmdFromDrive->setGeometry(DriveButtonLeft, 3, driveWidth, driveSize.height());
    cmdToDrive->setGeometry(DriveButtonLeft, 25, driveWidth, driveSize.height());
    const int clientWidth = DriveButtonLeft + driveWidth + RightMargin;
    FitToCaption(*cmdProcess, QRect(QPoint(clientWidth - RightMargin - ProcessButtonSize.width(),
                                           ProcessButtonTop),
                                    ProcessButtonSize));
    // Right of the block sizes, above Process.
    lblHint->setGeometry(HintLeft, HintTop, clientWidth - RightMargin - HintLeft,
                         ProcessButtonTop - HintTop - 4);
    centralWidget()->setFixedSize(clientWidth, ClientHeight);
    setFixedSize(clientWidth, ClientHeight + menuBar()->sizeHint().height());
}

void frmMain::UpdateProcessButton() {
    cmdProcess->setEnabled(!txtTo->text().isEmpty() && !txtFrom->text().isEmpty() &&
                           lstBlocks->count() > 0);
    // A first start has nothing to process: the hint says where to begin.
    lblHint->setVisible(!cmdProcess->isEnabled());
    mnuToolsDamagedFiles->setEnabled(!txtTo->text().isEmpty());
    mnuToolsFiles->setEnabled(!txtTo->text().isEmpty());
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // Queued, so that the mouse press that brought the focus does not undo the selection.
    if (event->type() == QEvent::FocusIn &&
        UserMovedInto(static_cast<QFocusEvent*>(event)->reason())) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::keyPressEvent(QKeyEvent* event) {
    // Enter presses Process, the window's default button, whenever it is enabled.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        cmdProcess->isEnabled()) {
        cmdProcess->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void frmMain::closeEvent(QCloseEvent* event) {
    event->accept();
    if (m_shutDown)
        m_shutDown();
}

void frmMain::OpenCommand() {
    m_cmn1->flags = ctlCmnDlg::OFN_HIDEREADONLY;
    m_cmn1->ShowOpen();
    if (m_cmn1->LastError() == 0)
        txtFrom->setText(m_cmn1->FileName());
}

void frmMain::SaveAsCommand() {
    m_cmn1->flags = ctlCmnDlg::OFN_HIDEREADONLY;
    m_cmn1->ShowSave();
    if (m_cmn1->LastError() == 0)
        txtTo->setText(m_cmn1->FileName());
}

// The drive chooser fills box with the node of the drive or partition chosen. The disk service
// is asked only now: a program that never lists drives never connects to the system bus.
void frmMain::ChooseDrive(QLineEdit& box) {
    DriveList drives;
    if (!drives.Available()) {
        CustomBox(Language().LoadString(252), BoxStyle::IconInformation | BoxStyle::OkOnly, "", "",
                  0, this);
        return;
    }
    frmDrives dialog(this, drives);
    dialog.Select(box.text());
    if (dialog.exec() == QDialog::Accepted)
        box.setText(dialog.Chosen());
}

void frmMain::ProcessCommand() {
    // A fresh window for every job, fed from the controls, not from the options.
    frmProcess process(this, txtFrom->text().toStdString(), txtTo->text().toStdString(),
                       m_blockSizes->Values(), m_files);
    process.exec();
}

void frmMain::LanguageCommand() {
    frmLanguage dialog; // shown without an owner
    dialog.xLanguageClass = &::Language();
    dialog.xLocalizeCaption = Text(60);
    dialog.xLocalizeOK = Text(1);
    dialog.xLocalizeCancel = Text(2);
    dialog.exec();
    dialog.xLanguageClass = nullptr;

    // After OK and Cancel alike: the option, the message box and this window follow
    // whatever language is selected now.
    ::Options().LocaleID = ::Language().LocaleID();
    StoreMessageBoxCaptions();
    LocalizeCaptions();
}

void frmMain::OptionsCommand() {
    frmOptions dialog(this);
    dialog.exec();
}

// The list is of the destination as the To box names it now, and of its rescue map.
void frmMain::DamagedFilesCommand() {
    frmDamagedFiles dialog(this, txtTo->text().toStdString());
    dialog.exec();
}

// The files of the destination as the To box names it now, with the states of its map.
void frmMain::FilesCommand() {
    frmFiles dialog(this, txtTo->text().toStdString());
    dialog.exec();
}

// The guide opens in the desktop's browser, beside the program rather than over it.
void frmMain::GuideCommand() {
    const std::string guide = UserGuidePath(ProgramDirectory());
    if (guide.empty()) {
        CustomBox(Language().LoadString(377), BoxStyle::IconInformation | BoxStyle::OkOnly, "", "",
                  0, this);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(guide))))
        CustomBox(Language().LoadStringParam(378, guide), BoxStyle::IconError | BoxStyle::OkOnly,
                  "", "", 0, this);
}

void frmMain::AboutCommand() {
    frmAbout about(this);
    about.xLocalizeCaption = Text(80);
    about.xLocalizeAuthor = Text(81);
    about.xLocalizeEmail = Text(82);
    about.xLocalizeURL = Text(83);
    about.xURL = Text(84);
    about.exec();
}
