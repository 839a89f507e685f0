// The about boxes, the module-version list and the console's about commands.
#include "about/AboutText.h"
#include "about/LoopbackHttpServer.h"
#include "about/ModuleVersions.h"
#include "about/UtilityVersions.h"
#include "about/ui/EmailLabel.h"
#include "about/ui/UtilityAboutForm.h"
#include "about/ui/frmAbout.h"
#include "program/Commands.h"
#include "core/Settings.h"
#include "strivel/StrivelApi.h"
#include "support/KeyboardAndNames.h"
#include "support/SimStation.h"
#include "station/AppState.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// A config folder of the test's own, so the control registry starts empty.
class FreshConfig
{
public:
    // The old value is read in the initializer list, before the body overwrites the variable, so
    // the destructor has it to put back. The object must be created before the code that is meant
    // to find the empty folder.
    FreshConfig()
        : m_previous(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }
    // The destructor body runs before m_dir is destroyed, so the variable has stopped naming the
    // temporary folder by the time that folder is deleted.
    ~FreshConfig() { qputenv("XDG_CONFIG_HOME", m_previous); }
    QString registry() const { return m_dir.filePath(QLatin1String(Strivel::RegistryFile)); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// Sends a press and a release straight to the widget. sendEvent delivers at once without the event
// loop, so whatever the click sets off directly has run when this returns, and tests can check its
// results on the next line.
void click(QWidget *widget)
{
    // Both events use the same centre point because a Qt button counts a click only when the
    // release also lands on it.
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The second button argument is the state after the event, so it is LeftButton for the press
    // and NoButton here.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// QApplication passes a key press that the widget ignores on to its parent, which is how Escape
// sent to a button can reach the form around it.
void pressEscape(QWidget *widget)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &escape);
}

// gtest builds a new fixture for each test, so no test sees the station of another. Values written
// with SaveSetting are not part of s, so a test that writes one deletes it again.
struct AboutBoxTest : ::testing::Test
{
    // These texts come back in the expected strings: AppVersion and ReleaseText in the version
    // label, MainVersionText in the first row of the module list.
    AboutBoxTest()
    {
        s.station().app.AppVersion = "2.04";
        s.station().app.ReleaseText = "Feb 2025";
        s.station().app.MainVersionText = "2025-02-23 - v2.04";
    }
    SimStation s;
};

TEST_F(AboutBoxTest, ModuleVersionsByteForByte)
{
    // The leading spaces are part of the expected text. The comparison is on UTF-8 bytes, so one
    // space more or less in a row fails the test.
    const QString expected = "          Main Program: 2025-02-23 - v2.04\n"
                             "Baltrix: 2025-02-17 - v2.1\n"
                             "                  Error Log: 2025-02-14 - v1.3\n"
                             "           TDSRoutines: 2025-02-22 - v1.1\n"
                             "           TestRoutines: 2025-02-14 - v1.15\n"
                             "                     Drivers: 2025-02-14 - v1.35\n"
                             "               VBIB32QX: 2025-02-14 - v1.6\n"
                             "                         Print: 2003-01-31 - v1.1\n";
    EXPECT_EQ(ModuleVersionsText(s.station().app).toUtf8(), expected.toUtf8());

    // The console command must show the same text as the function above, in a single message. The
    // ASSERT on the count stops the test before the record is indexed.
    CommandNamed("ShowVersions")(s.station());
    ASSERT_EQ(s.op().questions().size(), 1);
    EXPECT_EQ(s.op().questions()[0].text, expected);
    EXPECT_EQ(s.op().questions()[0].flags, 0);
    EXPECT_EQ(s.op().questions()[0].title, "Current Module versions");
}

TEST_F(AboutBoxTest, MainAboutBoxShowsItsTextsAndHostsTheSeparatorLine)
{
    // Must stand before the form, whose construction looks the control up in the registry. Being
    // declared first, it also outlives the form.
    FreshConfig config;
    frmAbout about(s.station(), OSVANTI_STRIVEL_LIBRARY);
    EXPECT_EQ(about.windowTitle(), "About Osvanti Performance Verification");
    EXPECT_EQ(about.Label_VersionDate->text(), "Version: 2.04,   Date: Feb 2025");
    const QStringList description = about.Label_Description->text().split('\n');
    // An ASSERT rather than an EXPECT, because the lines below index up to 23.
    ASSERT_EQ(description.size(), 24);
    EXPECT_EQ(description[0], "This program runs a Performance Verification of any");
    EXPECT_EQ(description[2], "acording to the Service Manual and some do more. ");
    EXPECT_EQ(description[5], "");
    EXPECT_EQ(description[8], "Tek SG5030 or R&S SME03");
    EXPECT_EQ(description[17], "     BW of the scope under test");
    EXPECT_EQ(description[23], "Osvanti Error Log Viewer");
    EXPECT_EQ(about.Label_Disclaimer->text(), AuthorCredit());
    EXPECT_EQ(about.lblEmail->text(), "pv@osvanti.example");
    EXPECT_EQ(about.Command_CheckUpdate_en->text(), "Check for &Update");
    EXPECT_EQ(about.Command_Close->text(), "&Close");

    // The control came through the registry, which the program filled on first use.
    ASSERT_NE(about.LineSeparator1, nullptr);
    EXPECT_EQ(about.LineSeparator1->parent(), &about);
    const QSettings registry(config.registry(), QSettings::IniFormat);
    EXPECT_EQ(registry.value("ProgID/StrivelLib.LineSeparator").toString(), Strivel::ClassId);
    const double dpi = about.LineSeparator1->logicalDpiX();
    // The expected width follows the screen resolution: at 96 dpi it is 2000 * 96 / 1440 = 133.3,
    // rounded to 133 pixels.
    EXPECT_EQ(about.LineSeparator1->width(), qRound(2000 * dpi / 1440));
}

TEST_F(AboutBoxTest, MainAboutBoxOpensWithoutTheControlLibrary)
{
    FreshConfig config;
    // With a path that holds no library the form must still be built: the separator pointer stays
    // null, no message is shown and the window opens. Code that uses LineSeparator1 therefore has
    // to allow for null.
    frmAbout about(s.station(), "/nowhere/libStrivel.so");
    EXPECT_EQ(about.LineSeparator1, nullptr);
    EXPECT_TRUE(s.op().questions().isEmpty());
    about.show();
    EXPECT_TRUE(about.isVisible());
    about.close();
}

TEST_F(AboutBoxTest, MainAboutBoxMailLinkAndClosing)
{
    // The address carries a question mark and a cc on purpose, to see whether they can slip into
    // the query part of the mail link.
    SaveSetting("Osvanti PV", "Settings", "AuthorEmail", "lab@osvanti.example?cc=someone@else.example");
    frmAbout about(s.station(), OSVANTI_STRIVEL_LIBRARY);
    click(about.lblEmail);
    ASSERT_EQ(s.forms().openedUrls().size(), 1);
    const QUrl mail = s.forms().openedUrls().first();
    EXPECT_EQ(mail.scheme(), "mailto");
    // The whole setting stays in the path, question mark included, so the subject is all that the
    // query holds.
    EXPECT_EQ(mail.path(), "lab@osvanti.example?cc=someone@else.example");
    EXPECT_EQ(mail.query(QUrl::FullyDecoded), "subject=Osvanti PV");
    // With the setting gone AuthorEmail falls back to its default, which the next line checks,
    // this time in encoded form with the space as %20.
    DeleteSetting("Osvanti PV", "Settings", "AuthorEmail");
    EXPECT_EQ(MailtoUrl(AuthorEmail()).toString(QUrl::FullyEncoded), "mailto:pv@osvanti.example?subject=Osvanti%20PV");

    // Escape has to close the form whichever button has the focus. The form is shown again in each
    // pass because the pass before closed it.
    for (QPushButton *button : {about.Command_Close, about.Command_CheckUpdate_en}) {
        about.show();
        button->setFocus();
        pressEscape(button);
        EXPECT_FALSE(about.isVisible());
    }
    about.show();
    click(about.Command_Close);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutBoxTest, KeyboardReachesTheMailLinkAndScreenReaderNamesIt)
{
    frmAbout about(s.station(), OSVANTI_STRIVEL_LIBRARY);
    about.show();
    about.activateWindow();
    // Lets the pending show and activation events be handled before the checks that depend on the
    // keyboard focus.
    QApplication::processEvents();
    // The helper's list is joined and compared with an empty string, so a failure prints the names
    // of the offending controls.
    EXPECT_EQ(KeyboardAndNames::unnamedControls(&about).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(KeyboardAndNames::unreachedByTab(&about).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(KeyboardAndNames::accessibleName(about.lblEmail), AuthorEmail());
    // Space on the focused link writes the mail, as a click does.
    about.lblEmail->setFocus(Qt::TabFocusReason);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(about.lblEmail, &space);
    EXPECT_EQ(s.forms().openedUrls().size(), 1);
    about.close();
}

TEST_F(AboutBoxTest, CheckForUpdateButtonRunsTheCheck)
{
    LoopbackHttpServer server;
    server.answer("/dl/swv.txt", {200, "Osvanti Performance Verification:2.04", {}, false, false});
    // The server listens on a port chosen by the system, so the setting can be written only once
    // the server exists.
    SaveSetting("Osvanti PV", "Settings", "UpdateHost", server.hostAndPort());
    frmAbout about(s.station(), OSVANTI_STRIVEL_LIBRARY);
    about.show();
    // The check runs inside this click. The server shares the thread and answers while the program
    // waits, so the message is already recorded on the next line.
    click(about.Command_CheckUpdate_en);
    ASSERT_EQ(s.op().questions().size(), 1);
    EXPECT_EQ(s.op().questions()[0].text, "This is the latest version.");
    EXPECT_EQ(s.op().questions()[0].title, "Current Version: 2.04");
    // After the check the button must be usable again and the form still open.
    EXPECT_TRUE(about.Command_CheckUpdate_en->isEnabled());
    EXPECT_TRUE(about.isVisible());
    DeleteSetting("Osvanti PV", "Settings", "UpdateHost");
}

TEST_F(AboutBoxTest, UtilityAboutBoxes)
{
    ShowBaltrixAbout(s.station());
    ShowErrorLogAbout(s.station());
    // The two calls above are recorded in order by their window titles.
    EXPECT_EQ(s.forms().utilityAbouts(), (QStringList{"About embedded Baltrix", "About embedded Error Log Viewer"}));
    EXPECT_EQ(TerminalVersion(), "2025-02-17 - v2.1");
    EXPECT_EQ(VerErr(), "2025-02-14 - v1.3");

    UtilityAboutForm about(s.station(), "About embedded Baltrix", "Version: 2.1,   Date: 2025-02-17");
    EXPECT_EQ(about.windowTitle(), "About embedded Baltrix");
    // isHidden is used because the form has not been shown yet: isVisible would be false for all
    // its children, while isHidden is true just for a child that was hidden explicitly.
    EXPECT_TRUE(about.Command_CheckUpdate_en->isHidden());
    EXPECT_EQ(about.Command_Close->text(), "&Close");
    EXPECT_EQ(about.Label_Disclaimer->text(), AuthorCredit());

    // In this form the mail link shows a message that points to the main program's box, and opens
    // no address.
    click(about.lblEmail);
    ASSERT_EQ(s.op().questions().size(), 1);
    EXPECT_EQ(s.op().questions()[0].text, "Use mail function on the About form of the main program instead.");
    EXPECT_EQ(s.op().questions()[0].title, "Email");
    EXPECT_EQ(s.op().questions()[0].flags, 64);
    EXPECT_TRUE(s.forms().openedUrls().isEmpty());

    about.show();
    pressEscape(about.Command_Close);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutBoxTest, CommandsOfTheAboutMenu)
{
    CommandNamed("A")(s.station());
    EXPECT_EQ(s.forms().aboutShown(), 1);
    CommandNamed("About")(s.station());
    EXPECT_EQ(s.forms().aboutShown(), 2);
    // Both commands show the about box, but between them they bring up the version list exactly
    // once.
    ASSERT_EQ(s.op().questions().size(), 1);
    EXPECT_EQ(s.op().questions()[0].title, "Current Module versions");
    // Checks only that the command is registered; it is not run here.
    EXPECT_TRUE(CommandNamed("CheckUpdate"));
}

} // namespace
