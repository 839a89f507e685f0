// A register of reference standards as CSV, as "--references-import" and the dialog's import read it:
// a refused file says why; what is taken writes out and reads back the same.
#include "FuzzSupport.h"

#include "results/StandardsCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const auto standards = StandardsCsv::read(Fuzz::bytes(data, size), &error);
    if (!standards) {
        if (!error.startsWith(QLatin1String("line ")))
            Fuzz::fail("a refused register without the line named");
        return 0;
    }
    const QByteArray written = StandardsCsv::write(*standards);
    const auto again = StandardsCsv::read(written, &error);
    if (!again)
        Fuzz::fail("a register read from CSV does not read back once written");
    if (StandardsCsv::write(*again) != written)
        Fuzz::fail("a register read back writes out differently");
    return 0;
}
