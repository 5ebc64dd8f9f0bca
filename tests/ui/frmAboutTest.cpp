#include "ui/frmAbout.h"

#include "lang/clsLanguage.h"
#include "ui/LinkLabel.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

QLabel& Label(frmAbout& about, const char* name) {
    return *about.findChild<QLabel*>(QLatin1String(name));
}

LinkLabel& Link(frmAbout& about, const char* name) {
    return *about.findChild<LinkLabel*>(QLatin1String(name));
}

// An About box whose opener only records what the desktop would be asked to open.
class AboutBox {
public:
    explicit AboutBox(QWidget* owner = nullptr) : about(owner) {
        about.SetOpener([this](const QUrl& address) { opened.push_back(address.toString()); });
    }

    void ShowAndClick(const char* link) {
        about.show();
        QTest::mouseClick(&Link(about, link), Qt::LeftButton, {}, QPoint(2, 2));
    }

    frmAbout about;
    QStringList opened;
};

TEST(FormatVersionTest, MinorTwoDigitsRevisionFourDigitsLongerInFull) {
    struct Case {
        int major, minor, revision;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, 0, 19, "1.00.0019"},     {1, 12, 19, "1.12.0019"},     {1, 9, 0, "1.09.0000"},
        {1, 0, 12345, "1.00.12345"}, {2, 100, 9999, "2.100.9999"}, {10, 0, 1, "10.00.0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatVersion(c.major, c.minor, c.revision), QString::fromLatin1(c.text));
    }
}

TEST(IsOverLabelTest, EdgesIncludedOnEverySide) {
    const QRect label(44, 78, 199, 14); // right edge column 44 + 199, bottom row 78 + 14
    struct Case {
        QPoint point;
        bool over;
    };
    const std::vector<Case> cases = {
        {{100, 85}, true},  {{44, 85}, true},  {{43, 85}, false},  {{243, 85}, true},
        {{244, 85}, false}, {{100, 78}, true}, {{100, 77}, false}, {{100, 92}, true},
        {{100, 93}, false}, {{243, 92}, true}, {{244, 93}, false}, {{44, 78}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(IsOverLabel(c.point, label), c.over);
    }
}

TEST(IsOpenableAddressTest, OnlyMailAndWebAddresses) {
    struct Case {
        const char* address;
        bool openable;
    };
    const std::vector<Case> cases = {
        {"https://tellbrook.example.org/", true},
        {"http://example.org/page?x=1", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"mailto:someone@example.org?subject=Tellbrook", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"xterm", false},
        {"../Tellbro_de.lng", false},
        {"ftp://example.org/", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsOpenableAddress(QString::fromLatin1(c.address)), c.openable);
    }
}

TEST(frmAboutTest, CaptionsFromPropertiesOrBuiltInTexts) {
    clsLanguage builtIn;
    builtIn.LoadLanguage();
    const QString builtInAddress = QString::fromStdString(builtIn.LoadString(84));
    ASSERT_FALSE(builtInAddress.isEmpty());

    struct Case {
        const char* name;
        QStringList properties; // caption, author, e-mail, URL label, URL
        QStringList shown;      // caption, lblAuthorC, lblEmailC, lblURLC, lblURL
    };
    const std::vector<Case> cases = {
        {"all empty",
         {"", "", "", "", ""},
         {"About...", "Author:", "E-mail:", "URL:", builtInAddress}},
        {"caption only",
         {"Info...", "", "", "", ""},
         {"Info...", "Author:", "E-mail:", "URL:", builtInAddress}},
        {"all set",
         {"Info...", "Autor:", "E-Mail:", "Netz:", "https://de.example.org/"},
         {"Info...", "Autor:", "E-Mail:", "Netz:", "https://de.example.org/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmAbout about;
        about.xLocalizeCaption = c.properties[0];
        about.xLocalizeAuthor = c.properties[1];
        about.xLocalizeEmail = c.properties[2];
        about.xLocalizeURL = c.properties[3];
        about.xURL = c.properties[4];
        about.show();
        EXPECT_EQ((QStringList{about.windowTitle(), Label(about, "lblAuthorC").text(),
                               Label(about, "lblEmailC").text(), Label(about, "lblURLC").text(),
                               Label(about, "lblURL").text()}),
                  c.shown);
        EXPECT_EQ(Label(about, "lblTitle").text(), "Tellbrook");
        EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d{2,}\\.\\d{4,}$")
                        .match(Label(about, "lblVersion").text())
                        .hasMatch())
            << Label(about, "lblVersion").text().toStdString();
        EXPECT_FALSE(Label(about, "lblAuthor").text().isEmpty());
        EXPECT_FALSE(Label(about, "lblCopyright").text().isEmpty());
    }
}

TEST(frmAboutTest, TakesTheOwnersIcon) {
    QWidget owner;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    owner.setWindowIcon(icon);
    frmAbout about(&owner);
    about.show();
    EXPECT_EQ(about.windowIcon().cacheKey(), icon.cacheKey());
}

TEST(frmAboutTest, EmailLinkOpensAMessageWithTheTitleAsSubject) {
    AboutBox box;
    box.ShowAndClick("lblEmail");
    const QString email = Label(box.about, "lblEmail").text();
    EXPECT_EQ(box.opened, QStringList{"mailto:" + email + "?subject=Tellbrook"});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(frmAboutTest, WebLinkOpensOnlyMailAndWebAddressesButShowsAnything) {
    struct Case {
        const char* xURL;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"https://de.example.org/", true},
        {"http://de.example.org/", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xURL);
        AboutBox box;
        box.about.xURL = QString::fromLatin1(c.xURL);
        box.ShowAndClick("lblURL");
        EXPECT_EQ(Label(box.about, "lblURL").text(), c.xURL);
        EXPECT_EQ(box.opened, c.opened ? QStringList{c.xURL} : QStringList{});
    }
}

TEST(frmAboutTest, EscClosesOtherKeysDoNothing) {
    frmAbout about;
    about.show();
    QTest::keyClick(&about, Qt::Key_Return);
    QTest::keyClick(&about, Qt::Key_A);
    EXPECT_TRUE(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

// Moves the mouse to point of label's parent and waits until the timer has shown the
// expected underline (the timer only runs while the box is shown).
bool UnderlineAfterMove(LinkLabel& label, QPoint point, bool expected) {
    QCursor::setPos(label.parentWidget()->mapToGlobal(point));
    return QTest::qWaitFor([&] { return label.IsUnderlined() == expected; }, 2000);
}

TEST(frmAboutTest, TimerUnderlinesALinkWhileTheMouseIsOnItEdgesIncluded) {
    frmAbout about;
    about.show();
    for (const char* name : {"lblEmail", "lblURL"}) {
        SCOPED_TRACE(name);
        LinkLabel& link = Link(about, name);
        const QRect r = link.geometry();
        const int middleY = r.top() + r.height() / 2;
        EXPECT_TRUE(UnderlineAfterMove(link, {r.left() + r.width(), middleY}, true));
        EXPECT_TRUE(UnderlineAfterMove(link, {r.left() + r.width() + 1, middleY}, false));
        EXPECT_TRUE(UnderlineAfterMove(link, {r.left() + 1, r.top() + r.height()}, true));
        EXPECT_TRUE(UnderlineAfterMove(link, {r.left() + 1, r.top() + r.height() + 1}, false));
    }
}

} // namespace
