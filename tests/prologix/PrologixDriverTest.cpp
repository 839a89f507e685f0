// The adapter back end against a scripted adapter on loopback and on a pseudo-terminal.
#include "FakeAdapter.h"

#include "bus/GpibConstants.h"
#include "bus/PrologixDriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <pty.h>

namespace {

// Prologix adapters add this byte to a reply when they see EOI. A scripted reply that ends with it
// is one the device finished; a reply without it stands for a talker that stopped midway, and the
// driver can only time out on it.
constexpr char kMarker = PrologixDriver::kEndMarker;

// A bench behind the fake adapter: the next reply of each address and the addresses that answer a
// serial poll. Set it up before the driver call that uses it.
struct ScriptedBench
{
    std::map<int, QByteArray> replies;      // what "++read eoi" sends, marker included or not
    std::map<int, QByteArray> pollAnswers;  // what "++spoll N" sends
    int srq = 0;
    // Carried from one line to the next: "++addr 5" stores 5 and a later "++read eoi" sends
    // replies[5]. It stays -1 until the first "++addr", and no test sets a reply for -1, so a read
    // before addressing gets nothing.
    int addressed = -1;
    // Atomic because the tests flip this flag while the adapter's thread may be reading it. The
    // plain members have no lock, so they may only change while no line that uses them is being
    // answered.
    std::atomic<bool> hangUpOnRead{false};
    std::atomic<bool> silent{false}; // the adapter answers nothing at all, its connection open
    bool streamOnRead = false;    // the talker never stops: bytes without end, never the marker

    // Runs on the fake adapter's thread, once for each line received. Lines it does not know,
    // including device data, fall through to the standard script, which answers only "++ver".
    FakeAnswer operator()(const QByteArray &line)
    {
        // Checked before anything else so that "++ver" goes unanswered too; that is what separates
        // a silent adapter from a silent device.
        if (silent)
            return {};
        if (line.startsWith("++addr "))
            addressed = line.mid(7).toInt();
        else if (line == "++read eoi") {
            if (hangUpOnRead)
                return {{}, 0, true};
            if (streamOnRead)
                return {{}, 0, false, true};
            // operator[] creates an empty entry for an unknown address, so a read from it sends no
            // bytes at all, which the driver sees as a device that does not talk.
            return {replies[addressed]};
        } else if (line.startsWith("++spoll ")) {
            const auto it = pollAnswers.find(line.mid(8).toInt());
            return {it == pollAnswers.end() ? QByteArray() : it->second};
        } else if (line == "++srq")
            return {QByteArray::number(srq) + "\r\n"};
        return FakeAdapter::standard(line);
    }
};

// The member order matters. The driver needs the adapter's port and writes to problems through its
// callback, so both must be built before it and go after it. The adapter's script holds its own
// share of the bench.
struct Rig
{
    std::shared_ptr<ScriptedBench> bench = std::make_shared<ScriptedBench>();
    FakeAdapter adapter{[b = bench](const QByteArray &line) { return (*b)(line); }};
    QStringList problems;
    PrologixDriver driver{target(adapter.port()), [this](const QString &p) { problems << p; }};

    static PrologixDriver::Target target(quint16 port)
    {
        PrologixDriver::Target t;
        t.host = QStringLiteral("127.0.0.1");
        t.port = port;
        return t;
    }

    // Opens a handle on board 0 with no secondary address, EOI sent with the last byte and no
    // end-of-string character. Only the address and the time-out differ between tests.
    int device(int pad, int tmo = Gpib::T1s) { return driver.ibdev(0, pad, 0, tmo, 1, 0); }

    // Reads a whole reply the way the program does, in pieces until END or an error.
    QByteArray readAll(int ud, long piece, int *lastStatus)
    {
        QByteArray all;
        std::vector<char> buffer(static_cast<size_t>(piece));
        // The loop count only stops a driver that reports neither END nor ERR for good. A normal
        // reply leaves through the break below.
        for (int guard = 0; guard < 100000; ++guard) {
            *lastStatus = driver.ibrd(ud, buffer.data(), piece);
            // Appended before the status is looked at, so bytes handed over together with an error
            // or a time-out are kept. ThreadIbcntl gives the count because the last piece is
            // usually shorter than the buffer.
            all.append(buffer.data(), driver.ThreadIbcntl());
            if (*lastStatus & (Gpib::END | Gpib::ERR))
                break;
        }
        return all;
    }
};

// Waits (bounded) until the adapter has received the bytes.
bool adapterReceived(const FakeAdapter &adapter, const QByteArray &bytes)
{
    // A write can return before the adapter's thread has read the bytes from the socket, so
    // looking at received() just once could fail by chance. The search covers the whole stream
    // since the connection began, earlier commands included.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        if (adapter.received().contains(bytes))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(PrologixDriver, SetsUpTheAdapterAndEscapesTheData)
{
    Rig rig;
    const int ud = rig.device(5);
    ASSERT_GT(ud, 0);
    EXPECT_EQ(rig.driver.adapterVersion(), QLatin1String(FakeAdapter::kVersion));
    // The adapter records a line before it answers it, so once ibdev has the version, "++ver" is
    // already in the list. A count of exactly 1 also catches a set-up that is sent twice.
    for (const char *line : {"++savecfg 0", "++mode 1", "++auto 0", "++eoi 1", "++eos 3", "++eot_enable 1", "++eot_char 4", "++ver"})
        EXPECT_EQ(rig.adapter.count(line), 1) << line;

    // Seven data bytes without the closing zero: A, CR, LF, B, ESC, + and C. The four special ones
    // (CR, LF, ESC, +) each get an ESC in front, so 11 bytes go out and then the bare LF that ends
    // the line. The count reported back stays 7, as escapes are not data.
    const char data[] = "A\r\nB\x1b+C";
    EXPECT_EQ(rig.driver.ibwrt(ud, data, 7), Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIbcntl(), 7);
    EXPECT_TRUE(adapterReceived(rig.adapter, "++addr 5\nA\x1b\r\x1b\nB\x1b\x1b\x1b+C\n"))
        << rig.adapter.received().toStdString();

    // Re-addressing the handle moves the adapter to the new address; the same address is not sent again.
    EXPECT_EQ(rig.driver.ibpad(ud, 7), Gpib::CMPL);
    rig.driver.ibwrt(ud, "X", 1);
    rig.driver.ibwrt(ud, "Y", 1);
    EXPECT_TRUE(adapterReceived(rig.adapter, "++addr 7\nX\n"));
    EXPECT_EQ(rig.adapter.count("++addr 7"), 1);
    EXPECT_EQ(rig.adapter.count("Y"), 1);
    EXPECT_TRUE(rig.problems.isEmpty());
}

TEST(PrologixDriver, RepliesComeInPiecesWithTheEndBitOnTheLast)
{
    Rig rig;
    const int ud = rig.device(5);
    rig.bench->replies[5] = QByteArray("HELLO\n") + kMarker;
    char buffer[512];
    // Of the six bytes in "HELLO\n" the first call takes three and must not report END, because
    // "LO\n" is still to come. The second call asks for 512, gets those three and END; the marker
    // itself is not handed out.
    EXPECT_EQ(rig.driver.ibrd(ud, buffer, 3), Gpib::CMPL);
    EXPECT_EQ(QByteArray(buffer, 3), "HEL");
    EXPECT_EQ(rig.driver.ibrd(ud, buffer, 512), Gpib::CMPL | Gpib::END);
    EXPECT_EQ(rig.driver.ThreadIbcntl(), 3);
    EXPECT_EQ(QByteArray(buffer, 3), "LO\n");

    // The marker byte inside binary data is data; only the last one marks EOI.
    rig.bench->replies[5] = QByteArray("A") + kMarker + "B\n" + kMarker;
    int status = 0;
    EXPECT_EQ(rig.readAll(ud, 512, &status), QByteArray("A") + kMarker + "B\n");
    EXPECT_EQ(status, Gpib::CMPL | Gpib::END);
    // Two replies cost two "++read eoi" lines although the first took two ibrd calls: the second
    // piece came from what the driver already held, not from asking the device again.
    EXPECT_EQ(rig.adapter.count("++read eoi"), 2);
}

TEST(PrologixDriver, TimeOutsAreBoundedAndNothingOfAnOldReplyLeaks)
{
    Rig rig;
    const int ud = rig.device(5, Gpib::T300ms);
    // The talker stops without EOI: what came is handed out with the time-out.
    rig.bench->replies[5] = "partial";
    QElapsedTimer timer;
    timer.start();
    char buffer[512];
    // A time-out carries ERR, TIMO and CMPL together with EABO, and the seven bytes of "partial"
    // are still delivered. The adapter keeps answering "++ver" here, so this is the device's
    // failure and not a lost bus.
    EXPECT_EQ(rig.driver.ibrd(ud, buffer, 512), Gpib::ERR | Gpib::TIMO | Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::EABO);
    EXPECT_EQ(rig.driver.ThreadIbcntl(), 7);
    EXPECT_LT(timer.elapsed(), 3000);

    // A device that never answers: a time-out, within the bound.
    rig.bench->replies[5] = "";
    timer.restart();
    EXPECT_EQ(rig.driver.ibrd(ud, buffer, 512), Gpib::ERR | Gpib::TIMO | Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIbcntl(), 0);
    EXPECT_LT(timer.elapsed(), 3000);

    // The next reply is the next reply.
    rig.bench->replies[5] = QByteArray("fresh\n") + kMarker;
    int status = 0;
    EXPECT_EQ(rig.readAll(ud, 512, &status), "fresh\n");
    EXPECT_EQ(status, Gpib::CMPL | Gpib::END);

    // An unread rest is dropped by the next command.
    rig.bench->replies[5] = QByteArray("one two three\n") + kMarker;
    // Takes "one " and leaves "two three\n" unread in the driver. The write that follows must
    // discard that rest, or the next read would begin with it instead of "answer\n".
    EXPECT_EQ(rig.driver.ibrd(ud, buffer, 4), Gpib::CMPL);
    rig.driver.ibwrt(ud, "Q?", 2);
    rig.bench->replies[5] = QByteArray("answer\n") + kMarker;
    EXPECT_EQ(rig.readAll(ud, 512, &status), "answer\n");
}

TEST(PrologixDriver, AReplyOfManyMegabytesIsCutAndTheNextReplyIsClean)
{
    Rig rig;
    const int ud = rig.device(9, Gpib::T10s);
    // 6 MiB of data plus a line feed lies above the driver's limit, so the read has to be cut. The
    // 10 s time-out leaves room for the transfer, and the expected status has no TIMO: size ends
    // this read, not time.
    rig.bench->replies[9] = QByteArray(6 * 1024 * 1024, 'x') + "\n" + kMarker;
    int status = 0;
    const QByteArray got = rig.readAll(ud, 1024 * 1024, &status);
    EXPECT_EQ(got.size(), PrologixDriver::kMaxReplyBytes);
    EXPECT_EQ(status, Gpib::ERR | Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::EABO);
    ASSERT_EQ(rig.problems.size(), 1);
    EXPECT_TRUE(rig.problems[0].contains("longer than")) << rig.problems[0].toStdString();

    // Proves that the part of the long reply beyond the limit was not left in the stream, where it
    // would have come out in front of "OK".
    rig.bench->replies[9] = QByteArray("OK\n") + kMarker;
    EXPECT_EQ(rig.readAll(ud, 512, &status), "OK\n");
    EXPECT_EQ(status, Gpib::CMPL | Gpib::END);
}

TEST(PrologixDriver, RepliesToAFileAndAFileAsData)
{
    Rig rig;
    const int ud = rig.device(6);
    QTemporaryDir dir;
    const QString in = dir.filePath("reply.bin");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The same five bytes are read into the file and then sent from it.
    rig.bench->replies[6] = QByteArray("\x00\x01+\r\n", 5) + kMarker;
    EXPECT_EQ(rig.driver.ibrdf(ud, in), Gpib::CMPL | Gpib::END);
    EXPECT_EQ(rig.driver.ThreadIbcntl(), 5);
    QFile reply(in);
    ASSERT_TRUE(reply.open(QIODevice::ReadOnly));
    EXPECT_EQ(reply.readAll(), QByteArray("\x00\x01+\r\n", 5));

    EXPECT_EQ(rig.driver.ibwrtf(ud, in), Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIbcntl(), 5);
    // The zero and the 0x01 go out as they are, while +, CR and LF each get an ESC: 2 + 6 bytes
    // and the closing LF make the nine expected.
    EXPECT_TRUE(adapterReceived(rig.adapter, QByteArray("\x00\x01\x1b+\x1b\r\x1b\n\n", 9)));

    EXPECT_EQ(rig.driver.ibwrtf(ud, dir.filePath("missing")), Gpib::ERR | Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::EFSO);
    EXPECT_EQ(rig.driver.ibrdf(ud, dir.filePath("no/such/folder/file")), Gpib::ERR | Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::EFSO);
}

TEST(PrologixDriver, SerialPollAndListenersFound)
{
    Rig rig;
    // Address 1 answers with status 0, which still counts as a listener, since any number shows
    // that a device is there. Address 20 answers with text and must be left out.
    rig.bench->pollAnswers = {{1, "0\r\n"}, {12, "72\r\n"}, {20, "Unrecognized command\r\n"}};
    std::vector<int16_t> all;
    for (int16_t a = 0; a <= 30; ++a)
        all.push_back(a);
    // The address list is passed without a length, so this entry is what ends it; without it
    // FindLstn would read past the vector.
    all.push_back(Gpib::NOADDR);
    int16_t results[15] = {};
    EXPECT_EQ(rig.driver.FindLstn(0, all.data(), results, 15), Gpib::CMPL);
    // The three results are 0, 1 and 12. Address 0 has no scripted poll answer and is still
    // reported first.
    EXPECT_EQ(rig.driver.ThreadIbcntl(), 3);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(results[2], 12);
    // The short read time-out is set once for the scan, not once for each address.
    EXPECT_EQ(rig.adapter.count("++read_tmo_ms 50"), 1);

    // Room for two results while three are found: an error with ETAB rather than a write past the
    // limit.
    EXPECT_EQ(rig.driver.FindLstn(0, all.data(), results, 2), Gpib::ERR | Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::ETAB);

    const int ud = rig.device(12);
    char statusByte = 0;
    EXPECT_EQ(rig.driver.ibrsp(ud, &statusByte), Gpib::CMPL);
    EXPECT_EQ(statusByte, 72);
    EXPECT_EQ(rig.driver.ThreadIbcntl(), 1);

    // No device answers: no listeners, and a poll of an empty address times out.
    rig.bench->pollAnswers.clear();
    // With no poll answered the call fails with EBUS, so address 0, listed in the first scan, does
    // not by itself make a result.
    EXPECT_EQ(rig.driver.FindLstn(0, all.data(), results, 15), Gpib::ERR | Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::EBUS);
    EXPECT_EQ(rig.driver.ibrsp(ud, &statusByte), Gpib::ERR | Gpib::TIMO | Gpib::CMPL);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::EABO);
}

TEST(PrologixDriver, WaitsForAServiceRequest)
{
    Rig rig;
    const int ud = rig.device(4, Gpib::T300ms);
    rig.bench->srq = 1;
    // 80 is 64 + 16. The 64 is the request-service bit of a status byte, which tells the driver
    // that this device raised the request.
    rig.bench->pollAnswers = {{4, "80\r\n"}};
    EXPECT_EQ(rig.driver.ibwait(ud, Gpib::WaitServiceMask), Gpib::CMPL | Gpib::RQS);
    // The status byte taken while waiting is the next serial poll's answer.
    rig.bench->pollAnswers = {{4, "0\r\n"}};
    char statusByte = 0;
    rig.driver.ibrsp(ud, &statusByte);
    // The bench would answer 0 by now, so 80 can only be the byte that ibwait took and kept.
    // Polling clears a request in a real device, and dropping that byte would lose it.
    EXPECT_EQ(statusByte, 80);

    rig.bench->srq = 0;
    QElapsedTimer timer;
    timer.start();
    // A wait that runs out reports TIMO without ERR, unlike a read that times out. The lower bound
    // of 250 ms leaves some slack under the 300 ms set for the handle.
    EXPECT_EQ(rig.driver.ibwait(ud, Gpib::WaitServiceMask), Gpib::CMPL | Gpib::TIMO);
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_LT(timer.elapsed(), 3000);
    // Waiting for completion alone does not wait.
    EXPECT_EQ(rig.driver.ibwait(ud, Gpib::WaitReadMask), Gpib::CMPL);
}

TEST(PrologixDriver, ADroppedConnectionIsAnErrorNotAHang)
{
    Rig rig;
    const int ud = rig.device(5);
    rig.bench->hangUpOnRead = true;
    QElapsedTimer timer;
    timer.start();
    char buffer[64];
    // ERR without CMPL or TIMO, and EDVR, mean that the adapter is gone. The fake adapter accepts
    // a single connection, so nothing serves the driver after the hang-up.
    EXPECT_EQ(rig.driver.ibrd(ud, buffer, 64), Gpib::ERR);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::EDVR);
    EXPECT_EQ(rig.driver.ibwrt(ud, "X", 1), Gpib::ERR);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::EDVR);
    EXPECT_LT(timer.elapsed(), 3000);
    // Two calls failed but one problem is reported; the user is told about the loss, not about
    // each call that suffers from it.
    ASSERT_EQ(rig.problems.size(), 1);
    EXPECT_TRUE(rig.problems[0].contains("was lost")) << rig.problems[0].toStdString();
    EXPECT_TRUE(rig.problems[0].contains("127.0.0.1")) << rig.problems[0].toStdString();
}

TEST(PrologixDriver, AnAdapterThatFallsSilentIsLostLikeADroppedOne)
{
    Rig rig;
    const int ud = rig.device(5, Gpib::T300ms);
    rig.bench->replies[5] = QByteArray("fine\n") + kMarker;
    int status = 0;
    // One good reply first, so that the set-up is done and the silence starts on a working
    // connection.
    ASSERT_EQ(rig.readAll(ud, 64, &status), "fine\n");
    rig.bench->silent = true;
    QElapsedTimer timer;
    timer.start();
    char buffer[64];
    // With the same time-out setting a silent device gives TIMO and EABO. Here "++ver" goes
    // unanswered as well, so the result is the lost-bus one, although the socket is still open.
    EXPECT_EQ(rig.driver.ibrd(ud, buffer, 64), Gpib::ERR);
    EXPECT_EQ(rig.driver.ThreadIberr(), Gpib::EDVR);
    EXPECT_TRUE(rig.driver.busLost());
    // Every later call fails at once, and nothing more is said.
    EXPECT_EQ(rig.driver.ibwrt(ud, "X", 1), Gpib::ERR);
    EXPECT_EQ(rig.driver.ibrsp(ud, buffer), Gpib::ERR);
    EXPECT_LT(timer.elapsed(), 6000);
    ASSERT_EQ(rig.problems.size(), 1);
    EXPECT_TRUE(rig.problems[0].contains("The connection to the GPIB adapter at 127.0.0.1"))
        << rig.problems[0].toStdString();
    EXPECT_TRUE(rig.problems[0].contains("was lost: the adapter stopped answering (no answer to \"++ver\" within"))
        << rig.problems[0].toStdString();
}

TEST(PrologixDriver, AnAdapterThatCannotBeReachedOrIsNoAdapter)
{
    // Nobody listens on the port.
    quint16 closedPort = 0;
    {
        // Lives only long enough to be given a free port. Its destructor closes the listening
        // socket, so a connection to that port is then refused.
        FakeAdapter gone(FakeAdapter::standard);
        closedPort = gone.port();
    }
    QStringList problems;
    PrologixDriver unreachable(Rig::target(closedPort), [&](const QString &p) { problems << p; });
    EXPECT_EQ(unreachable.SendIFC(0), Gpib::ERR);
    EXPECT_EQ(unreachable.ThreadIberr(), Gpib::EDVR);
    EXPECT_EQ(unreachable.ibdev(0, 1, 0, Gpib::T1s, 1, 0), -1);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("could not be reached")) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QString::number(closedPort)));

    // Something answers, but not as an adapter.
    FakeAdapter chatty([](const QByteArray &) { return FakeAnswer{"hello there\r\n"}; });
    // Both drivers report into this list, so it is emptied to make the count below belong to the
    // second one alone.
    problems.clear();
    PrologixDriver notAnAdapter(Rig::target(chatty.port()), [&](const QString &p) { problems << p; });
    EXPECT_EQ(notAnAdapter.SendIFC(0), Gpib::ERR);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("did not answer like a Prologix-style GPIB adapter")) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains("hello there"));
}

TEST(PrologixDriver, StrayPromptsAroundTheAnswersAreSkipped)
{
    auto answers = [](const QByteArray &line) -> FakeAnswer {
        if (line == "++ver")
            return {QByteArray("> \r\n") + FakeAdapter::kVersion + "\r\n"};
        // The same number with a prompt on its own line makes the line no number, and the poll at
        // address 3 must time out. At address 4 the blank line is skipped and the 16 after it is
        // taken.
        if (line == "++spoll 3")
            return {"> 16\r\n"};
        if (line == "++spoll 4")
            return {"\r\n16\r\n"};
        return {};
    };
    FakeAdapter adapter(answers);
    PrologixDriver driver(Rig::target(adapter.port()));
    const int ud = driver.ibdev(0, 4, 0, Gpib::T1s, 1, 0);
    ASSERT_GT(ud, 0);
    char statusByte = 0;
    EXPECT_EQ(driver.ibrsp(ud, &statusByte), Gpib::CMPL);
    EXPECT_EQ(statusByte, 16);
    // A line that is not a number is no answer.
    driver.ibpad(ud, 3);
    EXPECT_EQ(driver.ibrsp(ud, &statusByte), Gpib::ERR | Gpib::TIMO | Gpib::CMPL);
}

TEST(PrologixDriver, AdapterTargets)
{
    struct Case
    {
        const char *text;
        const char *host;
        int port;
        const char *device;
        int baud;
    };
    // Fields that a text does not mention keep their defaults: port 1234 and 115200 baud, also
    // where they play no part, as the port of a serial device. The brackets keep the colons of an
    // IPv6 address apart from the one before the port.
    const Case good[] = {
        {"10.0.0.5", "10.0.0.5", 1234, "", 115200},
        {"gpib.lab:5000", "gpib.lab", 5000, "", 115200},
        {"[::1]:99", "::1", 99, "", 115200},
        {"/dev/ttyUSB0", "", 1234, "/dev/ttyUSB0", 115200},
        {"/dev/ttyACM0@9600", "", 1234, "/dev/ttyACM0", 9600},
    };
    for (const Case &c : good) {
        QString error;
        const auto t = PrologixDriver::parseTarget(QLatin1String(c.text), &error);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(t->host, QLatin1String(c.host));
        EXPECT_EQ(t->port, c.port);
        EXPECT_EQ(t->device, QLatin1String(c.device));
        EXPECT_EQ(t->baud, c.baud);
    }
    // 99999 is above the largest port, 65535; "fast" is no baud rate; and "a:b:c" has two colons
    // without brackets, so host and port cannot be told apart. A refusal must also fill in the
    // error text.
    for (const char *bad : {"host:99999", "/dev/ttyUSB0@fast", "a:b:c", ""}) {
        QString error;
        EXPECT_FALSE(PrologixDriver::parseTarget(QLatin1String(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
}

// A pseudo-terminal stands in for the adapter's USB serial port.
struct SerialRig
{
    // The fake adapter that is given this descriptor closes it, which is why the destructor leaves
    // it alone.
    int master = -1;
    // Held open although nobody reads it here. With no open slave side, reads on the master fail
    // on Linux, and the fake adapter would give up before the driver has opened the path.
    int slave = -1;
    QString path;

    SerialRig()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~SerialRig()
    {
        if (slave >= 0)
            ::close(slave);
    }

    PrologixDriver::Target target() const
    {
        QString error;
        // Dereferenced unchecked, so path must be set; the tests that call this assert it first.
        return *PrologixDriver::parseTarget(path + QStringLiteral("@115200"), &error);
    }
};

TEST(PrologixDriver, SerialAdapterOverAPseudoTerminal)
{
    SerialRig serial;
    ASSERT_FALSE(serial.path.isEmpty());
    auto bench = std::make_shared<ScriptedBench>();
    bench->replies[2] = QByteArray("TEKTRONIX,TDS 420A\n") + kMarker;
    bench->pollAnswers = {{2, "0\r\n"}};
    QStringList problems;
    {
        // Declared before the driver in an inner block: the driver closes first, then the
        // adapter's thread is joined, and problems outlives both for the checks after the block.
        FakeAdapter adapter(serial.master, [bench](const QByteArray &line) { return (*bench)(line); });
        PrologixDriver driver(serial.target(), [&](const QString &p) { problems << p; });
        const int ud = driver.ibdev(0, 2, 0, Gpib::T3s, 1, 0);
        ASSERT_GT(ud, 0);
        EXPECT_EQ(driver.ibwrt(ud, "ID?", 3), Gpib::CMPL);
        char buffer[256];
        EXPECT_EQ(driver.ibrd(ud, buffer, 256), Gpib::CMPL | Gpib::END);
        EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), "TEKTRONIX,TDS 420A\n");
        // Starts at 1 so that the expected 0 shows the byte was really written.
        char statusByte = 1;
        EXPECT_EQ(driver.ibrsp(ud, &statusByte), Gpib::CMPL);
        EXPECT_EQ(statusByte, 0);
        EXPECT_TRUE(adapterReceived(adapter, "++addr 2\nID?\n"));

        // The adapter is unplugged mid-read, for good: waited for, then lost.
        bench->hangUpOnRead = true;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(driver.ibrd(ud, buffer, 256), Gpib::ERR);
        EXPECT_EQ(driver.ThreadIberr(), Gpib::EDVR);
        // Unlike a TCP connection, a serial port gets time to come back, so the failed read may
        // last the whole waiting period, plus 5 s of margin.
        EXPECT_LT(timer.elapsed(), PrologixDriver::kReappearSeconds * 1000 + 5000);
        EXPECT_TRUE(driver.busLost());
    }
    ASSERT_EQ(problems.size(), 2) << problems.join("\n").toStdString();
    EXPECT_TRUE(problems[0].contains(serial.path));
    EXPECT_TRUE(problems[0].contains("went away")) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains("waiting up to 10 s for it to come back")) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].contains(serial.path + " (115200 baud) was lost: ")) << problems[1].toStdString();
    EXPECT_TRUE(problems[1].contains("and it did not come back within 10 s")) << problems[1].toStdString();
}

TEST(PrologixDriver, ASerialAdapterGoneForTwoSecondsIsWaitedForAndOpenedAgain)
{
    // The device by a name of its own (as udev names an AR488), a pseudo-terminal behind it.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("ttyAR488"));
    auto first = std::make_unique<SerialRig>();
    // The driver opens this link, not the pseudo-terminal's own path. A new pseudo-terminal may
    // get another path, and the stable name is what lets the driver find it.
    ASSERT_TRUE(QFile::link(first->path, name));
    auto bench = std::make_shared<ScriptedBench>();
    bench->replies[2] = QByteArray("ID TEK/TDS 420A\n") + kMarker;
    auto script = [bench](const QByteArray &line) { return (*bench)(line); };
    auto adapter = std::make_unique<FakeAdapter>(first->master, script);
    QStringList problems;
    QString error;
    PrologixDriver driver(*PrologixDriver::parseTarget(name, &error), [&](const QString &p) { problems << p; });
    const int ud = driver.ibdev(0, 2, 0, Gpib::T1s, 1, 0);
    char buffer[256];
    ASSERT_EQ(driver.ibwrt(ud, "ID?", 3), Gpib::CMPL);
    ASSERT_EQ(driver.ibrd(ud, buffer, 256), Gpib::CMPL | Gpib::END);

    // Unplugged mid-read; back two seconds later.
    bench->hangUpOnRead = true;
    std::unique_ptr<SerialRig> second;
    std::unique_ptr<FakeAdapter> again;
    // Runs beside the blocked ibrd. It touches the bench, the rigs, the adapters and the link,
    // while the main thread uses only the driver and, through its callback, problems, until the
    // join.
    std::thread plugger([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        adapter.reset();
        QFile::remove(name);
        first.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(1700));
        second = std::make_unique<SerialRig>();
        // Cleared, and the new adapter started, before the link appears. A driver that sees the
        // name at once then meets an adapter that answers and does not hang up on the next read.
        bench->hangUpOnRead = false;
        again = std::make_unique<FakeAdapter>(second->master, script);
        QFile::link(second->path, name);
    });
    QElapsedTimer timer;
    timer.start();
    // The interrupted read fails even though the adapter came back, as its reply is gone. Only the
    // ERR bit is checked; the exact error is left open.
    EXPECT_EQ(driver.ibrd(ud, buffer, 256) & Gpib::ERR, Gpib::ERR);
    plugger.join();
    // The plugger takes about 300 + 1700 ms, so a read that ended much sooner did not wait for the
    // device.
    EXPECT_GE(timer.elapsed(), 1500);
    EXPECT_LT(timer.elapsed(), PrologixDriver::kReappearSeconds * 1000);
    EXPECT_FALSE(driver.busLost());
    ASSERT_EQ(problems.size(), 1) << problems.join("\n").toStdString();
    EXPECT_TRUE(problems[0].contains(name + " (115200 baud) went away")) << problems[0].toStdString();
    // The run goes on with the adapter opened again.
    ASSERT_EQ(driver.ibwrt(ud, "ID?", 3), Gpib::CMPL);
    ASSERT_EQ(driver.ibrd(ud, buffer, 256), Gpib::CMPL | Gpib::END);
    EXPECT_EQ(QByteArray(buffer, driver.ThreadIbcntl()), "ID TEK/TDS 420A\n");
}

TEST(PrologixDriver, ASerialDeviceThatIsNoAdapter)
{
    SerialRig serial;
    ASSERT_FALSE(serial.path.isEmpty());
    // A device that echoes every line back, as a modem or a console would.
    FakeAdapter echo(serial.master, [](const QByteArray &line) { return FakeAnswer{line + "\r\n"}; });
    QStringList problems;
    PrologixDriver driver(serial.target(), [&](const QString &p) { problems << p; });
    QElapsedTimer timer;
    timer.start();
    // The echo of "++ver" is a complete line but no version, so the driver must refuse the device
    // instead of taking any answer as good.
    EXPECT_EQ(driver.SendIFC(0), Gpib::ERR);
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("did not answer like a Prologix-style GPIB adapter")) << problems[0].toStdString();
}

// A peer that pours out bytes without a line end: a service on a mistyped port, a talker that
// never stops. Every read ends within its time and keeps a bounded number of bytes.
TEST(PrologixDriver, APeerThatStreamsIsNamedAndNeverHoldsTheProgram)
{
    const auto streamer = [](const QByteArray &) { return FakeAnswer{{}, 0, false, true}; };
    SerialRig serial;
    ASSERT_FALSE(serial.path.isEmpty());
    FakeAdapter overTcp(streamer);
    FakeAdapter overSerial(serial.master, streamer);
    // One round over TCP and one over the pseudo-terminal, each with its own adapter and a fresh
    // problem list. Both peers start to pour after the first line they receive, whatever it says.
    for (const PrologixDriver::Target &target : {Rig::target(overTcp.port()), serial.target()}) {
        SCOPED_TRACE(target.describe().toStdString());
        QStringList problems;
        PrologixDriver driver(target, [&](const QString &p) { problems << p; });
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(driver.SendIFC(0), Gpib::ERR);
        EXPECT_EQ(driver.ThreadIberr(), Gpib::EDVR);
        EXPECT_LT(timer.elapsed(), 8000);
        ASSERT_EQ(problems.size(), 1);
        // The whole text is compared, so the cause must be the 64 KiB limit and not a time-out,
        // and it must name the peer in the words of describe().
        EXPECT_EQ(problems[0], QStringLiteral("The GPIB call SendIFC failed: no Prologix-style adapter at %1: it "
                                              "sent 64 KiB without a line end.")
                                   .arg(target.describe()));
    }
}

TEST(PrologixDriver, ATalkerThatNeverStopsTimesTheReadOut)
{
    Rig rig;
    const int ud = rig.device(5, Gpib::T300ms);
    rig.bench->streamOnRead = true;
    QElapsedTimer timer;
    timer.start();
    // 1 MiB, large enough that the reader is not simply done after a few chunks; the expected end
    // is the time-out, with no more bytes counted than the buffer holds.
    std::vector<char> buffer(1 << 20);
    const int status = rig.driver.ibrd(ud, buffer.data(), static_cast<long>(buffer.size()));
    EXPECT_EQ(status, Gpib::ERR | Gpib::TIMO | Gpib::CMPL);
    EXPECT_LE(rig.driver.ThreadIbcntl(), static_cast<long>(buffer.size()));
    // The next call is bounded too: the adapter's version line never comes through the stream.
    char statusByte = 0;
    // Only failure is required here, not which error, since the stream is still running when the
    // poll is sent.
    EXPECT_NE(rig.driver.ibrsp(ud, &statusByte) & Gpib::ERR, 0);
    EXPECT_LT(timer.elapsed(), 20000);
}

} // namespace
