// The Prologix back end reading its adapter: a scripted adapter on loopback answers each "++ver" the
// driver sends (which closes every exchange) with the next part of the input, and hangs up when the
// parts run out or the driver waits for more than the part gave. The driver makes the calls a run makes.
#include "FuzzSupport.h"
#include "LoopbackPeer.h"

#include "bus/GpibConstants.h"
#include "bus/PrologixDriver.h"

namespace {

constexpr int kMostAnswers = 32;
// The driver sends its next command at once; a pause this long means it waits for more bytes.
constexpr std::chrono::milliseconds kDriverPause(20);
constexpr int kTimeout100ms = 9;

// Answers every "++ver" line with the next answer.
void answerVersions(LoopbackPeer::Connection &link, QList<QByteArray> answers)
{
    QByteArray heard;
    while (!answers.isEmpty() && link.read(&heard, kDriverPause)) {
        qsizetype end;
        while (!answers.isEmpty() && (end = heard.indexOf('\n')) >= 0) {
            const bool version = heard.left(end).trimmed() == "++ver";
            heard.remove(0, end + 1);
            if (version && !link.write(answers.takeFirst()))
                return;
        }
    }
}

void driveBus(PrologixDriver &driver)
{
    driver.open();
    const int16_t listeners[] = {1, 2, 3, static_cast<int16_t>(Gpib::NOADDR)};
    int16_t found[4] = {};
    driver.FindLstn(0, listeners, found, 4);
    const int ud = driver.ibdev(0, 1, 0, kTimeout100ms, 1, 0);
    char buffer[512];
    driver.ibwrt(ud, "*IDN?", 5);
    driver.ibrd(ud, buffer, sizeof buffer);
    driver.ibrd(ud, buffer, 8);
    driver.ibrd(ud, buffer, sizeof buffer);
    char status = 0;
    driver.ibrsp(ud, &status);
    driver.ibclr(ud);
    driver.ibloc(ud);
    driver.adapterCommand("++addr");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LoopbackPeer adapter;
    adapter.start([answers = Fuzz::parts(Fuzz::bytes(data, size), kMostAnswers)](LoopbackPeer::Connection &link) {
        answerVersions(link, answers);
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
