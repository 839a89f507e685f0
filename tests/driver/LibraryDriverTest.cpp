// The run-time loaded driver against the test libraries in tests/fakegpib, through the real dlopen path.
#include "bus/BusStartup.h"
#include "bus/DeviceMessaging.h"
#include "bus/GpibConstants.h"
#include "bus/LibraryDriver.h"
#include "station/EndProgram.h"
#include "program/ScriptedOperator.h"
#include "station/Station.h"
#include "core/VirtualClock.h"
#include "station/BusState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// The directory comes from a build-time macro and the flavour fills the file name, so "linux"
// gives libfakegpib_linux.so. FakeLibrary and the driver must be given this same path to meet in
// one loaded library.
QString fakeLibraryPath(const QString &flavour)
{
    return QStringLiteral(OSVANTI_FAKEGPIB_DIR "/libfakegpib_%1.so").arg(flavour);
}

// The test's own handle on a test library, for setting up the bus inside it.
class FakeLibrary
{
public:
    // A second dlopen of a file already loaded yields the same library with the same globals, so
    // what is set up through this handle is what the driver under test meets. A failed load is
    // recorded without stopping here; the first use of call() then throws. The reset drops what an
    // earlier test may have left in a library that stayed loaded.
    explicit FakeLibrary(const QString &flavour)
        : path(fakeLibraryPath(flavour))
        , m_handle(dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            ADD_FAILURE() << dlerror();
        else
            call<void (*)()>("fakegpib_reset")();
    }
    ~FakeLibrary()
    {
        // This gives back only this object's reference; a driver that opened the same file keeps
        // the library loaded through its own.
        if (m_handle)
            dlclose(m_handle);
    }
    // A copy would close the same handle a second time.
    FakeLibrary(const FakeLibrary &) = delete;
    FakeLibrary &operator=(const FakeLibrary &) = delete;

    // Hands back the function for the caller to invoke. Fn has to match the C signature in the
    // library exactly, because neither dlsym nor the cast can check it.
    template <typename Fn>
    Fn call(const char *name) const
    {
        // The null handle is caught before dlsym because glibc takes a null handle to mean a
        // search of the whole process, which could find a symbol in some other library.
        void *symbol = m_handle ? dlsym(m_handle, name) : nullptr;
        if (!symbol)
            throw std::runtime_error(std::string("test library has no ") + name);
        return reinterpret_cast<Fn>(symbol);
    }

    // The reply crosses as a C string, so it ends at its first zero byte. A literal passed here
    // becomes a temporary QByteArray that lives only until the statement ends.
    void attachEcho(int pad, const QByteArray &idReply) const
    {
        call<void (*)(int, const char *)>("fakegpib_attach_echo")(pad, idReply.constData());
    }
    void attachSilent(int pad) const { call<void (*)(int)>("fakegpib_attach_silent")(pad); }

    // Has to stay declared above m_handle: members are initialised in declaration order, and the
    // dlopen in the constructor reads path.
    const QString path;

private:
    void *m_handle;
};

// Looks at the error bit alone, so a status that also carries TIMO or END is judged by ERR. Tests
// that compare with Gpib::ERR directly are stricter and allow no other bit.
bool failed(int status)
{
    return (status & Gpib::ERR) != 0;
}

// The member order matters. The library is loaded and reset before the driver gets its path, and
// problems exists before the driver that may write to it. Destruction runs the other way, so the
// driver goes while both are still there.
struct Flavour : ::testing::TestWithParam<const char *>
{
    FakeLibrary fake{QString::fromLatin1(GetParam())};
    QStringList problems;
    LibraryDriver driver{fake.path, [this](const QString &sentence) { problems << sentence; }};

    int askOption(int ud, int option)
    {
        // No option asked for in these tests has the value -1, so an ibask that fails or writes
        // nothing shows up in the comparison as well.
        int value = -1;
        EXPECT_FALSE(failed(driver.ibask(ud, option, &value)));
        return value;
    }
};

TEST_P(Flavour, DiscoveryTrafficReportsTheStatusOfEveryCall)
{
    fake.attachEcho(3, "TEK/TDS 420A");
    fake.attachEcho(7, "FLUKE,5100B");

    EXPECT_FALSE(failed(driver.SendIFC(0)));
    EXPECT_TRUE(driver.ThreadIbsta() & Gpib::CMPL);
    EXPECT_FALSE(failed(driver.ibsre(0, 1)));

    // FindLstn takes no length for this list; it reads up to NOADDR. The 31 primary addresses 0 to
    // 30 fill the first places and the end mark takes the last of the 32.
    std::array<int16_t, 32> addresses{};
    for (int16_t a = 0; a <= 30; ++a)
        addresses[static_cast<size_t>(a)] = a;
    addresses[31] = Gpib::NOADDR;
    // Starts as zeros, so the places FindLstn leaves alone compare as 0 further down.
    std::array<int16_t, 15> found{};
    EXPECT_FALSE(failed(driver.FindLstn(0, addresses.data(), found.data(), 15)));
    // The count is what tells a found address 0 from an unused place: three were found, the board
    // itself at 0 and the instruments at 3 and 7, and the twelve zeros after them are filler.
    EXPECT_EQ(driver.ThreadIbcntl(), 3);
    EXPECT_THAT(found, ::testing::ElementsAre(0, 3, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));

    // Opened at address 1, where nothing is attached, to show that ibdev needs no listener; ibpad
    // then moves the same handle to 3. Without a valid handle the rest of the test would mean
    // nothing, hence the ASSERT.
    const int ud = driver.ibdev(0, 1, 0, Gpib::T1s, 1, 0);
    ASSERT_GT(ud, 0);
    EXPECT_FALSE(failed(driver.ibpad(ud, 3)));
    EXPECT_EQ(askOption(ud, Gpib::IbaPAD), 3);
    EXPECT_EQ(askOption(ud, Gpib::IbaTMO), Gpib::T1s);
    EXPECT_FALSE(failed(driver.ibtmo(ud, Gpib::T10s)));
    EXPECT_EQ(askOption(ud, Gpib::IbaTMO), Gpib::T10s);

    EXPECT_FALSE(failed(driver.ibwrt(ud, "ID?", 3)));
    EXPECT_EQ(driver.ThreadIbcntl(), 3);
    EXPECT_FALSE(failed(driver.ibwait(ud, Gpib::WaitReadMask)));
    char buffer[512];
    const int readStatus = driver.ibrd(ud, buffer, sizeof buffer);
    EXPECT_FALSE(failed(readStatus));
    EXPECT_TRUE(readStatus & Gpib::END);
    // The 12 characters of the reply and a newline make 13. This is an ASSERT because the next
    // line reads 13 bytes of a buffer that was never initialised.
    ASSERT_EQ(driver.ThreadIbcntl(), 13);
    EXPECT_EQ(QByteArray(buffer, 13), QByteArray("TEK/TDS 420A\n"));

    // Nothing more to read: the handle's timeout runs out.
    EXPECT_EQ(driver.ibrd(ud, buffer, sizeof buffer) & (Gpib::ERR | Gpib::TIMO), Gpib::ERR | Gpib::TIMO);
    // EABO with a count of 0 is a time-out before any byte came. The buffer still holds the
    // earlier reply, so only status and count tell the two reads apart.
    EXPECT_EQ(driver.ThreadIberr(), Gpib::EABO);
    EXPECT_EQ(driver.ThreadIbcntl(), 0);

    // Starts at 1 so that the 0 expected below proves the poll wrote it.
    char statusByte = 1;
    EXPECT_FALSE(failed(driver.ibrsp(ud, &statusByte)));
    EXPECT_EQ(statusByte, 0);
    EXPECT_FALSE(failed(driver.ibclr(ud)));
    EXPECT_FALSE(failed(driver.ibloc(ud)));
    EXPECT_FALSE(failed(driver.DevClear(0, 7)));

    // Nobody listens at 9.
    EXPECT_FALSE(failed(driver.ibpad(ud, 9)));
    // The handle itself is valid and ibpad accepts the empty address; the missing listener is
    // noticed only when something is sent.
    EXPECT_TRUE(failed(driver.ibwrt(ud, "ID?", 3)));
    EXPECT_EQ(driver.ThreadIberr(), Gpib::ENOL);

    // The time-out and the missing listener were ordinary bus errors, told through status and
    // error code. The problem sentences are kept for the library itself, so there are none.
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_TRUE(driver.backendProblem().isEmpty());
}

TEST_P(Flavour, FindLstnReportsAnEmptyBusAndTooManyListeners)
{
    std::array<int16_t, 32> addresses{};
    for (int16_t a = 0; a <= 30; ++a)
        addresses[static_cast<size_t>(a)] = a;
    addresses[31] = Gpib::NOADDR;
    std::array<int16_t, 15> found{};

    // With no instrument attached the search itself fails, with EBUS, rather than succeeding with
    // a count of 0.
    EXPECT_TRUE(failed(driver.FindLstn(0, addresses.data(), found.data(), 15)));
    EXPECT_EQ(driver.ThreadIberr(), Gpib::EBUS);

    // Fifteen instruments and the board at address 0 make 16 listeners, one more than the 15
    // places in found, which gives ETAB.
    for (int pad = 1; pad <= 15; ++pad)
        fake.attachEcho(pad, "X");
    EXPECT_TRUE(failed(driver.FindLstn(0, addresses.data(), found.data(), 15)));
    EXPECT_EQ(driver.ThreadIberr(), Gpib::ETAB);
}

TEST_P(Flavour, FileTransfersPassTheNameAsLocalBytes)
{
    fake.attachEcho(4, "X");
    QTemporaryDir dir;
    // The space and the non-ASCII µ make the name sensitive to how it is turned into bytes: a
    // wrong encoding would have the library look for a file that does not exist.
    const QString outgoing = dir.filePath(QStringLiteral("Daten µs.txt"));
    const QString incoming = dir.filePath(QStringLiteral("Kurve µs.dat"));
    QFile file(outgoing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CURVE 1,2,3\n");
    // QFile buffers its writes; without the close the library could open the file and find it
    // still empty.
    file.close();

    const int ud = driver.ibdev(0, 4, 0, Gpib::T3s, 1, 0);
    EXPECT_FALSE(failed(driver.ibwrtf(ud, outgoing)));
    // "CURVE 1,2,3" is 11 characters, and the newline makes 12.
    EXPECT_EQ(driver.ThreadIbcntl(), 12);
    // The instrument answers with the bytes just written to it, not with its identification "X",
    // so comparing the two files checks both directions.
    EXPECT_FALSE(failed(driver.ibrdf(ud, incoming)));

    QFile result(incoming);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("CURVE 1,2,3\n"));
}

TEST_P(Flavour, DevQueryThroughAStationOnTheLibrary)
{
    auto op = std::make_unique<ScriptedOperator>();
    // Taken before op is moved into the station. The move passes on ownership but leaves the
    // object where it is, so the reference holds as long as the station lives.
    ScriptedOperator &answers = *op;
    Station station(std::make_unique<VirtualClock>(), std::make_unique<LibraryDriver>(fake.path), std::move(op));
    // Turns an end of the program into an exception the test can see. Where none is expected, as
    // here, it fails the test instead of ending the whole test run.
    station.terminator = [](int code) { throw ProgramEnded{code}; };
    const int ud = station.driver().ibdev(0, 5, 0, Gpib::T3s, 1, 0);
    ASSERT_GT(ud, 0);

    // Replies of one piece, exactly one piece, and several pieces of 512 bytes.
    for (int size : {12, 511, 1500}) {
        // The instrument adds a newline. 12 becomes 13 bytes and fits one piece, 511 becomes
        // exactly 512, and 1500 becomes 1501, read as 512, 512 and 477. DevQuery must join the
        // pieces and drop the newline.
        const QByteArray reply(size, 'r');
        fake.attachEcho(5, reply);
        EXPECT_EQ(DevQuery(station, ud, QStringLiteral("ID?")), QString::fromLatin1(reply)) << size;
    }
    EXPECT_TRUE(answers.questions().isEmpty());

    fake.attachSilent(5);
    // A silent instrument gives an empty result and one box, and the program goes on.
    EXPECT_EQ(DevQuery(station, ud, QStringLiteral("ID?")), QString());
    ASSERT_EQ(answers.questions().size(), 1);
    EXPECT_EQ(answers.questions()[0].title, QStringLiteral("I/O Error"));
    // The handle must have its own 3 s timeout after the failed query; a different one left behind
    // would change how long later calls on it wait.
    int code = -1;
    station.driver().ibask(ud, Gpib::IbaTMO, &code);
    EXPECT_EQ(code, Gpib::T3s);
}

TEST_P(Flavour, TheStartUpOnAnEmptyBusSaysNoListenersFound)
{
    auto op = std::make_unique<ScriptedOperator>();
    ScriptedOperator &answers = *op;
    Station station(std::make_unique<VirtualClock>(), std::make_unique<LibraryDriver>(fake.path), std::move(op));
    station.terminator = [](int code) { throw ProgramEnded{code}; };

    // The exception comes from the terminator set above, so this also proves that InitBus ends the
    // program rather than returning with no instruments.
    EXPECT_THROW(InitBus(station), ProgramEnded);
    ASSERT_EQ(answers.questions().size(), 1);
    EXPECT_EQ(answers.questions()[0].title, QStringLiteral("Initialization Error 14"));
    EXPECT_TRUE(answers.questions()[0].text.startsWith(QStringLiteral("No listeners found.")));
}

TEST_P(Flavour, TheStartUpSkipsTheBoardWhetherItListsItselfOrNot)
{
    // The same library serves both turns, so each begins with a reset; otherwise the instruments
    // and the board setting of the first would still be there in the second.
    for (const int listed : {1, 0}) {
        SCOPED_TRACE(listed);
        fake.call<void (*)()>("fakegpib_reset")();
        fake.call<void (*)(int)>("fakegpib_list_board")(listed);
        fake.attachEcho(7, "SEVEN");
        fake.attachEcho(1, "ONE");
        auto op = std::make_unique<ScriptedOperator>();
        ScriptedOperator &answers = *op;
        Station station(std::make_unique<VirtualClock>(), std::make_unique<LibraryDriver>(fake.path), std::move(op));
        station.terminator = [](int code) { throw ProgramEnded{code}; };
        InitBus(station);
        // The table begins with the number of listeners, 2, followed by their addresses in rising
        // order although 7 was attached first. The board's own address 0 is in neither the count
        // nor the list.
        EXPECT_EQ(station.bus.ListenerList, (BusState::Table{2, 1, 7}));
        EXPECT_TRUE(answers.questions().isEmpty());
    }
}

// A library without a board (no device file, a configuration it cannot use): the start-up ends with
// the library, the board and the driver's error told in words.
TEST_P(Flavour, AStartUpWithoutABoardSaysWhatFailedAndWhy)
{
    QTemporaryDir dir;
    const QString configuration = dir.filePath("gpib.conf");
    QFile written(configuration);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("interface {\n");
    written.close();
    // One way for the board to fail and what must be said about it. An empty ibConfig means that
    // IB_CONFIG is not set at all, and each part in said has to occur in the one sentence.
    struct Case
    {
        int error;
        // Goes to the library along with the error. With EDVR it is the system's errno, which is
        // how ENOENT ends up as "No such file or directory" in the sentence.
        long count;
        QString ibConfig;
        QStringList said;
    };
    // ECFG comes twice because the sentence depends on the file: gpib.conf was written above and
    // is named as the one read, while none.conf is never created and is said not to exist.
    const Case cases[] = {
        {Gpib::EDVR, ENOENT, {}, {"EDVR, a system call failed: No such file or directory"}},
        {Gpib::ECFG, 0, configuration,
         {"ECFG, configuration problem", "The configuration file it read is " + configuration + " (from IB_CONFIG)."}},
        {Gpib::ECFG, 0, dir.filePath("none.conf"),
         {"The configuration file it reads, " + dir.filePath("none.conf") + " (from IB_CONFIG), does not exist."}},
        {Gpib::ENEB, 0, {}, {"ENEB, the board does not exist, its driver is not loaded or it is not configured"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        fake.call<void (*)()>("fakegpib_reset")();
        // With an instrument present, the start-up cannot be ending because of an empty bus.
        fake.attachEcho(5, "FIVE");
        fake.call<void (*)(int, long)>("fakegpib_fail_board")(c.error, c.count);
        // Removed explicitly, since the variable may be set in the environment the tests were
        // started from.
        if (c.ibConfig.isEmpty())
            qunsetenv("IB_CONFIG");
        else
            qputenv("IB_CONFIG", c.ibConfig.toLocal8Bit());
        QStringList sentences;
        auto op = std::make_unique<ScriptedOperator>();
        ScriptedOperator &answers = *op;
        Station station(std::make_unique<VirtualClock>(),
                        std::make_unique<LibraryDriver>(fake.path, [&](const QString &p) { sentences << p; }), std::move(op));
        station.terminator = [](int code) { throw ProgramEnded{code}; };
        EXPECT_THROW(InitBus(station), ProgramEnded);
        // Done before the ASSERTs, which leave the test at once when they fail and would let the
        // variable reach later tests.
        qunsetenv("IB_CONFIG");
        ASSERT_EQ(answers.questions().size(), 1);
        EXPECT_EQ(answers.questions()[0].title, QStringLiteral("Initialization Error ") + QString::number(c.error));
        ASSERT_EQ(sentences.size(), 1);
        const QString &told = sentences[0];
        EXPECT_TRUE(told.startsWith("The GPIB call SendIFC failed: the GPIB driver library \"" + fake.path
                                    + "\" could not use GPIB board 0 ("))
            << told.toStdString();
        for (const QString &part : c.said)
            EXPECT_TRUE(told.contains(part)) << told.toStdString() << "\nlacks: " << part.toStdString();
    }
}

// IB_CONFIG naming a FIFO makes linux-gpib's first call open it and wait for ever: the file is looked
// at before the library is called, and the start-up ends with a sentence naming it, at once.
TEST_P(Flavour, AConfigurationFileTheLibraryCannotReadIsNamedBeforeItsFirstCall)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("gpib.conf");
    // Nobody ever opens the other end, so a plain open for reading would block for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath("huge.conf");
    QFile written(huge);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest length that must be refused. Resizing sets the length
    // without writing the contents.
    ASSERT_TRUE(written.resize(LibraryDriver::kMaxConfigurationBytes + 1));
    written.close();
    const struct
    {
        QString file;
        QString said;
    } cases[] = {
        {fifo, "The GPIB call SendIFC failed: the configuration file " + fifo
                   + " (from IB_CONFIG) is a FIFO, not a file the GPIB driver library can read; the library was not "
                     "called."},
        {dir.path(), "is a folder, not a file the GPIB driver library can read"},
        {huge, "bytes long, more than a configuration file has"},
    };
    for (const auto &c : cases) {
        qputenv("IB_CONFIG", c.file.toLocal8Bit());
        QStringList sentences;
        LibraryDriver library(fake.path, [&](const QString &p) { sentences << p; });
        QElapsedTimer timer;
        timer.start();
        // Both calls have to come back with ERR well inside the 2 s limit, yet only one sentence
        // may be reported for the two.
        EXPECT_EQ(library.SendIFC(0), Gpib::ERR);
        EXPECT_EQ(library.ibsre(0, 1), Gpib::ERR);
        EXPECT_LT(timer.elapsed(), 2000);
        qunsetenv("IB_CONFIG");
        ASSERT_EQ(sentences.size(), 1);
        EXPECT_TRUE(sentences[0].contains(c.said)) << sentences[0].toStdString();
    }
}

// A library whose first call does not return (linux-gpib waiting on a FIFO it opened): the program
// is not held; one sentence says so, and the library is not called again.
TEST_P(Flavour, ALibraryWhoseFirstCallNeverReturnsDoesNotHoldTheProgram)
{
    // The numbers depend on each other: the library holds its call for 1500 ms, the driver gives
    // up after 300 ms, and both calls together must take less than 1200 ms. A driver that waited
    // for the library would miss that limit.
    fake.call<void (*)(int)>("fakegpib_hang_board")(1500);
    QStringList sentences;
    {
        LibraryDriver library(fake.path, [&](const QString &p) { sentences << p; });
        library.setFirstCallBound(0.3);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(library.SendIFC(0), Gpib::ERR);
        EXPECT_EQ(library.ThreadIberr(), Gpib::EDVR);
        // Fails without another wait, because the driver has already given this library up.
        EXPECT_EQ(library.ibsre(0, 1), Gpib::ERR);
        EXPECT_LT(timer.elapsed(), 1200);
        // The library's call comes back in the end; the driver is still there for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    }
    // The setting lives in the library, not in the driver, so it is put back for whatever uses the
    // library next.
    fake.call<void (*)(int)>("fakegpib_hang_board")(0);
    ASSERT_EQ(sentences.size(), 1);
    EXPECT_TRUE(sentences[0].startsWith("The GPIB call SendIFC failed: the GPIB driver library \"")) << sentences[0].toStdString();
    EXPECT_TRUE(sentences[0].contains("\" did not return within 0.3 s")) << sentences[0].toStdString();
}

// Runs each TEST_P above once per library, with the string as the flavour in the file name.
INSTANTIATE_TEST_SUITE_P(Libraries, Flavour, ::testing::Values("linux", "niwin", "nilinux"));

// A library that will not load or lacks a call: ERR with error code 0 and one clear sentence.
TEST(LibraryProblems, AreReportedOnceWithTheLibraryAndTheCall)
{
    const QString partial = fakeLibraryPath(QStringLiteral("partial"));
    struct Case
    {
        QString library;
        const char *call;
        std::function<int(LibraryDriver &)> invoke;
    };
    // Three depths of failure: the file cannot be loaded, it loads but lacks the one function
    // called, or it is a real library with no GPIB function at all.
    const Case cases[] = {
        {QStringLiteral("/nonexistent/libnogpib.so"), "SendIFC", [](LibraryDriver &d) { return d.SendIFC(0); }},
        {partial, "ibwait", [](LibraryDriver &d) { return d.ibwait(1, Gpib::WaitReadMask); }},
        // A library with none of the calls, not even a way to report a status.
        {QStringLiteral("libm.so.6"), "ibwrt", [](LibraryDriver &d) { return d.ibwrt(1, "X", 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        QStringList problems;
        LibraryDriver driver(c.library, [&](const QString &sentence) { problems << sentence; });
        // The second attempt must fail just like the first but add no sentence, so a program that
        // goes on calling does not flood the operator.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(c.invoke(driver), Gpib::ERR);
            EXPECT_EQ(driver.ThreadIberr(), Gpib::EDVR);
        }
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(c.library)) << problems[0].toStdString();
        EXPECT_TRUE(problems[0].contains(QLatin1String(c.call))) << problems[0].toStdString();
        EXPECT_EQ(driver.backendProblem(), problems[0]);
    }
}

TEST(LibraryProblems, WhatALibraryLacksIsSaidAtOnceOnTheCallersThread)
{
    const QString partial = fakeLibraryPath(QStringLiteral("partial"));
    struct Case
    {
        QString library;
        std::function<int(LibraryDriver &)> invoke;
        QString said;
    };
    // The first library is refused as a whole, for lacking ibdev, although SendIFC was the call
    // made. The second is accepted and only the function it lacks is reported.
    const Case cases[] = {
        // Another library by mistake: named as no GPIB library, before any call into it.
        {QStringLiteral("libz.so.1"), [](LibraryDriver &d) { return d.SendIFC(0); },
         QStringLiteral("The GPIB call SendIFC failed: \"libz.so.1\" is not a GPIB library: lacks ibdev.")},
        {partial, [](LibraryDriver &d) { return d.ibwait(1, Gpib::WaitReadMask); }, QStringLiteral("has no function")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        QStringList problems;
        // A default id matches no running thread, so the last check fails if the sentence never
        // came.
        std::thread::id saidOn;
        LibraryDriver driver(c.library, [&](const QString &sentence) {
            problems << sentence;
            saidOn = std::this_thread::get_id();
        });
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(c.invoke(driver), Gpib::ERR);
        EXPECT_EQ(driver.ThreadIberr(), Gpib::EDVR);
        EXPECT_LT(timer.elapsed(), 2000);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(c.said)) << problems[0].toStdString();
        // A box shown from the problem waits on the caller's thread, never on the library's own.
        EXPECT_EQ(saidOn, std::this_thread::get_id());
    }
}

TEST(LibraryProblems, AMissingLibraryGivesNoHandleAndTheGpibErrorBox)
{
    auto op = std::make_unique<ScriptedOperator>();
    ScriptedOperator &answers = *op;
    Station station(std::make_unique<VirtualClock>(),
                    std::make_unique<LibraryDriver>(QStringLiteral("/nonexistent/libnogpib.so")), std::move(op));
    station.terminator = [](int code) { throw ProgramEnded{code}; };

    // A failed ibdev has no status to return, so it answers with a negative handle.
    EXPECT_LT(station.driver().ibdev(0, 1, 0, Gpib::T1s, 1, 0), 0);
    // Handle 1 was never opened, but the call fails earlier, for want of a library. EDVR is code
    // 0, hence "# 0" in the title, and the program goes on with GpibErrorFlag set.
    DevWrite(station, 1, QStringLiteral("*RST"));
    ASSERT_EQ(answers.questions().size(), 1);
    EXPECT_EQ(answers.questions()[0].title, QStringLiteral("GPIB ERROR # 0"));
    EXPECT_TRUE(answers.questions()[0].text.startsWith(QStringLiteral("Operating system error.")));
    EXPECT_TRUE(station.bus.GpibErrorFlag);
}

TEST(LibraryProblems, ALibraryLackingOneCallStillCarriesTheOthers)
{
    FakeLibrary fake(QStringLiteral("partial"));
    fake.attachEcho(2, "TEK/TDS 460A");
    QStringList problems;
    auto op = std::make_unique<ScriptedOperator>();
    ScriptedOperator &answers = *op;
    Station station(std::make_unique<VirtualClock>(),
                    std::make_unique<LibraryDriver>(fake.path, [&](const QString &s) { problems << s; }),
                    std::move(op));
    station.terminator = [](int code) { throw ProgramEnded{code}; };

    const int ud = station.driver().ibdev(0, 2, 0, Gpib::T3s, 1, 0);
    // The wait before each piece fails; the reads themselves still work.
    EXPECT_EQ(DevQuery(station, ud, QStringLiteral("ID?")), QStringLiteral("TEK/TDS 460A"));
    // Asked again to show that the missing ibwait is reported once for the driver, not once per
    // query.
    EXPECT_EQ(DevQuery(station, ud, QStringLiteral("ID?")), QStringLiteral("TEK/TDS 460A"));
    EXPECT_TRUE(answers.questions().isEmpty());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("ibwait")));
}

TEST(LibraryChoice, TheFirstLibraryThatLoadsIsUsed)
{
    FakeLibrary fake(QStringLiteral("linux"));
    QStringList problems;
    auto record = [&](const QString &s) { problems << s; };

    // The names are tried in order. A name that fails is no problem as long as a later one loads,
    // so nothing is reported here.
    LibraryDriver second(QStringList{QStringLiteral("/nonexistent/libgpib.so.0"), fake.path}, record);
    EXPECT_FALSE(failed(second.SendIFC(0)));
    EXPECT_EQ(second.loadedLibrary(), fake.path);
    EXPECT_TRUE(problems.isEmpty());

    LibraryDriver none(QStringList{QStringLiteral("/nonexistent/a.so"), QStringLiteral("/nonexistent/b.so")}, record);
    EXPECT_TRUE(failed(none.SendIFC(0)));
    // Only when the whole list has failed is there a sentence, and it names each library tried.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("/nonexistent/a.so")));
    EXPECT_TRUE(problems[0].contains(QStringLiteral("/nonexistent/b.so")));
}

// The NI for Windows kind writes each thread's status into variables the caller registered.
struct ThreadRegistration : ::testing::Test
{
    FakeLibrary fake{QStringLiteral("niwin")};

    int threadRegistered() const { return fake.call<int (*)()>("fakegpib_thread_registered")(); }
    void refuseRegistration(bool refuse) const
    {
        fake.call<void (*)(int)>("fakegpib_refuse_registration")(refuse ? 1 : 0);
    }
};

TEST_F(ThreadRegistration, AThreadAlreadyRegisteredIsRegisteredAgainWithOurVariables)
{
    // Stand for variables registered earlier by other code on this thread. The value -7 shows
    // later whether the library still wrote to them.
    int foreignStatus = -7, foreignError = -7, foreignCount = -7;
    long foreignCountL = -7;
    ASSERT_EQ(fake.call<int (*)(int *, int *, int *, long *)>("RegisterGpibGlobalsForThread")(
                  &foreignStatus, &foreignError, &foreignCount, &foreignCountL),
              0);

    fake.attachEcho(6, "X");
    {
        LibraryDriver driver(fake.path);
        const int ud = driver.ibdev(0, 6, 0, Gpib::T1s, 1, 0);
        char buffer[16];
        // Nothing was written first, so the read times out. Seeing TIMO and EABO proves that the
        // status arrives in the driver's variables.
        EXPECT_EQ(driver.ibrd(ud, buffer, sizeof buffer) & Gpib::TIMO, Gpib::TIMO);
        EXPECT_EQ(driver.ThreadIberr(), Gpib::EABO);
        EXPECT_EQ(threadRegistered(), 1);
    }
    EXPECT_EQ(foreignStatus, -7);
    // Our variables die with the driver, so it takes them back.
    EXPECT_EQ(threadRegistered(), 0);
}

TEST_F(ThreadRegistration, ARefusedRegistrationFailsTheCallWithCodeZero)
{
    LibraryDriver driver(fake.path);
    refuseRegistration(true);
    EXPECT_EQ(driver.SendIFC(0), Gpib::ERR);
    EXPECT_EQ(driver.ThreadIberr(), Gpib::EDVR);
    // A refusal is not remembered: the next call tries to register again and goes through, and no
    // library problem is left standing.
    refuseRegistration(false);
    EXPECT_FALSE(failed(driver.SendIFC(0)));
    EXPECT_TRUE(driver.backendProblem().isEmpty());
}

TEST_F(ThreadRegistration, EachThreadReadsItsOwnStatus)
{
    fake.attachEcho(6, "X");
    LibraryDriver driver(fake.path);
    const int ud = driver.ibdev(0, 6, 0, Gpib::T1s, 1, 0);
    char buffer[16];
    // Leaves a time-out as the last status before the other thread makes its call.
    ASSERT_TRUE(failed(driver.ibrd(ud, buffer, sizeof buffer)));

    std::thread other([&] { driver.ibwrt(ud, "ID?", 3); });
    other.join();
    // After the join, the status read on this thread is that of the other thread's write: no error
    // and 3 bytes, in place of the earlier time-out.
    EXPECT_FALSE(failed(driver.ThreadIbsta()));
    EXPECT_EQ(driver.ThreadIbcntl(), 3);
}

} // namespace
