// A bench profile file, loaded as --bench sim:FILE loads it, and the bench built from it answering the
// first questions a run asks of each instrument.
#include "FuzzSupport.h"

#include "program/ScriptedOperator.h"
#include "core/VirtualClock.h"
#include "sim/BenchProfile.h"
#include "sim/PrologixServer.h"
#include "sim/SimBench.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"

#include <QDir>

namespace {

const char *const kSections[] = {"Scope", "Attenuator", "CalibrationGenerator", "Calibrator",
                                 "Generator", "Router1", "Router2"};

// Builds the whole client session as one byte string. With ++auto 0 the adapter does not read by
// itself after a write, so each query is followed by its own ++read eoi.
QByteArray firstQuestions(const SimBench &bench)
{
    QByteArray client = "++mode 1\n++auto 0\n++eoi 1\n++eot_enable 1\n++eot_char 4\n";
    for (const char *section : kSections) {
        const int address = bench.address(QString::fromLatin1(section));
        // The address comes from the fuzzed profile; a section whose address is zero or negative
        // is not asked anything.
        if (address <= 0)
            continue;
        client += "++addr " + QByteArray::number(address) + "\n*IDN?\n++read eoi\nID?\n++read eoi\n++spoll\n";
    }
    client += "++addr " + QByteArray::number(bench.address(QStringLiteral("Scope")))
              + "\nMEASU:MEAS1:TYP MEAN;SOU CH1\nMEASU:MEAS1:VAL?\n++read eoi\n*CAL?\n++read eoi\n";
    return client;
}

} // namespace

// Each input overwrites the same scratch file, so the profile goes through the loader's file path.
// A refusal is a valid outcome provided it gives a reason; only an accepted profile gets a bench.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir(Fuzz::scratchFolder()).filePath(QStringLiteral("fuzz.ini"));
    QDir().mkpath(Fuzz::scratchFolder());
    Fuzz::writeFile(path, Fuzz::bytes(data, size));
    QString error;
    const std::optional<BenchProfile> profile = BenchProfile::load(path, &error);
    if (!profile) {
        if (error.isEmpty())
            Fuzz::fail("a refused profile without a reason");
        return 0;
    }
    // Declared in dependency order: each object is handed those above it, and they are destroyed
    // in reverse.
    VirtualClock clock;
    SimulatedBus bus(clock);
    SimBench bench(bus, *profile, false);
    SimTechnician technician(std::make_unique<ScriptedOperator>(), bench);
    PrologixServer server(bus, &bench, &technician);
    server.receive(firstQuestions(bench));
    return 0;
}
