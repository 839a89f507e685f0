// A picture of the terminal after "&Id All" and a query, for the README. It runs only when
// OSVANTI_SCREENSHOT names the file to write (scripts/terminal-screenshot.sh runs it under Xvfb with
// a window manager).
#include "support/BenchStation.h"

#include "bus/BusStartup.h"
#include "terminal/ui/ManualForm.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(ManualFormWindow, Screenshot)
{
    const QString path = qEnvironmentVariable("OSVANTI_SCREENSHOT");
    if (path.isEmpty())
        GTEST_SKIP() << "OSVANTI_SCREENSHOT is not set";
    BenchStation bench;
    InitBus(bench.station());
    ManualForm form(bench.station());
    form.move(40, 40);
    form.show();
    settle(500);
    form.IdAll->click();
    settle(500);
    form.AddressButton[0]->click();
    form.SendMessageList->lineEdit()->setText(QStringLiteral("CH1:SCALE?"));
    form.SendMessageList->lineEdit()->textEdited(QStringLiteral("CH1:SCALE?"));
    form.SendMessage->click();
    settle(800);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect frame = form.frameGeometry().adjusted(-10, -10, 10, 10);
    ASSERT_TRUE(screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path));
}
