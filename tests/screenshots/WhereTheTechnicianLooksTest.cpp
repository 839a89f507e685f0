// Where the technician looks, under a real window manager: every dialog opens centred over the main
// window, the titles show whole, the terminal's lines show whole, and a question minimised by the
// window manager comes back. Run by ScreenshotTest on a display of its own, at each scale.
#include "WindowProbe.h"

#include "about/ui/UtilityAboutForm.h"
#include "about/ui/frmAbout.h"
#include "bus/BusStartup.h"
#include "errorlog/ui/ErrorLogForm.h"
#include "program/ui/GuiOperator.h"
#include "program/ui/GuiPlatform.h"
#include "program/ui/MainForm.h"
#include "program/ui/MessBox.h"
#include "core/ui/WindowGuard.h"
#include "station/PrinterObject.h"
#include "report/ui/CreateLogFileForm.h"
#include "report/ui/OpenLogFileForm.h"
#include "sim/EchoDevice.h"
#include "support/StartedBench.h"
#include "terminal/ui/ManualForm.h"
#include "station/AppState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// How long a modal window may take to be framed by the window manager.
constexpr int kFramedWithinMs = 20000;
// The terminal's echoing instrument, and the reply that is longer than two of the box's lines.
constexpr int kEchoAddress = 17;
constexpr int kLongReply = 120;

// The program's window and the bench behind it, the window framed by the window manager.
struct MainWindowOnScreen
{
    MainWindowOnScreen()
        : t(QStringLiteral("manual"), 0)
    {
        QCoreApplication::instance()->installEventFilter(&guard);
        station().setView(&form);
        form.setScopeLabel(QStringLiteral("TDS 420A, F/W: v1.0"));
        form.setTitle(station().app.MainCaption);
        framed = showFramed(&form);
    }
    ~MainWindowOnScreen() { QCoreApplication::instance()->removeEventFilter(&guard); }
    MainWindowOnScreen(const MainWindowOnScreen &) = delete;
    MainWindowOnScreen &operator=(const MainWindowOnScreen &) = delete;
    Station &station() { return t.b.station(); }

    // As the program has it: on the application, for every window.
    WindowGuard guard;
    StartedBench t;
    MainForm form;
    bool framed = false;
};

void rejectDialog(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
}

// Runs open(), which shows a modal window and waits for it; once the window manager has framed that
// window, check() looks at it and close() ends it. True when a modal window showed.
bool whileModal(const std::function<void()> &open, const std::function<void(QWidget *)> &check,
                const std::function<void(QWidget *)> &close = rejectDialog)
{
    bool seen = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || (!frameOf(modal) && waited.elapsed() < kFramedWithinMs))
            return;
        poll.stop();
        seen = true;
        settle(300);
        check(modal);
        close(modal);
    });
    poll.start();
    open();
    return seen;
}

// Whether the X server shows the window (not withdrawn, not minimised).
bool viewable(const QWidget *window)
{
    return runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())},
                   QProcessEnvironment::systemEnvironment())
        .contains(QLatin1String("Map State: IsViewable"));
}

// Every line of the box shows whole in it, and it needs no horizontal scroll bar.
void expectLinesWhole(QPlainTextEdit *box, const QString &what)
{
    SCOPED_TRACE(what.toStdString());
    ASSERT_FALSE(box->toPlainText().isEmpty());
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    const int room = box->viewport()->width() - 2 * static_cast<int>(box->document()->documentMargin());
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
        EXPECT_LE(box->fontMetrics().horizontalAdvance(block.text()), room) << block.text().toStdString();
}

TEST(ScreenshotWindows, EveryDialogOpensCentredOverTheMainWindow)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by ScreenshotTest on its own display";
    MainWindowOnScreen m;
    ASSERT_TRUE(m.framed);
    Station &station = m.station();
    MainForm *form = &m.form;
    QTemporaryDir logs;
    QFile log(logs.filePath(QStringLiteral("earlier.log")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
#ifdef OSVANTI_STRIVEL_LIBRARY
    const QString strivel = QStringLiteral(OSVANTI_STRIVEL_LIBRARY);
#else
    const QString strivel;
#endif
    GuiPlatform platform(form);
    GuiOperator questions;
    questions.setMainWindow(form);

    const struct
    {
        const char *name;
        std::function<void()> open;
        const char *shot = nullptr;   // the screenshot taken of it, for the README
    } dialogs[] = {
        {"Create a Logfile", [&] { CreateLogFileForm::run(station, form); }},
        {"Open Log File", [&] { OpenLogFileForm::run(station, logs.path(), form); }},
        {"Baltrix", [&] { ManualForm::open(station, form); }},
        {"error-log viewer", [&] { ErrorLogForm::run(station, form); }},
        {"about box",
         [&] {
             frmAbout about(station, strivel, form);
             about.exec();
         },
         "about-box"},
        {"viewer's about box",
         [&] {
             UtilityAboutForm about(station, QStringLiteral("About embedded Error Log Viewer"), QStringLiteral("v1.3"), form);
             about.exec();
         }},
        {"terminal's about box",
         [&] {
             UtilityAboutForm about(station, QStringLiteral("About embedded Baltrix"), QStringLiteral("v1.0"), form);
             about.exec();
         }},
        {"print dialog", [&] { EXPECT_EQ(platform.PrintDialog(station), nullptr); }},
        {"file dialog",
         [&] {
             EXPECT_TRUE(platform.SaveFileDialog(station, {QStringLiteral("Save the Error Log"), logs.path(),
                                                           QStringLiteral("ErrorLog1"), QStringLiteral("Error Log Files (*.txt)")})
                             .isEmpty());
         }},
    };
    for (const auto &dialog : dialogs) {
        const QString name = QLatin1String(dialog.name);
        SCOPED_TRACE(dialog.name);
        EXPECT_TRUE(whileModal(dialog.open, [&](QWidget *window) {
            expectCentredOver(window, form, name);
            EXPECT_TRUE(onScreen(window, form->screen()->availableGeometry()));
            if (dialog.shot)
                saveShot(window, QLatin1String(dialog.shot));
        })) << dialog.name;
        settle(200);
    }

    // A question asked while the main window is active: over its centre, not at its corner.
    const bool asked = whileModal([&] { questions.ask(QStringLiteral("Do you wish to perform a Self Cal ?"), 36, QStringLiteral("SPC")); },
                                  [&](QWidget *box) { expectCentredOver(box, form, QStringLiteral("message box")); },
                                  [](QWidget *box) { static_cast<MessBox *>(box)->Button[0]->click(); });
    EXPECT_TRUE(asked);
}

TEST(ScreenshotWindows, TheViewersTitlesShowWhole)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by ScreenshotTest on its own display";
    MainWindowOnScreen m;
    ASSERT_TRUE(m.framed);
    Station &station = m.station();
    const bool viewer = whileModal([&] { ErrorLogForm::run(station, &m.form); },
                                   [&](QWidget *window) {
                                       // Connected: the caption names the scope and its address.
                                       EXPECT_TRUE(window->windowTitle().contains(QLatin1String("Connected to")));
                                       expectWholeTitle(window, QStringLiteral("errorlog"));
                                       expectCentredOver(window, &m.form, QStringLiteral("error-log viewer"));
                                   });
    EXPECT_TRUE(viewer);
    const bool about = whileModal(
        [&] {
            UtilityAboutForm box(station, QStringLiteral("About embedded Error Log Viewer"), QStringLiteral("2025-02-14 - v1.3"),
                                 &m.form);
            box.exec();
        },
        [&](QWidget *window) {
            expectWholeTitle(window, QStringLiteral("errorlog-about"));
            saveShot(window, QStringLiteral("errorlog-about"));
        });
    EXPECT_TRUE(about);
}

TEST(ScreenshotWindows, TheTerminalsIncomingBoxShowsItsLinesWhole)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by ScreenshotTest on its own display";
    MainWindowOnScreen m;
    ASSERT_TRUE(m.framed);
    Station &station = m.station();
    m.t.b.bus().attach(kEchoAddress, std::make_shared<EchoDevice>("ECHO,INSTRUMENT,0,1.0"));
    InitBus(station);
    ManualForm terminal(station, &m.form);
    ASSERT_TRUE(showFramed(&terminal));
    settle(300);
    QPushButton *echo = nullptr;
    for (QPushButton *button : terminal.AddressButton)
        if (button->text() == QString::number(kEchoAddress))
            echo = button;
    ASSERT_NE(echo, nullptr);
    echo->click();
    // A query, which the instrument echoes.
    QString reply;
    for (int i = 0; i < kLongReply - 1; ++i)
        reply += QLatin1Char(static_cast<char>('A' + i % 26));
    reply += QLatin1Char('?');
    terminal.SendMessageList->lineEdit()->setText(reply);
    emit terminal.SendMessageList->lineEdit()->textEdited(reply);
    terminal.SendMessage->click();
    settle(500);
    EXPECT_TRUE(terminal.ReceivedMessages->toPlainText().contains(reply.left(50)));
    expectLinesWhole(terminal.ReceivedMessages, QStringLiteral("a reply of 120 characters"));
    saveShot(&terminal, QStringLiteral("baltrix-reply"));

    QAction *help = nullptr;
    for (QAction *action : terminal.findChildren<QAction *>())
        if (action->text() == QLatin1String("&Help"))
            help = action;
    ASSERT_NE(help, nullptr);
    help->trigger();
    settle(500);
    expectLinesWhole(terminal.ReceivedMessages, QStringLiteral("the help text"));
    saveShot(&terminal, QStringLiteral("baltrix-help"));
    terminal.close();
}

TEST(ScreenshotWindows, AMinimisedQuestionComesBack)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by ScreenshotTest on its own display";
    MainWindowOnScreen m;
    ASSERT_TRUE(m.framed);
    GuiOperator questions;
    questions.setMainWindow(&m.form);
    int answer = 0;
    const bool asked = whileModal(
        [&] { answer = questions.ask(QStringLiteral("Remove all input signals."), 1, QStringLiteral("SPC")); },
        [&](QWidget *box) {
            ASSERT_TRUE(viewable(box));
            // As the window manager's minimise button does: the window asks to be iconified.
            runTool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(box->winId())},
                    QProcessEnvironment::systemEnvironment());
            const bool back = waitUntil(
                [&] {
                    settle(100);
                    return viewable(box) && viewable(&m.form) && !box->isMinimized();
                },
                10000);
            EXPECT_TRUE(back) << "box " << viewable(box) << ", main window " << viewable(&m.form);
        },
        [](QWidget *box) { static_cast<MessBox *>(box)->Button[1]->click(); });
    EXPECT_TRUE(asked);
    EXPECT_EQ(answer, 1) << "OK";
}

} // namespace
