// The scope error-log viewer reading the oscilloscope's embedded error log: the scope at its address
// answers every query with the next part of the input (the identification first, then the log's
// entries as the viewer asks for them), through opening, refreshing and clearing the log.
#include "FuzzSupport.h"
#include "ScriptedScope.h"

#include "errorlog/ErrorLogViewer.h"
#include "support/SimStation.h"
#include "station/ScopeState.h"

namespace {

constexpr int kMostReplies = 64;
constexpr int kScopeAddress = 1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SimStation sim;
    ScriptedScope::attachAsScope(sim, kScopeAddress, Fuzz::parts(Fuzz::bytes(data, size), kMostReplies));
    Station &station = sim.station();
    station.scope.ScopeModel = QStringLiteral("TDS 420A");
    ErrorLogViewer viewer(station);
    try {
        viewer.Activate();
        if (viewer.List1().size() > ErrorLogViewer::kMostEntries)
            Fuzz::fail("more entries listed than the viewer reads");
        viewer.RefreshList();
        viewer.ClearErrorLog();
    } catch (const ProgramEnded &) {
    }
    return 0;
}
