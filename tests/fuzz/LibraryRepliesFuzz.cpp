// The NI-488.2 library back end reading what its library hands back: a scripted library (built beside
// the target, loaded by the back end as a real one is) takes the status, count and data of every call
// from the input, one record per call, while the back end makes the calls a run makes. A count the
// library claims beyond the caller's buffer must never reach the caller.
#include "DriverCalls.h"
#include "FuzzSupport.h"

#include "bus/GpibConstants.h"
#include "bus/LibraryDriver.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace {

using InputFn = void (*)(const char *data, size_t size);
constexpr int kTimeout10ms = 7;

InputFn scriptInput()
{
    static const InputFn input = [] {
        void *library = dlopen(OSVANTI_SCRIPTED_GPIB, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            Fuzz::fail("the scripted library does not load");
        auto *found = reinterpret_cast<InputFn>(dlsym(library, "scriptedgpib_input"));
        if (!found)
            Fuzz::fail("the scripted library has no way in");
        return found;
    }();
    return input;
}

void driveBus(LibraryDriver &driver)
{
    driver.SendIFC(0);
    driver.ibsre(0, 1);
    const int16_t listeners[] = {1, 2, 3, static_cast<int16_t>(Gpib::NOADDR)};
    int16_t found[4] = {};
    driver.FindLstn(0, listeners, found, 4);
    const int ud = driver.ibdev(0, 1, 0, kTimeout10ms, 1, 0);
    driver.ibtmo(ud, kTimeout10ms);
    driver.ibwrt(ud, "*IDN?", 5);
    char buffer[64];
    driver.ibrd(ud, buffer, sizeof buffer);
    CheckReadCount(driver, sizeof buffer);
    driver.ibrd(ud, buffer, 8);
    CheckReadCount(driver, 8);
    QDir().mkpath(Fuzz::scratchFolder());
    const QString file = Fuzz::scratchFolder() + QStringLiteral("/curve");
    driver.ibrdf(ud, file);
    driver.ibwrtf(ud, file);
    char status = 0;
    driver.ibrsp(ud, &status);
    driver.ibwait(ud, Gpib::RQS | Gpib::TIMO);
    int value = 0;
    driver.ibask(ud, Gpib::IbaPAD, &value);
    driver.ibpad(ud, 2);
    driver.ibclr(ud);
    driver.DevClear(0, 1);
    driver.ibloc(ud);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    scriptInput()(reinterpret_cast<const char *>(data), size);
    LibraryDriver driver(QStringLiteral(OSVANTI_SCRIPTED_GPIB));
    driver.setFirstCallBound(1.0);
    driveBus(driver);
    return 0;
}
