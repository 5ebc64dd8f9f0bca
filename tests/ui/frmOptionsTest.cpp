#include "ui/frmOptions.h"

#include "lang/clsLanguage.h"
#include "settings/mdlOptions.h"
#include "tests/ui/GermanCatalog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Details, FlushingWrite, EmptyDestination, RescueMap, SkipDamaged, FilesFirst, FilesOnly
using Switches = std::array<bool, 7>;
const std::array<const char*, 7> BoxNames = {
    "chkShowDetails", "chkFlushingWrite", "chkEmptyDestination", "chkRescueMap",
    "chkSkipDamaged", "chkFilesFirst",    "chkFilesOnly"};

Switches OptionSwitches() {
    return {Options().Details,   Options().FlushingWrite, Options().EmptyDestination,
            Options().RescueMap, Options().SkipDamaged,   Options().FilesFirst,
            Options().FilesOnly};
}

void SetOptionSwitches(const Switches& switches) {
    Options().Details = switches[0];
    Options().FlushingWrite = switches[1];
    Options().EmptyDestination = switches[2];
    Options().RescueMap = switches[3];
    Options().SkipDamaged = switches[4];
    Options().FilesFirst = switches[5];
    Options().FilesOnly = switches[6];
}

QCheckBox& Box(frmOptions& dialog, int index) {
    return *dialog.findChild<QCheckBox*>(QLatin1String(BoxNames[index]));
}

// Keeps the process-wide option set as it was before each test.
class frmOptionsTest : public testing::Test {
protected:
    void SetUp() override { m_saved = Options(); }
    void TearDown() override { Options() = m_saved; }

private:
    OptionSet m_saved;
};

struct CloseWay {
    const char* name;
    bool writes;
    std::function<void(frmOptions&)> close;
};

const std::vector<CloseWay> CloseWays = {
    {"OK button", true,
     [](frmOptions& d) {
         d.findChild<QPushButton*>("cmdOK")->click();
     }},
    {"Enter", true,
     [](frmOptions& d) {
         QTest::keyClick(&d, Qt::Key_Return);
     }},
    {"Cancel button", false,
     [](frmOptions& d) {
         d.findChild<QPushButton*>("cmdCancel")->click();
     }},
    {"Esc", false,
     [](frmOptions& d) {
         QTest::keyClick(&d, Qt::Key_Escape);
     }},
    {"close box", false,
     [](frmOptions& d) {
         d.close();
     }},
};

struct RoundTrip {
    Switches before;
    std::vector<int> toggled; // boxes the user clicks, by index
    Switches edited;
};

const std::vector<RoundTrip> RoundTrips = {
    {{true, false, true, true, false, false, false},
     {},
     {true, false, true, true, false, false, false}},
    {{true, false, true, true, false, false, false},
     {1},
     {true, true, true, true, false, false, false}},
    {{true, false, true, true, false, false, false},
     {3},
     {true, false, true, false, false, false, false}},
    {{true, false, true, true, false, false, false},
     {4},
     {true, false, true, true, true, false, false}},
    {{true, false, true, true, true, false, false},
     {5},
     {true, false, true, true, true, true, false}},
    // Stopping after the files goes with reading them first: without it, its box takes no
    // click.
    {{true, false, true, true, true, false, false},
     {6},
     {true, false, true, true, true, false, false}},
    {{true, false, true, true, true, false, false},
     {5, 6},
     {true, false, true, true, true, true, true}},
    {{false, true, false, false, true, true, true},
     {0, 1, 2, 3, 4, 6, 5},
     {true, false, true, true, false, false, false}},
    {{true, true, true, false, true, false, false},
     {2, 0},
     {false, true, false, false, true, false, false}},
};

TEST_F(frmOptionsTest, ShowsTheOptionsAndWritesThemBackOnlyWhenConfirmed) {
    for (const CloseWay& way : CloseWays) {
        for (const RoundTrip& trip : RoundTrips) {
            SCOPED_TRACE(testing::Message()
                         << way.name << ", before " << trip.before[0] << trip.before[1]
                         << trip.before[2] << trip.before[3] << trip.before[4] << trip.before[5]);
            SetOptionSwitches(trip.before);
            frmOptions dialog;
            dialog.show();
            for (int index = 0; index < 7; ++index)
                EXPECT_EQ(Box(dialog, index).isChecked(), trip.before[index]) << index;

            for (int index : trip.toggled)
                QTest::mouseClick(&Box(dialog, index), Qt::LeftButton, {},
                                  QPoint(6, Box(dialog, index).height() / 2));
            way.close(dialog);

            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), way.writes ? QDialog::Accepted : QDialog::Rejected);
            EXPECT_EQ(OptionSwitches(), way.writes ? trip.edited : trip.before);
        }
    }
}

TEST_F(frmOptionsTest, CaptionsComeFromTheSelectedLanguage) {
    GermanCatalog german;
    clsLanguage english;
    english.LoadLanguage();
    struct Case {
        const clsLanguage& language;
        std::vector<std::string> captions; // window, seven boxes, OK, Cancel
    };
    const std::vector<Case> cases = {
        {english,
         {"Options...", "Show &details", "&Flush destination after write",
          "&Empty destination before start", "Keep a rescue &map", "S&kip damaged areas first",
          "Read the &files first", "&Stop after the files", "OK", "Cancel"}},
        {german.language,
         {"Optionen...", "&Details anzeigen", "Ziel nach jedem Schreiben &sichern",
          "Ziel vor dem Start &l\xC3\xB6schen", "Rettungs&karte f\xC3\xBChren",
          "&Besch\xC3\xA4"
          "digte Bereiche zuerst \xC3\xBC"
          "berspringen",
          "Dateien &zuerst lesen", "Nach den Dateien &anhalten", "OK", "Abbrechen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captions[0]);
        frmOptions dialog(nullptr, c.language);
        const std::vector<std::string> shown = {
            dialog.windowTitle().toStdString(),
            Box(dialog, 0).text().toStdString(),
            Box(dialog, 1).text().toStdString(),
            Box(dialog, 2).text().toStdString(),
            Box(dialog, 3).text().toStdString(),
            Box(dialog, 4).text().toStdString(),
            Box(dialog, 5).text().toStdString(),
            Box(dialog, 6).text().toStdString(),
            dialog.findChild<QPushButton*>("cmdOK")->text().toStdString(),
            dialog.findChild<QPushButton*>("cmdCancel")->text().toStdString(),
        };
        EXPECT_EQ(shown, c.captions);
    }
}

// Every option says what it does and when to change it.
TEST_F(frmOptionsTest, EveryOptionHasATipOfItsOwn) {
    clsLanguage english;
    english.LoadLanguage();
    frmOptions dialog(nullptr, english);
    QStringList tips;
    for (std::size_t index = 0; index < BoxNames.size(); ++index)
        tips << Box(dialog, static_cast<int>(index)).toolTip();
    for (const char* value : {"txtGiveUpAfter", "txtOutageLimit"})
        tips << dialog.findChild<QWidget*>(QLatin1String(value))->toolTip();
    EXPECT_EQ(tips.removeDuplicates(), 0);
    EXPECT_FALSE(tips.contains(QString()));
    EXPECT_EQ(tips.front().toStdString(), english.LoadString(303));
}

} // namespace
