#pragma once

#include "sim/SignalPath.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

class At5010Attenuator;
class Cg5011Generator;
class Fluke5100Calibrator;
class Si5020Scanner;
class SimSignalGenerator;

// The sources a bench can put on an input of the oscilloscope.
enum class BenchSource
{
    None,
    Calibrator,         // the DC calibrator (the GPIB one, or the one set by hand when there is none)
    Generator,          // the signal generator behind the attenuator (or one set by hand)
    CalGenOutput,       // the calibration generator's main output
    CalGenTrigger,      // the calibration generator's trigger output
    ProbeCompensator,   // the oscilloscope's own PROBE COMP output
    TimeMarkGenerator,  // a time-mark generator set by hand
    Pg506,              // a PG506 standard amplitude set to 500 mV
    SystemCable1,       // the system CH1 cable: whatever the router sends to CH1
};

// The instruments a technician sets by hand when the bench has no GPIB one.
struct ManualInstruments
{
    double calibratorVolts = 0.0;
    bool calibratorOn = false;
    double generatorFrequency = 50e3;   // hertz
    double generatorAmplitude = 0.0;    // volts peak-to-peak at its output
    bool generatorOn = false;
    double markerPeriod = 1e-3;         // seconds
};

// The wiring of the bench: sources through the two SI 5020 relay matrices (or by hand) to the
// oscilloscope's inputs, with the cables' delays and losses.
//
// All relays meet on one common line. A route point is on that line when every relay of its codes
// is closed (the second code of a point is its return or shield relay). An input sees the one source
// on the line; two sources on the line short each other and nothing useful arrives.
class BenchSignalPath : public SignalPath
{
public:
    struct RoutePoint
    {
        const char *name;
        const char *codes;   // relay codes as the router file writes them: A/B first scanner, C/D second
        bool isInput;
        ScopeInput input;
        BenchSource source;
    };
    static const std::vector<RoutePoint> &routePoints();
    // The bench's SI5020.cfg: one "POINT:CODES;" line per route point.
    static QString routerConfigText();

    void setCalibrator(Fluke5100Calibrator *calibrator) { m_calibrator = calibrator; }
    void setGenerator(SimSignalGenerator *generator) { m_generator = generator; }
    void setAttenuator(At5010Attenuator *attenuator) { m_attenuator = attenuator; }
    void setCalGenerator(Cg5011Generator *generator) { m_calGenerator = generator; }
    void setScanners(Si5020Scanner *first, Si5020Scanner *second);
    void setProbeCompensator(std::function<Signal()> output) { m_probeCompensator = std::move(output); }

    void setCableDelay(ScopeInput input, double seconds) { m_cableDelay[static_cast<int>(input)] = seconds; }
    double cableDelay(ScopeInput input) const { return m_cableDelay[static_cast<int>(input)]; }
    // Relative loss of the router and its cables per GHz (0.02: 2 % less at 1 GHz).
    void setPathLossPerGHz(double loss) { m_pathLossPerGHz = loss; }
    // The system cables from the router to the inputs (the routed signals reach the oscilloscope only with them).
    void setSystemCablesConnected(bool connected) { m_systemCables = connected; }
    bool systemCablesConnected() const { return m_systemCables; }

    // Amplitude at an input over the generator's set amplitude, attenuator at factor 1, through the
    // router: what the generator's flatness file is measured from.
    double generatorGainAt(double hertz) const;

    // Cables plugged by hand take precedence over the router at their input.
    void connectByHand(ScopeInput input, BenchSource source) { m_hand[static_cast<int>(input)] = source; }
    BenchSource handConnection(ScopeInput input) const { return m_hand[static_cast<int>(input)]; }
    void disconnectAllByHand() { m_hand.fill(BenchSource::None); }
    ManualInstruments &manual() { return m_manual; }
    const ManualInstruments &manual() const { return m_manual; }
    bool hasCalibrator() const { return m_calibrator != nullptr; }
    bool hasGenerator() const { return m_generator != nullptr; }

    // The source the router puts on an input now (None when nothing or more than one source).
    BenchSource routedSource(ScopeInput input) const;
    Signal sourceSignal(BenchSource source, bool throughRouter) const;
    Signal signalAt(ScopeInput input) const override;
    double lastSettledAt(double now) const override;

private:
    bool relayClosed(char code, char digit) const;
    bool onCommonLine(const RoutePoint &point) const;

    Fluke5100Calibrator *m_calibrator = nullptr;
    SimSignalGenerator *m_generator = nullptr;
    At5010Attenuator *m_attenuator = nullptr;
    Cg5011Generator *m_calGenerator = nullptr;
    std::array<Si5020Scanner *, 2> m_scanners{};
    std::function<Signal()> m_probeCompensator;
    std::array<double, kScopeInputCount> m_cableDelay{};
    std::array<BenchSource, kScopeInputCount> m_hand{};
    double m_pathLossPerGHz = 0.0;
    bool m_systemCables = true;
    ManualInstruments m_manual;
};
