/*
 * Assembles a simulated bench from a profile: for the sections it finds, build creates instrument
 * models, gives them their error figures, hands them to the signal path as plain pointers and
 * attaches them to the bus. This object shares ownership of the models, which keeps those pointers
 * valid. The calibration texts are computed from the same path and models, so they agree with the
 * bench but can only be made after build has run. The destructor takes the observer and the
 * devices off the bus again.
 */
#include "sim/SimBench.h"

#include "core/DataFolders.h"
#include "sim/At5010Attenuator.h"
#include "sim/Cg5011Generator.h"
#include "sim/Fluke5100Calibrator.h"
#include "sim/Fluke6060Generator.h"
#include "sim/Sg5030Generator.h"
#include "sim/Si5010Scanner.h"
#include "sim/Si5020Scanner.h"
#include "sim/SimulatedBus.h"
#include "sim/SmeGenerator.h"
#include "sim/TdsScope.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <limits>

namespace {

// Reference levels at the oscilloscope that the flatness table is measured for (volts peak-to-peak):
// row 0 for every generator, row 1 only for the SG 5030.
constexpr double kReferenceLevel = 2.4;
constexpr double kSg5030ReferenceLevel = 3.0;
constexpr double kSg5030HighLevel = 5.0;
// Points of the table: 12 for the SG 5030, 22 for the others.
constexpr int kSg5030Points = 12;
constexpr int kGeneratorPoints = 22;

const ScopeInput kSkewInputs[] = {ScopeInput::CH1, ScopeInput::CH2, ScopeInput::CH3, ScopeInput::CH4};

QString numberText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

SimBench::SimBench(SimulatedBus &bus, BenchProfile profile, bool writeFiles)
    : m_bus(bus)
    , m_profile(std::move(profile))
{
    build();
    if (m_scope) {
        // The scope sees its inputs with every source in place, and again after each message on the bus.
        TdsScope *scope = m_scope.get();
        scope->setSignalPath(&m_path);
        m_bus.setDeliveryObserver([scope] { scope->noticeInputs(); });
    }
    if (writeFiles)
        writeCalibrationFiles();
}

SimBench::~SimBench()
{
    // The observer holds a plain pointer to the scope, so it is cleared before m_scope is
    // released; otherwise a later message on the bus could reach a scope that is gone.
    if (m_scope)
        m_bus.setDeliveryObserver({});
    for (const QString &section : m_profile.sections()) {
        // The bus outlives this object and is only borrowed, so the devices must be taken off it
        // here. An address of 0 stands for no instrument and is skipped.
        if (const int pad = address(section))
            m_bus.detach(pad);
    }
}

Clock &SimBench::clock() const
{
    return m_bus.clock();
}

SimErrorLog &SimBench::errorLog()
{
    return m_bus.errorLog();
}

Si5020Scanner *SimBench::router(int index) const
{
    // Callers count from 1 while the array counts from 0. The result is also null for a valid
    // index whose router is not in the profile.
    return index == 1 || index == 2 ? m_routers[index - 1].get() : nullptr;
}

int SimBench::address(const QString &section) const
{
    if (!m_profile.has(section))
        return 0;
    // The limits are those of int, so that a value within them survives the cast unchanged.
    return static_cast<int>(m_profile.wholeNumber(section, QStringLiteral("Address"), 0, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

void SimBench::attach(const QString &section, const std::shared_ptr<SimDevice> &device)
{
    // The faults are set before the device goes on the bus, so it has them from its first message.
    SimFaults &faults = device->faults();
    faults.silentAfter = static_cast<int>(m_profile.wholeNumber(section, QStringLiteral("SilentAfter"), -1,
                                                                std::numeric_limits<int>::min(),
                                                                std::numeric_limits<int>::max()));
    faults.replyDelay = m_profile.number(section, QStringLiteral("ReplyDelay"), 0.0);
    faults.garbage = m_profile.flag(section, QStringLiteral("Garbage"));
    m_bus.attach(address(section), device);
}

void SimBench::build()
{
    const BenchProfile &p = m_profile;
    if (p.has(QStringLiteral("Scope"))) {
        m_scope = std::make_shared<TdsScope>(p.scopeParams());
        m_scope->setSignalPath(&m_path);
        TdsScope *scope = m_scope.get();
        // The link runs both ways: the scope reads its inputs from the path, and the path gets the
        // probe compensator signal from the scope. The callback holds a plain pointer, so it must
        // not be called after the scope is gone.
        m_path.setProbeCompensator([scope] { return scope->probeCompensatorOutput(); });
        attach(QStringLiteral("Scope"), m_scope);
    }

    const QString att = QStringLiteral("Attenuator");
    if (p.has(att)) {
        m_attenuator = std::make_shared<At5010Attenuator>();
        m_attenuator->setAccuracyError(p.number(att, QStringLiteral("AccuracyError"), 0.0));
        m_path.setAttenuator(m_attenuator.get());
        attach(att, m_attenuator);
    }

    const QString cg = QStringLiteral("CalibrationGenerator");
    if (p.has(cg)) {
        m_calGenerator = std::make_shared<Cg5011Generator>();
        m_calGenerator->setMarkerErrorPpm(p.number(cg, QStringLiteral("MarkerErrorPpm"), 0.0));
        m_calGenerator->setAmplitudeError(p.number(cg, QStringLiteral("AmplitudeError"), 0.0));
        m_calGenerator->setEdgeRiseTime(p.number(cg, QStringLiteral("EdgeRiseTime"), 1e-9));
        m_calGenerator->setClearRecovery(p.number(cg, QStringLiteral("ClearRecovery"), 0.1));
        m_path.setCalGenerator(m_calGenerator.get());
        attach(cg, m_calGenerator);
    }

    const QString cal = QStringLiteral("Calibrator");
    if (p.has(cal)) {
        m_calibrator = std::make_shared<Fluke5100Calibrator>();
        m_calibrator->setGainError(p.number(cal, QStringLiteral("GainError"), 0.0));
        m_calibrator->setOffsetError(p.number(cal, QStringLiteral("OffsetError"), 0.0));
        m_calibrator->setSettlingTime(p.number(cal, QStringLiteral("SettlingTime"), 0.5));
        m_path.setCalibrator(m_calibrator.get());
        attach(cal, m_calibrator);
    }

    const QString gen = QStringLiteral("Generator");
    if (p.has(gen)) {
        const QString model = p.value(gen, QStringLiteral("Model"), QStringLiteral("SME03")).toUpper();
        if (model.startsWith(QLatin1String("SME"))) {
            // Only the two characters after "SME" go to the model, "03" for "SME03", while the
            // name below keeps the full text and so gives "R&S SME03".
            m_generator = std::make_shared<SmeGenerator>(model.mid(3, 2).toLatin1());
            m_generatorName = QStringLiteral("R&S ") + model;
        } else if (model.startsWith(QLatin1String("606"))) {
            m_generator = std::make_shared<Fluke6060Generator>(model.toLatin1());
            m_generatorName = QStringLiteral("Fluke ") + model;
        } else {
            // Any model that starts with neither "SME" nor "606" ends up here. The point count set
            // here also tells flatnessFileText which reference levels to use.
            m_generator = std::make_shared<Sg5030Generator>();
            m_generatorName = QStringLiteral("SG 5030");
            m_flatnessPoints = kSg5030Points;
        }
        if (m_flatnessPoints != kSg5030Points)
            m_flatnessPoints = kGeneratorPoints;
        m_generator->setLevelError(p.number(gen, QStringLiteral("LevelError"), 0.0));
        m_generator->setFlatnessPerGHz(p.number(gen, QStringLiteral("FlatnessPerGHz"), 0.0));
        m_generator->setFrequencyErrorPpm(p.number(gen, QStringLiteral("FrequencyErrorPpm"), 0.0));
        m_generator->setStuckFrequency(p.number(gen, QStringLiteral("StuckFrequency"), 0.0));
        m_path.setGenerator(m_generator.get());
        attach(gen, m_generator);
    }

    for (int i = 0; i < 2; ++i) {
        const QString section = QStringLiteral("Router%1").arg(i + 1);
        if (!p.has(section))
            continue;
        // A missing model, or any name other than SI5010 in whatever letter case, gives an SI
        // 5020.
        if (p.value(section, QStringLiteral("Model")).compare(QLatin1String("SI5010"), Qt::CaseInsensitive) == 0)
            m_routers[i] = std::make_shared<Si5010Scanner>();
        else
            m_routers[i] = std::make_shared<Si5020Scanner>();
        // The text may be separated by blanks, commas or semicolons: "a1, B2;b7" becomes A1, B2
        // and B7. Upper case matters because the scanner looks its relays up by exact text.
        QSet<QByteArray> stuck;
        for (const QString &code : p.value(section, QStringLiteral("StuckOpen")).split(QRegularExpression(QStringLiteral("[ ,;]+")), Qt::SkipEmptyParts))
            stuck.insert(code.toUpper().toLatin1());
        m_routers[i]->setStuckOpen(stuck);
        m_routers[i]->setSettlingTime(p.number(section, QStringLiteral("SettlingTime"), 0.005));
        attach(section, m_routers[i]);
    }
    // A router that is absent is passed as null, and its position still tells the first from the
    // second.
    m_path.setScanners(m_routers[0].get(), m_routers[1].get());

    const QString path = QStringLiteral("Path");
    // Without an entry in the profile the system cables count as connected only when both routers
    // exist, so this must come after the loop that creates them.
    m_path.setSystemCablesConnected(p.flag(path, QStringLiteral("SystemCables"), hasRouterPair()));
    m_path.setPathLossPerGHz(p.number(path, QStringLiteral("LossPerGHz"), 0.0));
    const QStringList inputs{QStringLiteral("CH1"), QStringLiteral("CH2"), QStringLiteral("CH3"), QStringLiteral("CH4"),
                             QStringLiteral("AUX")};
    // The index is cast to ScopeInput, so the names above must keep the order of that enumeration.
    // The keys read are "CableDelayCH1" to "CableDelayAUX".
    for (int i = 0; i < kScopeInputCount; ++i)
        m_path.setCableDelay(static_cast<ScopeInput>(i), p.number(path, QStringLiteral("CableDelay") + inputs.at(i), 0.0));
}

bool SimBench::hasRouterPair() const
{
    return m_routers[0] && m_routers[1];
}

QString SimBench::generatorName() const
{
    return m_generatorName;
}

double SimBench::flatnessPointFrequency(int point)
{
    // Point 0 is the 50 kHz reference; the program takes point n for frequencies within 25 MHz of
    // (n - 1) x 50 MHz, and point 1 for everything from 0.1 MHz to 25 MHz (measured at 10 MHz).
    if (point <= 0)
        return 50e3;
    if (point == 1)
        return 10e6;
    // Point 2 is 50 MHz; the shorter table ends with point 11 at 500 MHz and the longer one with
    // point 21 at 1 GHz.
    return (point - 1) * 50e6;
}

QString SimBench::flatnessFileText() const
{
    if (!m_generator)
        return QString();
    // The point count serves as the mark of the SG 5030, so the two table lengths must stay
    // different.
    const bool sg5030 = m_flatnessPoints == kSg5030Points;
    QString text;
    for (int point = 0; point < m_flatnessPoints; ++point) {
        const double gain = m_path.generatorGainAt(flatnessPointFrequency(point));
        // Dividing by the gain gives the level to set at the generator for the reference level to
        // arrive at the scope. With a gain of 0.8 the SG 5030 needs 3.0 / 0.8 = 3.75 V and 5.0 /
        // 0.8 = 6.25 V; another generator needs 2.4 / 0.8 = 3.0 V and has 0 in the second column.
        const double row0 = (sg5030 ? kSg5030ReferenceLevel : kReferenceLevel) / gain;
        const double row1 = sg5030 ? kSg5030HighLevel / gain : 0.0;
        text += numberText(row0, 6) + QLatin1Char(',') + numberText(row1, 6) + QLatin1Char('\n');
    }
    return text;
}

QString SimBench::skewFileText() const
{
    // Entry (i, j) is what the delay from channel i to channel j must be corrected by: the
    // difference of their cable delays.
    QString text;
    for (ScopeInput first : kSkewInputs) {
        // With cable delays of 2 ns on CH1 and 1 ns on CH2, entry (CH1, CH2) is 1 ns and entry
        // (CH2, CH1) is -1 ns; the diagonal is zero. Fifteen decimals keep the values down to a
        // femtosecond.
        QStringList row;
        for (ScopeInput second : kSkewInputs)
            row.append(numberText(m_path.cableDelay(first) - m_path.cableDelay(second), 15));
        text += row.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

bool SimBench::writeCalibrationFiles(const QString &folder, QString *error) const
{
    const QString target = folder.isEmpty() ? CalibrationFolder() : folder;
    if (!QDir().mkpath(target)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1.").arg(target);
        return false;
    }
    QList<QPair<QString, QString>> files;
    // The casts are needed because an SI 5010 is derived from the SI 5020 and held through the
    // same pointer type. One of them in either place means that neither routing file is written.
    if (hasRouterPair() && !dynamic_cast<Si5010Scanner *>(m_routers[0].get()) && !dynamic_cast<Si5010Scanner *>(m_routers[1].get())) {
        files.append({QStringLiteral("SI5020.cfg"), BenchSignalPath::routerConfigText()});
        files.append({QStringLiteral("SysSkew.dat"), skewFileText()});
    }
    // The file takes the generator's name, for example "SG 5030.dat", so a change to the name also
    // changes which file is written.
    if (m_generator)
        files.append({m_generatorName + QStringLiteral(".dat"), flatnessFileText()});
    for (const auto &file : files) {
        QSaveFile out(QDir(target).filePath(file.first));
        // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file
        // of that name intact. Files already committed in this loop stay, and the remaining ones
        // are not tried.
        if (!out.open(QIODevice::WriteOnly) || out.write(file.second.toLatin1()) < 0 || !out.commit()) {
            if (error)
                *error = QStringLiteral("Cannot write %1.").arg(out.fileName());
            return false;
        }
    }
    return true;
}
