/*
 * Checks that ResponsiveDriver runs the calls of a blocking GPIB back end on one worker thread
 * while the calling thread goes on handling its events. Bench puts a simulated bus in real time
 * behind the driver, with one device that answers and one that never does. The silent one makes a
 * read last its full 300 ms, long enough for timers, the wait cursor, the wait notice and a nested
 * call to be seen during the wait.
 */
#include "bus/GpibConstants.h"
#include "bus/ui/ResponsiveDriver.h"
#include "core/RealClock.h"
#include "sim/EchoDevice.h"
#include "sim/SimulatedBus.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kEcho = 5;
constexpr int kSilent = 7;

// The simulated bus in real time, noting the threads its calls run on.
class ThreadNotingBus : public SimulatedBus
{
public:
    explicit ThreadNotingBus(Clock &clock)
        : SimulatedBus(clock)
    {
    }
    int ibwrt(int ud, const char *buffer, long count) override
    {
        threads.insert(QThread::currentThread());
        return SimulatedBus::ibwrt(ud, buffer, count);
    }
    int ibrd(int ud, char *buffer, long count) override
    {
        threads.insert(QThread::currentThread());
        return SimulatedBus::ibrd(ud, buffer, count);
    }
    // Filled on the worker and read by the test once its calls have returned, which is why it has
    // no lock.
    std::set<QThread *> threads;
};

struct Bench
{
    Bench()
    {
        auto bus = std::make_unique<ThreadNotingBus>(clock);
        // The driver takes ownership of the bus below, so the pointer for looking into it is taken
        // before the move.
        backEnd = bus.get();
        bus->attach(kEcho, std::make_shared<EchoDevice>("ECHO ID"));
        auto silent = std::make_shared<EchoDevice>("SILENT ID");
        silent->faults().silentAfter = 0;
        bus->attach(kSilent, silent);
        driver = std::make_unique<ResponsiveDriver>(std::move(bus));
        echo = driver->ibdev(0, kEcho, 0, Gpib::T1s, 1, 0);
        silentDevice = driver->ibdev(0, kSilent, 0, Gpib::T300ms, 1, 0);
    }

    // The reply is cut to the byte count of the last call, because the buffer is neither cleared
    // nor terminated. The count must be read before another call replaces it.
    QByteArray query(const QByteArray &message, int *status = nullptr)
    {
        driver->ibwrt(echo, message.constData(), static_cast<long>(message.size()));
        char buffer[256];
        const int result = driver->ibrd(echo, buffer, sizeof buffer);
        if (status)
            *status = result;
        return QByteArray(buffer, static_cast<qsizetype>(driver->ThreadIbcntl())).trimmed();
    }

    // Declared before driver and so destroyed after it, since the bus inside the driver uses this
    // clock.
    RealClock clock;
    ThreadNotingBus *backEnd = nullptr;
    std::unique_ptr<ResponsiveDriver> driver;
    int echo = 0;
    int silentDevice = 0;
};

TEST(ResponsiveDriverTest, CallsRunOnOneWorkerAndGiveTheBackEndsResultsAndStatus)
{
    Bench b;
    ASSERT_GT(b.echo, 0);
    int status = 0;
    EXPECT_EQ(b.query("*IDN?", &status), "ECHO ID");
    EXPECT_FALSE(status & Gpib::ERR);
    EXPECT_EQ(b.driver->ThreadIbsta(), status);
    EXPECT_EQ(b.query("HELLO"), "HELLO");
    // An unknown handle: the back end's error comes through unchanged.
    char buffer[8];
    EXPECT_TRUE(b.driver->ibrd(999, buffer, sizeof buffer) & Gpib::ERR);
    EXPECT_EQ(b.driver->ThreadIberr(), b.backEnd->ThreadIberr());

    ASSERT_EQ(b.backEnd->threads.size(), 1U);
    EXPECT_EQ(*b.backEnd->threads.begin(), b.driver->workerThread());
    EXPECT_NE(*b.backEnd->threads.begin(), QThread::currentThread());
}

TEST(ResponsiveDriverTest, AWaitingCallLetsTheWindowRunAndShowsTheWaitCursor)
{
    Bench b;
    int ticks = 0;
    bool waitCursor = false;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        const QCursor *cursor = QGuiApplication::overrideCursor();
        // Once seen, the cursor stays noted: it need not be there at the first tick, and it is
        // gone again when the read returns.
        waitCursor = waitCursor || (cursor && cursor->shape() == Qt::WaitCursor);
    });
    ticker.start();
    // The silent instrument holds the read for its whole time-out (300 ms).
    char buffer[64];
    const int status = b.driver->ibrd(b.silentDevice, buffer, sizeof buffer);
    ticker.stop();
    EXPECT_TRUE(status & Gpib::ERR);
    EXPECT_TRUE(status & Gpib::TIMO);
    EXPECT_EQ(b.driver->ThreadIberr(), Gpib::EABO);
    // At 5 ms about 60 ticks would fit into the wait, but real timers are not exact, so one is
    // enough to show that events were handled.
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ResponsiveDriverTest, OnlyALongWaitIsToldToTheWindowAndItsEndToo)
{
    Bench b;
    std::vector<bool> notices;
    b.driver->setWaitNotice([&notices](bool waiting) { notices.push_back(waiting); });
    // A quick query tells nothing: the menus must not flicker at every call.
    EXPECT_EQ(b.query("*IDN?"), QByteArray("ECHO ID"));
    EXPECT_TRUE(notices.empty());
    // The silent instrument holds the read for its whole time-out (300 ms).
    char buffer[64];
    b.driver->ibrd(b.silentDevice, buffer, sizeof buffer);
    // One long call gives exactly one start and one end, in that order.
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
}

TEST(ResponsiveDriverTest, ACallMadeWhileAnotherWaitsRunsAfterItWithItsOwnResult)
{
    Bench b;
    QByteArray nested;
    int nestedStatus = 0;
    // Fires about 20 ms into the 300 ms read, from the events handled inside that wait. Its write
    // and read must queue for the single worker, and the outer ibrd cannot return before this
    // handler has finished, so nested is filled in when it is checked.
    QTimer::singleShot(20, [&] { nested = b.query("NESTED", &nestedStatus); });
    char buffer[64];
    const int status = b.driver->ibrd(b.silentDevice, buffer, sizeof buffer);
    EXPECT_EQ(nested, "NESTED");
    EXPECT_FALSE(nestedStatus & Gpib::ERR);
    // The outer call's status is its own, not the one of the call made inside its wait.
    EXPECT_TRUE(status & Gpib::ERR);
    // The nested calls finished later on the worker, so the driver must put the outer call's
    // status back for the caller.
    EXPECT_EQ(b.driver->ThreadIbsta(), status);
    EXPECT_EQ(b.driver->ThreadIberr(), Gpib::EABO);
}

} // namespace
