// The served bench (--serve prologix:PORT): a client's bytes through the adapter's line handling into
// the simulated instruments of the full bench. Separators cut the input into the pieces the server
// reads one at a time, as they come from the network.
#include "FuzzSupport.h"

#include "program/ScriptedOperator.h"
#include "core/VirtualClock.h"
#include "sim/BenchProfile.h"
#include "sim/PrologixServer.h"
#include "sim/SimBench.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"

namespace {

constexpr int kMostPieces = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<BenchProfile> profile = BenchProfile::builtIn(QStringLiteral("auto"));
    if (!profile)
        Fuzz::fail("no built-in profile \"auto\"");
    VirtualClock clock;
    SimulatedBus bus(clock);
    SimBench bench(bus, *profile, false);
    SimTechnician technician(std::make_unique<ScriptedOperator>(), bench);
    PrologixServer server(bus, &bench, &technician);
    for (const QByteArray &piece : Fuzz::parts(Fuzz::bytes(data, size), kMostPieces))
        server.receive(piece);
    return 0;
}
