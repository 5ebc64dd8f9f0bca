#include "tests/ui/BoxAnswerer.h"
#include "ui/mdlCustomBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

const QString Ok = "&Gut", Cancel = "Ab&brechen", Abort = "Ab&bruch", Retry = "&Nochmal",
              Ignore = "&Ignorieren", Yes = "&Ja", No = "&Nein";

class CustomBoxTest : public testing::Test {
protected:
    void SetUp() override {
        CustomBoxCaptions(Ok.toStdString(), Cancel.toStdString(), Abort.toStdString(),
                          Retry.toStdString(), Ignore.toStdString(), Yes.toStdString(),
                          No.toStdString(), "&Hilfe");
    }
};

struct ButtonSetCase {
    std::int32_t buttons;
    QStringList captions;
    std::vector<std::int32_t> results; // by position, left to right
};

const std::vector<ButtonSetCase> ButtonSets = {
    {0, {Ok}, {BoxResult::OK}},
    {1, {Ok, Cancel}, {BoxResult::OK, BoxResult::Cancel}},
    {2, {Abort, Retry, Ignore}, {BoxResult::Abort, BoxResult::Retry, BoxResult::Ignore}},
    {3, {Yes, No, Cancel}, {BoxResult::Yes, BoxResult::No, BoxResult::Cancel}},
    {4 + 32, {Yes, No}, {BoxResult::Yes, BoxResult::No}},
    {5, {Retry, Cancel}, {BoxResult::Retry, BoxResult::Cancel}},
    // Higher style bits do not change the set.
    {16, {Ok}, {BoxResult::OK}},
    {7, {Retry, Cancel}, {BoxResult::Retry, BoxResult::Cancel}},
    {6, {Yes, No}, {BoxResult::Yes, BoxResult::No}},
};

TEST_F(CustomBoxTest, EachButtonSetShowsStoredCaptionsInOrderAndReturnsItsCodes) {
    for (const ButtonSetCase& set : ButtonSets) {
        for (std::size_t position = 0; position < set.results.size(); ++position) {
            SCOPED_TRACE(testing::Message()
                         << "buttons " << set.buttons << ", position " << position);
            BoxAnswerer answerer;
            answerer.ClickAt(static_cast<int>(position));
            EXPECT_EQ(CustomBox("Prompt", set.buttons, "", "", 0), set.results[position]);
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_EQ(answerer.boxes[0].buttons, set.captions);
            EXPECT_EQ(answerer.boxes[0].defaultButton, set.captions.front());
        }
    }
}

void SendCloseBox(QMessageBox& box) {
    QCloseEvent close;
    QCoreApplication::sendEvent(box.windowHandle(), &close);
}

void PressEscape(QMessageBox& box) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &escape);
}

TEST_F(CustomBoxTest, EscapeAndCloseBoxAnswerCancelOrOkOnlyWhereTheStandardBoxDoes) {
    struct Case {
        std::int32_t buttons;
        std::int32_t escapeResult; // 0: the box stays open
    };
    const std::vector<Case> cases = {
        {0, BoxResult::OK},     {1, BoxResult::Cancel}, {2, 0}, {3, BoxResult::Cancel}, {4, 0},
        {5, BoxResult::Cancel},
    };
    for (const auto& dismiss : {&PressEscape, &SendCloseBox}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "buttons " << c.buttons
                                            << (dismiss == &PressEscape ? ", Esc" : ", close box"));
            bool stayedOpen = false;
            BoxAnswerer answerer;
            answerer.Then([&](QMessageBox& box) {
                dismiss(box);
                stayedOpen = box.isVisible();
                if (stayedOpen)
                    BoxAnswerer::ClickAt(box, 1);
            });
            const std::int32_t result = CustomBox("Prompt", c.buttons, "", "", 0);
            EXPECT_EQ(stayedOpen, c.escapeResult == 0);
            if (c.escapeResult != 0) {
                EXPECT_EQ(result, c.escapeResult);
            }
        }
    }
}

TEST_F(CustomBoxTest, ShowsTitlePromptAndIconAsGiven) {
    struct Case {
        std::int32_t buttons;
        std::string title;
        QString shownTitle;
        QMessageBox::Icon icon;
    };
    const std::vector<Case> cases = {
        {16, "", "Tellbrook", QMessageBox::Critical},
        {36, "", "Tellbrook", QMessageBox::Question},
        {48, "Überschrift", "Überschrift", QMessageBox::Warning},
        {64, "Info", "Info", QMessageBox::Information},
        {0, "", "Tellbrook", QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        BoxAnswerer answerer;
        answerer.ClickAt(0);
        CustomBox("<b>C:\\Daten</b> & mehr", c.buttons, c.title, "help.hlp", 7);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].title, c.shownTitle);
        EXPECT_EQ(answerer.boxes[0].icon, c.icon);
        EXPECT_EQ(answerer.boxes[0].text, "<b>C:\\Daten</b> & mehr");
    }
}

TEST_F(CustomBoxTest, EveryBoxShowsTheCaptionsStoredLast) {
    BoxAnswerer answerer;
    answerer.ClickAt(0).ClickAt(0).ClickAt(1).ClickAt(1);
    CustomBox("First", 4, "", "", 0);
    CustomBox("Again", 4, "", "", 0);
    CustomBoxCaptions("OK", "Cancel", "Abort", "Retry", "Ignore", "&Yes", "&No", "Help");
    EXPECT_EQ(CustomBox("Changed", 4, "", "", 0), BoxResult::No);
    CustomBoxCaptions("", "", "", "", "", "", "", "");
    EXPECT_EQ(CustomBox("Nothing stored", 1, "", "", 0), BoxResult::Cancel);

    ASSERT_EQ(answerer.boxes.size(), 4u);
    EXPECT_EQ(answerer.boxes[0].buttons, QStringList({Yes, No}));
    EXPECT_EQ(answerer.boxes[1].buttons, QStringList({Yes, No}));
    EXPECT_EQ(answerer.boxes[2].buttons, QStringList({"&Yes", "&No"}));
    EXPECT_EQ(answerer.boxes[3].buttons, QStringList({"OK", "Cancel"}));
}

} // namespace
