// Every window of the program in every shipped language and the built-in English: each text
// a person reads fits the space its control has, and no two controls of one window share an
// access key.
#include "lang/mdlLang.h"
#include "settings/mdlOptions.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReadHookFileSystem.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxAnswerer.h"
#include "ui/DriveList.h"
#include "ui/MessageBoxCaptions.h"
#include "ui/frmAbout.h"
#include "ui/frmDamagedFiles.h"
#include "ui/frmDrives.h"
#include "ui/frmFiles.h"
#include "ui/frmLanguage.h"
#include "ui/frmMain.h"
#include "ui/frmOptions.h"
#include "ui/frmPassword.h"
#include "ui/frmProcess.h"
#include "ui/mdlCustomBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// A text as it is drawn: "&&" shows one ampersand, and a single "&" only underlines the key
// after it.
QString WithoutAccessMarker(const QString& text) {
    QString shown;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('&') && at + 1 < text.size())
            ++at;
        shown += text[at];
    }
    return shown;
}

// The key a person presses with Alt for this text; none when it has no marker.
std::optional<QChar> AccessKey(const QString& text) {
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != QLatin1Char('&'))
            continue;
        if (text[at + 1] != QLatin1Char('&'))
            return text[at + 1].toLower();
        ++at;
    }
    return std::nullopt;
}

int WidestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

struct Room {
    int needed = 0;
    int has = 0;
};

// A label elides on purpose when it shows "…" and has its whole text as a tooltip.
bool ElidesOnPurpose(const QLabel& label) {
    return label.text().contains(QChar(0x2026)) && !label.toolTip().isEmpty();
}

std::optional<Room> RoomOf(const QLabel& label) {
    if (label.text().isEmpty() || ElidesOnPurpose(label))
        return std::nullopt;
    const QRect content = label.contentsRect();
    if (label.wordWrap())
        return Room{label.heightForWidth(content.width()), content.height()};
    QString text = label.text();
    if (label.textFormat() != Qt::PlainText && Qt::mightBeRichText(text)) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        text = document.toPlainText();
    }
    if (label.buddy() != nullptr)
        text = WithoutAccessMarker(text);
    return Room{WidestLine(label.fontMetrics(), text), content.width() - 2 * label.margin()};
}

// Check boxes, radio buttons and push buttons: the style's room for the text beside the
// indicator or inside the bevel.
std::optional<Room> RoomOf(const QAbstractButton& button) {
    if (button.text().isEmpty())
        return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    const int has = button.style()->subElementRect(contents, &option, &button).width();
    return Room{WidestLine(button.fontMetrics(), WithoutAccessMarker(button.text())), has};
}

std::optional<Room> RoomOf(const QGroupBox& box) {
    if (box.title().isEmpty())
        return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = box.alignment();
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // The title starts where the style puts it and may run to the frame's end.
    return Room{label.left() +
                    box.fontMetrics().horizontalAdvance(WithoutAccessMarker(box.title())),
                box.width()};
}

std::optional<Room> RoomOfControl(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return RoomOf(*label);
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return RoomOf(*button);
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
        return RoomOf(*box);
    return std::nullopt;
}

QString ShownText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
        return box->title();
    return {};
}

// The text a control answers Alt+key for: buttons and group boxes always, a label only when
// it hands the focus to a buddy.
QString AccessKeyText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->buddy() != nullptr ? label->text() : QString();
    if (qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QGroupBox*>(&widget))
        return ShownText(widget);
    return {};
}

QString NameOf(const QObject& object) {
    return object.objectName().isEmpty() ? QString::fromLatin1(object.metaObject()->className())
                                         : object.objectName();
}

// One scope of access keys: the controls of a window with its menu bar, or one menu.
void CheckAccessKeys(const QString& scope, const std::vector<std::pair<QString, QString>>& texts,
                     const std::set<QString>& knownPairs, const std::string& where) {
    std::map<QChar, QString> owners;
    for (const auto& [name, text] : texts) {
        const std::optional<QChar> key = AccessKey(text);
        if (!key)
            continue;
        const auto [owner, added] = owners.emplace(*key, name);
        if (added)
            continue;
        const QString pair = scope + QLatin1Char(':') + owner->second + QLatin1Char('+') + name;
        if (!knownPairs.contains(pair)) {
            ADD_FAILURE() << where << ": " << scope.toStdString() << " gives Alt+"
                          << QString(*key).toStdString() << " to both "
                          << owner->second.toStdString() << " and " << name.toStdString() << " (\""
                          << text.toStdString() << "\")";
        }
    }
}

// Duplicates the built-in English texts have always had; a translation may not add any.
const std::set<QString> EnglishKnownPairs = {
    QStringLiteral("frmMain:lblFrom+&File"),
    QStringLiteral("frmMain:lblTo+&Tools"),
    QStringLiteral("frmOptions:chkFlushingWrite+chkFilesFirst"),
};

// Checks one window as it stands: every visible text fits, and its access keys, and those of
// each of its menus, are unique.
void CheckWindow(QWidget& window, const std::string& state, const std::string& language) {
    // Sizes as they are on screen: a layout lays its widgets out in the event loop's next round.
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->layout() != nullptr)
            widget->layout()->activate();
    if (window.layout() != nullptr)
        window.layout()->activate();
    const std::string where = language + ", " + state;
    const QString scope = NameOf(window);
    const std::set<QString> known = language == "English" ? EnglishKnownPairs : std::set<QString>{};
    std::vector<std::pair<QString, QString>> keyTexts;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->window() != &window)
            continue;
        if (const std::optional<Room> room = RoomOfControl(*widget);
            room && room->needed > room->has) {
            ADD_FAILURE() << where << ": " << NameOf(*widget).toStdString() << " needs "
                          << room->needed << " px for \"" << ShownText(*widget).toStdString()
                          << "\" and has " << room->has;
        }
        if (const QString text = AccessKeyText(*widget); !text.isEmpty())
            keyTexts.emplace_back(NameOf(*widget), text);
    }
    if (const auto* bar = window.findChild<QMenuBar*>()) {
        for (const QAction* action : bar->actions()) {
            keyTexts.emplace_back(action->text(), action->text());
            if (const QMenu* menu = action->menu()) {
                std::vector<std::pair<QString, QString>> items;
                for (const QAction* item : menu->actions())
                    if (item->isVisible() && !item->isSeparator())
                        items.emplace_back(item->text(), item->text());
                CheckAccessKeys(WithoutAccessMarker(action->text()), items, known, where);
            }
        }
    }
    CheckAccessKeys(scope, keyTexts, known, where);
}

void Settle() {
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

using Check = std::function<void(QWidget& window, const std::string& state)>;

struct WindowCase {
    const char* name;
    std::function<void(const Check& check)> open;
};

// The progress window through a whole job on a file with a bad sector and a slow stretch:
// while a read waits with details on, at the end, and at the end with the pointer to the
// damaged files that a kept map adds.
void CheckProgressWindow(const Check& check) {
    TempDir dir;
    const std::string source = dir.Path("source.bin");
    WriteBytes(source, Pattern(100000));
    FaultyFileSystem faults;
    faults.badRanges = {{39936, 512}};
    ReadHookFileSystem files{faults};
    BoxAnswerer answerer;
    Options().MaxListBoxCount = 500;
    Options().EmptyDestination = true;
    StoreMessageBoxCaptions();
    for (const bool map : {false, true}) {
        std::filesystem::remove(dir.Path("copy.bin"));
        Options().RescueMap = map;
        frmProcess window(nullptr, source, dir.Path("copy.bin"), {32768, 8192, 2048, 512}, files);
        files.beforeSourceRead = [&](int readNumber) {
            if (readNumber != 3 || map)
                return;
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    window.SlowAreasPending(2);
                    window.FilesProgress(123456789, 987654321);
                    window.WaitingForRead({65536, 32768}, 125000, 3725);
                    check(window, "running with details");
                },
                Qt::QueuedConnection);
        };
        window.show();
        const std::string close = Language().LoadString(8);
        for (int round = 0; round < 200; ++round) {
            QCoreApplication::processEvents();
            const auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
            if (cancel->text().toStdString() == close)
                break;
        }
        check(window, map ? "ended, pointing to the damaged files" : "ended");
    }
    Options().Details = false;
    frmProcess fixed(nullptr, "", "", {});
    check(fixed, "details off");
    fixed.OfferTryAgain({255});
    check(fixed, "offering to try again");
}

// An image deep in folders with long names: its path is longer than the dialog is wide.
void CheckDamagedFiles(const Check& check) {
    TempDir dir;
    const std::string folders = "Camera card rescued on the sixteenth of December/"
                                "Images made by Tellbrook of every card in the drawer/"
                                "The card from the holiday by the sea";
    std::filesystem::create_directories(dir.Path(folders));
    const FileSystemImage fat = MakeFat(dir, folders + "/disk.img");
    if (!fat.skipReason.empty()) {
        std::printf("The damaged-files dialog is not checked: %s\n", fat.skipReason.c_str());
        return;
    }
    frmDamagedFiles dialog(nullptr, fat.path);
    dialog.show();
    const std::string close = Language().LoadString(8);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto* button = dialog.findChild<QPushButton*>(QStringLiteral("cmdClose"));
            return button->text().toStdString() == close;
        },
        30000));
    check(dialog, "listed");
}

// The files of an image, loaded, and the question about a name the target has already.
void CheckFiles(const Check& check) {
    TempDir dir;
    const FileSystemImage fat = MakeFat(dir, "card.img");
    if (!fat.skipReason.empty()) {
        std::printf("The files window is not checked: %s\n", fat.skipReason.c_str());
        return;
    }
    frmFiles dialog(nullptr, fat.path);
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("tvwFiles"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 3; }, 30000));
    check(dialog, "listed");
    std::filesystem::create_directory(dir.Path("out"));
    WriteBytes(dir.Path("out/a.bin"), {'x'});
    list->findItems(QStringLiteral("a.bin"), Qt::MatchExactly).front()->setSelected(true);
    BoxAnswerer answerer;
    answerer
        .Then([&](QMessageBox& box) {
            check(box, "existing name");
            BoxAnswerer::ClickAt(box, 2);
        })
        .ClickAt(0);
    dialog.CopySelectedTo(QString::fromStdString(dir.Path("out")));
}

void CheckMessageBoxes(const Check& check) {
    StoreMessageBoxCaptions();
    BoxAnswerer answerer;
    for (const std::int32_t buttons : {BoxStyle::OkCancel, BoxStyle::YesNoCancel,
                                       BoxStyle::AbortRetryIgnore, BoxStyle::RetryCancel}) {
        answerer.Then([&](QMessageBox& box) {
            check(box, "buttons " + std::to_string(buttons));
            BoxAnswerer::ClickAt(box, 0);
        });
        CustomBox(Language().LoadString(89), buttons | BoxStyle::IconQuestion, "", "", 0);
    }
}

const std::vector<WindowCase> Windows = {
    {"main window",
     [](const Check& check) {
         FaultyFileSystem files;
         frmMain window([] {}, files);
         window.show();
         Settle();
         check(window, "open");
     }},
    {"options",
     [](const Check& check) {
         frmOptions dialog(nullptr);
         dialog.show();
         check(dialog, "open");
     }},
    {"about",
     [](const Check& check) {
         frmAbout dialog(nullptr);
         dialog.show();
         Settle();
         check(dialog, "open");
     }},
    {"language",
     [](const Check& check) {
         frmLanguage dialog(nullptr);
         dialog.show();
         check(dialog, "open");
     }},
    {"drive chooser",
     [](const Check& check) {
         // Its captions are checked, not this machine's drives: no system bus is asked, which
         // a drive test may be starting or stopping meanwhile.
         ScopedEnvironment noBus;
         noBus.Set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
         const DriveList drives;
         frmDrives dialog(nullptr, drives);
         dialog.show();
         check(dialog, "open");
     }},
    {"password",
     [](const Check& check) {
         frmPassword dialog(
             nullptr,
             {.drive = "/dev/sdb", .administrators = {"alice", "bob"}, .notAccepted = true});
         dialog.show();
         check(dialog, "after a password that was not accepted");
     }},
    {"damaged files", CheckDamagedFiles},
    {"files", CheckFiles},
    {"progress", CheckProgressWindow},
    {"message box", CheckMessageBoxes},
};

// The built-in English, then each shipped language file.
std::vector<std::pair<std::string, std::int32_t>> EveryLanguage() {
    Language().LoadLanguageIniFromDir(TELLBROOK_SHIPPED_LANGUAGES);
    std::vector<std::pair<std::string, std::int32_t>> languages;
    for (std::int32_t index = 0; index < Language().LanguageCount(); ++index) {
        const std::int32_t id = Language().LanguageLocaleID(index);
        languages.emplace_back(id == 1033 ? "English" : Language().LanguageText(index), id);
    }
    return languages;
}

TEST(TextFitTest, EveryTextFitsAndAccessKeysAreUniqueInEveryWindowAndLanguage) {
    const std::vector<std::pair<std::string, std::int32_t>> languages = EveryLanguage();
    ASSERT_GE(languages.size(), 7u) << "the shipped languages were not found";
    for (const auto& [language, localeId] : languages) {
        for (const WindowCase& window : Windows) {
            SCOPED_TRACE(language + ", " + window.name);
            Options() = OptionSet{};
            Options().Details = true;
            Language().LocaleID(localeId);
            window.open([&](QWidget& shown, const std::string& state) {
                CheckWindow(shown, std::string(window.name) + " " + state, language);
            });
        }
    }
    Language().LocaleID(1033);
}

} // namespace
