// The round trips of a whole full sequence through the Prologix-style adapter back end (issue 36,
// item 7): the simulated bench served as an adapter that answers after 5 ms, as a real Ethernet adapter
// does, on a thread of this process; the program's station on the same clock, running 100 times faster
// than real time (the adapter back end waits in real time, for a service request too). The mandated
// waits are the clock's time; what the run takes beyond their real share is what the adapter's round
// trips cost. Budget: at most 5 % beyond the mandated waits at real speed (overhead_percent).
#include "bus/PrologixDriver.h"
#include "core/DelayedTrigControls.h"
#include "station/EndProgram.h"
#include "runner/FullSequence.h"
#include "program/MainProgram.h"
#include "core/MessageFlags.h"
#include "station/RecordingView.h"
#include "program/ScriptedForms.h"
#include "program/ScriptedOperator.h"
#include "program/ScriptedPlatform.h"
#include "station/Station.h"
#include "core/ScaledClock.h"
#include "core/VirtualClock.h"
#include "sim/BenchProfile.h"
#include "sim/PrologixServer.h"
#include "sim/RemoteTechnician.h"
#include "sim/SimBench.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"
#include "support/BenchStation.h"
#include "verification/ProcedureRegistry.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The served bench's clock lent to the program's station, which outlives neither.
class BorrowedClock : public Clock
{
public:
    explicit BorrowedClock(Clock &clock)
        : m_clock(clock)
    {
    }
    double now() const override { return m_clock.now(); }
    void wait(double seconds) override { m_clock.wait(seconds); }
    void sleep(double seconds) override { m_clock.sleep(seconds); }

private:
    Clock &m_clock;
};

// The person at the served bench says yes to whatever the program's operator confirmed.
class YesOperator : public Operator
{
public:
    int ask(const QString &, int, const QString &) override { return 1; }
    void info(const QString &) override {}
};

// The full sequence on a station with this clock and driver, the bench's technician operating for
// the operator; true when it passed. *elapsed: the clock's time it took.
bool runFullSequence(std::unique_ptr<Clock> ownedClock, std::unique_ptr<PrologixDriver> driver, double *elapsed)
{
    Clock &clock = *ownedClock;
    PrologixDriver &adapter = *driver;
    Station station(std::move(ownedClock), std::move(driver), nullptr);
    station.terminator = [](int code) { throw ProgramEnded{code}; };
    RecordingView view;
    station.setView(&view);
    auto forms = std::make_unique<ScriptedForms>();
    ScriptedForms &formsRef = *forms;
    station.setForms(std::move(forms));
    station.setPlatform(std::make_unique<ScriptedPlatform>());
    auto op = std::make_unique<ScriptedOperator>();
    ScriptedOperator &opRef = *op;
    // The served bench's technician carries out what the operator confirms, through the adapter, as
    // the program has it done on a served bench.
    auto technician = std::make_unique<RemoteTechnician>(std::move(op), RemoteTechnician::through(adapter));
    RemoteTechnician &technicianRef = *technician;
    formsRef.setDelayedTrigHandler([&technicianRef](DelayedTrigControls &d) { technicianRef.setDelayedTrigLevel(d); });
    station.setOperator(std::move(technician));
    opRef.setRule([](const ScriptedOperator::Question &q) {
        return q.text.startsWith(QLatin1String("Logging has not been selected")) ? MessageFlags::No : 0;
    });
    RegisterTests(station);
    FormLoad(station, {});
    opRef.queueAnswer(MessageFlags::Yes);
    const double start = clock.now();
    try {
        FormActivate(station);
        FSeq(station);
    } catch (const ProgramEnded &) {
    }
    *elapsed = clock.now() - start;
    const bool passed =
        !opRef.questions().isEmpty() && opRef.questions().last().text == QLatin1String("Full Sequence Passed.");
    station.setOperator(nullptr);
    return passed;
}

void BM_FullSequenceThroughSlowAdapter(benchmark::State &state)
{
    const double delaySeconds = static_cast<double>(state.range(0)) / 1000.0;
    constexpr double kSpeed = 100.0;
    auto profile = BenchProfile::load(QStringLiteral("auto"));
    // The mandated waits: the sequence's own time on the simulated bus, where nothing else takes time.
    double mandated = 0.0;
    {
        BenchStation direct{QStringLiteral("auto")};
        direct.op().setRule([](const ScriptedOperator::Question &q) {
            return q.text.startsWith(QLatin1String("Logging has not been selected")) ? MessageFlags::No : 0;
        });
        RegisterTests(direct.station());
        FormLoad(direct.station(), {});
        direct.op().queueAnswer(MessageFlags::Yes);
        const double start = direct.clock().now();
        FormActivate(direct.station());
        FSeq(direct.station());
        mandated = direct.clock().now() - start;
        if (direct.op().questions().last().text != QLatin1String("Full Sequence Passed.")) {
            state.SkipWithError("the full sequence did not pass on the simulated bus");
            return;
        }
    }
    for (auto _ : state) {
        ScaledClock clock(kSpeed);
        SimulatedBus servedBus(clock);
        SimBench bench(servedBus, *profile);
        SimTechnician servedTechnician(std::make_unique<YesOperator>(), bench);
        PrologixServer server(servedBus, &bench, &servedTechnician);
        server.setAnswerDelay(delaySeconds);
        QString error;
        if (!server.listen(QString(), 0, &error)) {
            state.SkipWithError("the served bench could not listen");
            return;
        }
        std::atomic<bool> running{true};
        std::thread serving([&] { server.serve([&] { return running.load(); }); });
        PrologixDriver::Target target;
        target.host = QStringLiteral("127.0.0.1");
        target.port = server.port();
        QElapsedTimer timer;
        timer.start();
        double simulated = 0.0;
        const bool passed = runFullSequence(std::make_unique<BorrowedClock>(clock), std::make_unique<PrologixDriver>(target),
                                            &simulated);
        const double real = static_cast<double>(timer.elapsed()) / 1000.0;
        running = false;
        serving.join();
        if (!passed) {
            state.SkipWithError("the full sequence did not pass through the adapter");
            return;
        }
        // The time beyond the mandated waits' real share, against the mandated waits at real speed.
        const double overhead = real - mandated / kSpeed;
        state.counters["mandated_s"] = mandated;
        state.counters["real_s"] = real;
        state.counters["overhead_s"] = overhead;
        state.counters["overhead_percent"] = 100.0 * overhead / mandated;
        state.counters["lines"] = static_cast<double>(server.linesTaken());
        state.counters["answers"] = static_cast<double>(server.answersSent());
    }
}
BENCHMARK(BM_FullSequenceThroughSlowAdapter)->Arg(5)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
