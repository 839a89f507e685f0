#pragma once

#include "sim/BenchProfile.h"
#include "sim/BenchSignalPath.h"

#include <QString>

#include <memory>

class At5010Attenuator;
class Clock;
class Cg5011Generator;
class Fluke5100Calibrator;
class Si5020Scanner;
class SimDevice;
class SimErrorLog;
class SimSignalGenerator;
class SimulatedBus;
class TdsScope;

// A whole bench built from a profile on a simulated bus: the instrument models at their addresses,
// the signal path between them and the oscilloscope, and the calibration files the program reads
// (SI5020.cfg, the generator's flatness file and SysSkew.dat), worked out from the bench's own model.
class SimBench
{
public:
    // writeFiles: put the calibration files into the calibration folder now.
    SimBench(SimulatedBus &bus, BenchProfile profile, bool writeFiles = true);
    ~SimBench();
    SimBench(const SimBench &) = delete;
    SimBench &operator=(const SimBench &) = delete;

    const BenchProfile &profile() const { return m_profile; }
    TdsScope *scope() const { return m_scope.get(); }
    At5010Attenuator *attenuator() const { return m_attenuator.get(); }
    Cg5011Generator *calGenerator() const { return m_calGenerator.get(); }
    Fluke5100Calibrator *calibrator() const { return m_calibrator.get(); }
    SimSignalGenerator *generator() const { return m_generator.get(); }
    // index 1 or 2.
    Si5020Scanner *router(int index) const;
    BenchSignalPath &signalPath() { return m_path; }
    Clock &clock() const;
    SimErrorLog &errorLog();
    // The address a profile section's instrument sits at; 0 when it is absent.
    int address(const QString &section) const;

    // The generator's name as the program's discovery forms it ("R&S SME03", "Fluke 6060B",
    // "SG 5030"); empty without a generator.
    QString generatorName() const;
    QString flatnessFileText() const;
    QString skewFileText() const;
    // Writes the files this bench has into a folder (the calibration folder when empty).
    bool writeCalibrationFiles(const QString &folder = QString(), QString *error = nullptr) const;

    // Centre frequency (hertz) of a point of the flatness table as the program picks points.
    static double flatnessPointFrequency(int point);

private:
    void build();
    void attach(const QString &section, const std::shared_ptr<SimDevice> &device);
    bool hasRouterPair() const;

    SimulatedBus &m_bus;
    BenchProfile m_profile;
    BenchSignalPath m_path;
    std::shared_ptr<TdsScope> m_scope;
    std::shared_ptr<At5010Attenuator> m_attenuator;
    std::shared_ptr<Cg5011Generator> m_calGenerator;
    std::shared_ptr<Fluke5100Calibrator> m_calibrator;
    std::shared_ptr<SimSignalGenerator> m_generator;
    std::shared_ptr<Si5020Scanner> m_routers[2];
    QString m_generatorName;
    int m_flatnessPoints = 22;
};
