/*
 * Works the language dialog with real clicks and key presses and compares its marks, captions and
 * the resulting locale id with what is expected. Each test hands the dialog a language object
 * through xLanguageClass before showing it, and that object must outlive the dialog. The dialog
 * moves its mark at once, but the language object changes only when OK closes it. Steps are kept
 * as Action values, so a table can list what a person does and a loop can play it on a fresh
 * dialog.
 */
#include "ui/frmLanguage.h"

#include "lang/clsLanguage.h"
#include "tests/ui/GermanCatalog.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

QListWidget& List(frmLanguage& dialog) {
    return *dialog.findChild<QListWidget*>(QStringLiteral("lstLanguage"));
}

QPushButton& Button(frmLanguage& dialog, const char* name) {
    return *dialog.findChild<QPushButton*>(QLatin1String(name));
}

// Gives one flag for each row, so a comparison shows both that the right row is marked and that no
// other one is.
std::vector<bool> Marks(frmLanguage& dialog) {
    std::vector<bool> marks;
    for (int row = 0; row < List(dialog).count(); ++row)
        marks.push_back(List(dialog).item(row)->checkState() == Qt::Checked);
    return marks;
}

// Where a person clicks on row: its check box, or its text.
QPoint CheckBoxOf(QListWidget& list, int row) {
    // Builds the option much as the list does for drawing and asks the style where the check box
    // goes, so the click hits it under any style. Without HasCheckIndicator the style would
    // reserve no place for a box.
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = list.visualItemRect(list.item(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    return list.style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list)
        .center();
}

QPoint TextOf(QListWidget& list, int row) {
    const QRect item = list.visualItemRect(list.item(row));
    // Half way across the row is well to the right of the check box in a left-to-right layout, so
    // this click tests the text alone.
    return {item.left() + item.width() / 2, item.center().y()};
}

using Action = std::function<void(frmLanguage&)>;

// The row is fixed now, but the position is worked out when the step runs, because the dialog does
// not exist yet while the table is built.
Action ClickBox(int row) {
    return [row](frmLanguage& d) {
        QTest::mouseClick(List(d).viewport(), Qt::LeftButton, {}, CheckBoxOf(List(d), row));
    };
}

Action ClickText(int row) {
    return [row](frmLanguage& d) {
        QTest::mouseClick(List(d).viewport(), Qt::LeftButton, {}, TextOf(List(d), row));
    };
}

// Sent to the list itself, which handles the arrow keys.
Action Key(Qt::Key key) {
    return [key](frmLanguage& d) {
        QTest::keyClick(&List(d), key);
    };
}

const Action PressOK = [](frmLanguage& d) {
    Button(d, "cmdOK").click();
};
const Action PressCancel = [](frmLanguage& d) {
    Button(d, "cmdCancel").click();
};
const Action PressEsc = [](frmLanguage& d) {
    QTest::keyClick(&d, Qt::Key_Escape);
};
// Goes to the dialog and not to a button, so it tests that OK is the default button.
const Action PressEnter = [](frmLanguage& d) {
    QTest::keyClick(&d, Qt::Key_Return);
};
const Action CloseBox = [](frmLanguage& d) {
    d.close();
};

class frmLanguageTest : public testing::Test {
protected:
    GermanCatalog m_german; // English, Deutsch; Deutsch current
};

TEST_F(frmLanguageTest, ListsTheCatalogInOrderWithTheCurrentLanguageMarked) {
    frmLanguage dialog;
    dialog.xLanguageClass = &m_german.language;
    dialog.show();

    ASSERT_EQ(List(dialog).count(), 2);
    EXPECT_EQ(List(dialog).item(0)->text(), "English");
    EXPECT_EQ(List(dialog).item(1)->text(), "Deutsch");
    // Each row carries its locale id as data, here 1033 for English and 1031 for German, so the
    // choice does not depend on the displayed name.
    EXPECT_EQ(List(dialog).item(0)->data(Qt::UserRole).toInt(), 1033);
    EXPECT_EQ(List(dialog).item(1)->data(Qt::UserRole).toInt(), 1031);
    EXPECT_EQ(Marks(dialog), (std::vector<bool>{false, true}));
    EXPECT_TRUE(Button(dialog, "cmdOK").isEnabled());
}

TEST_F(frmLanguageTest, CaptionsFromPropertiesOrFixedDefaults) {
    struct Case {
        QString caption, ok, cancel;
        QStringList shown; // window, OK, Cancel
    };
    const std::vector<Case> cases = {
        {"", "", "", {"Language...", "OK", "Cancel"}},
        {"Sprache...", "", "Abbrechen", {"Sprache...", "OK", "Abbrechen"}},
        {"", "&Gut", "", {"Language...", "&Gut", "Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.join(", ").toStdString());
        frmLanguage dialog;
        dialog.xLanguageClass = &m_german.language;
        dialog.xLocalizeCaption = c.caption;
        dialog.xLocalizeOK = c.ok;
        dialog.xLocalizeCancel = c.cancel;
        dialog.show();
        EXPECT_EQ((QStringList{dialog.windowTitle(), Button(dialog, "cmdOK").text(),
                               Button(dialog, "cmdCancel").text()}),
                  c.shown);
    }
}

TEST_F(frmLanguageTest, TheMarkMovesLikeARadioButtonAndOnlyOKSelects) {
    // Every case starts on Deutsch. Clicking the box of the marked row must not clear it, as an
    // ordinary check box would, and an arrow key past the last row leaves the mark where it is.
    struct Case {
        const char* name;
        std::vector<Action> steps;
        std::vector<bool> marks; // before closing
        Action close;
        std::int32_t selected; // the language object's locale id afterwards
    };
    const std::vector<Case> cases = {
        {"OK without a change", {}, {false, true}, PressOK, 1031},
        {"Enter without a change", {}, {false, true}, PressEnter, 1031},
        {"box of the marked item", {ClickBox(1)}, {false, true}, PressOK, 1031},
        {"text of the other item", {ClickText(0)}, {true, false}, PressOK, 1033},
        {"box of the other item", {ClickBox(0)}, {true, false}, PressOK, 1033},
        {"arrow up", {Key(Qt::Key_Up)}, {true, false}, PressOK, 1033},
        {"arrow up and down", {Key(Qt::Key_Up), Key(Qt::Key_Down)}, {false, true}, PressOK, 1031},
        {"arrow down on the last item", {Key(Qt::Key_Down)}, {false, true}, PressOK, 1031},
        {"moved, then Cancel", {ClickText(0)}, {true, false}, PressCancel, 1031},
        {"moved, then Esc", {Key(Qt::Key_Up)}, {true, false}, PressEsc, 1031},
        {"moved, then close box", {ClickBox(0)}, {true, false}, CloseBox, 1031},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one language object, and an earlier one may have left it on 1033.
        m_german.language.LocaleID(1031);
        frmLanguage dialog;
        dialog.xLanguageClass = &m_german.language;
        dialog.show();
        // Focus reaches the list as it would for a person, which must not move the mark.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        for (const Action& step : c.steps)
            step(dialog);
        // Read before closing: in the cancelled cases the mark has moved to English, and yet the
        // locale id must still be 1031 afterwards.
        EXPECT_EQ(Marks(dialog), c.marks);
        c.close(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(m_german.language.LocaleID(), c.selected);
    }
}

// With no language to choose, OK has to be disabled; otherwise it could be pressed without a row
// to take an id from.
TEST(frmLanguageEmptyCatalogTest, OnlyCancelWorksAndNothingIsSelected) {
    clsLanguage empty;
    frmLanguage dialog;
    dialog.xLanguageClass = &empty;
    dialog.show();
    EXPECT_EQ(List(dialog).count(), 0);
    EXPECT_FALSE(Button(dialog, "cmdOK").isEnabled());
    EXPECT_TRUE(Button(dialog, "cmdCancel").isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Return); // the disabled default button does nothing
    EXPECT_TRUE(dialog.isVisible());
    Button(dialog, "cmdCancel").click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(empty.LocaleID(), 0);
}

} // namespace
