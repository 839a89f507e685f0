// The Prologix back end reading its adapter: a scripted adapter on loopback answers what the driver
// asks from the input. The input's first part is the adapter's answer to "++ver" (every "++ver"
// gets it, so the driver's exchanges end as with a real adapter); each "++read", "++spoll" and "++srq"
// gets the next part as it stands, so the reply reader, ibrdf, ibwait, the serial poll and the clear
// see the bytes. When the parts run out the adapter hangs up. The driver makes the calls a run makes.
#include "DriverCalls.h"
#include "FuzzSupport.h"
#include "LoopbackPeer.h"

#include "bus/GpibConstants.h"
#include "bus/PrologixDriver.h"

#include <QDir>

namespace {

constexpr int kMostAnswers = 64;
// The driver sends its next line at once, or within its own short waits (10 ms for a reply, 20 ms
// between two service-request polls); this much silence means it waits for an answer that is not coming.
constexpr std::chrono::milliseconds kDriverSilence(40);
// Of what the driver sends, the most a run may hold unanswered (a line without its end).
constexpr qsizetype kMostHeardBytes = 1024 * 1024;
// T10ms: the driver's own waits for a reply stay short, so no input spends its time in them.
constexpr int kTimeout10ms = 7;

bool asksForData(const QByteArray &line)
{
    return line.startsWith("++read") || line.startsWith("++spoll") || line.startsWith("++srq");
}

// Answers the driver's requests, line by line, until it hangs up or the answers run out.
void answerDriver(LoopbackPeer::Connection &link, QList<QByteArray> answers)
{
    const QByteArray version = answers.takeFirst();
    QByteArray heard;
    while (heard.size() < kMostHeardBytes && link.read(&heard, kDriverSilence)) {
        qsizetype end;
        while ((end = heard.indexOf('\n')) >= 0) {
            const QByteArray line = heard.left(end).trimmed();
            heard.remove(0, end + 1);
            if (line == "++ver") {
                if (!link.write(version))
                    return;
            } else if (asksForData(line)) {
                if (answers.isEmpty() || !link.write(answers.takeFirst()))
                    return;
            }
        }
    }
}

void driveBus(PrologixDriver &driver)
{
    driver.open();
    const int ud = DriveFirstCalls(driver, {1, 2, 3}, kTimeout10ms);
    char buffer[512];
    driver.ibrd(ud, buffer, sizeof buffer);
    CheckReadCount(driver, sizeof buffer);
    QDir().mkpath(Fuzz::scratchFolder());
    driver.ibrdf(ud, Fuzz::scratchFolder() + QStringLiteral("/curve"));
    driver.ibwait(ud, Gpib::RQS | Gpib::TIMO);
    char status = 0;
    driver.ibrsp(ud, &status);
    driver.ibrsp(ud, &status);
    driver.ibclr(ud);
    driver.ibrd(ud, buffer, sizeof buffer);
    CheckReadCount(driver, sizeof buffer);
    driver.ibloc(ud);
    driver.adapterCommand("++addr");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LoopbackPeer adapter;
    adapter.start([answers = Fuzz::parts(Fuzz::bytes(data, size), kMostAnswers)](LoopbackPeer::Connection &link) {
        answerDriver(link, answers);
    });
    {
        PrologixDriver::Target target;
        target.host = QStringLiteral("127.0.0.1");
        target.port = adapter.port();
        PrologixDriver driver(target);
        driveBus(driver);
    }
    adapter.finish();
    return 0;
}
