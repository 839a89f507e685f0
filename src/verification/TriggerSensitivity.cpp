#include "verification/TriggerSensitivity.h"

#include "bus/DeviceMessaging.h"
#include "core/MessageFlags.h"
#include "equipment/SignalGenerator.h"
#include "equipment/SignalRouter.h"
#include "core/Format.h"
#include "station/Forms.h"
#include "station/Station.h"
#include "runner/TestFrame.h"
#include "scope/SourceVerification.h"
#include "verification/DelayedTrigDialog.h"
#include "verification/ProcedureSteps.h"
#include "station/Roster.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTestNumber = 8;
const char *const kSubtitle = "Test Trig / 2 of 2";
const char *const kHeader =
    "AMPLITUDE    FREQUENCY    TRIGGER SYSTEM    SLOPE    TRIG'D @ LEVEL    PASS/FAIL";

// One step of the test: the signal, how it is checked, and how the trigger is searched.
struct SensitivityStep
{
    float fullFrequencyShare;  // times the model's full trigger frequency term
    float frequencyBase;       // MHz added to it
    float amplitude;           // V pp
    float verificationScale;   // V/div while the source is checked
    int verificationSweep;     // ns/div while the source is checked
    int sourceDeviceSign;      // -1: no large-amplitude warning in the source check
    float amplitudeTolerance;  // percent
    int measuringSweep;        // ns/div of the main and delayed sweeps; 0 keeps the one set
    const char *amplitudeText; // the row's first column
    int systems;               // main only, or main and delayed
    int searchStart;           // mV from the centre where the level search starts
    bool aux;                  // the main trigger takes its signal from the AUX input
};

constexpr std::array<SensitivityStep, 3> kSteps{{
    {0.0f, 50.0f, 0.035f, 0.01f, 5, 1, 3.0f, 20, " 0.35 div", 2, 50, false},
    {1.0f, 50.0f, 0.1f, 0.02f, 1, -1, 3.0f, 2, "  1 div  ", 2, 100, false},
    {0.0f, 10.0f, 4.0f, 1.0f, 20, 1, 5.0f, 0, "  4 Vpp  ", 1, 0, true},
}};

// The full trigger frequency term (MHz) of each model code.
struct FullTriggerFrequency
{
    int scopeType;
    float megahertz;
};
constexpr std::array<FullTriggerFrequency, 7> kFullTriggerFrequencies{{
    {1, 300.0f}, {2, 300.0f}, {5, 300.0f}, {6, 300.0f}, {4, 450.0f}, {8, 450.0f}, {10, 450.0f},
}};

struct TriggerSystem
{
    const char *prefix;
    const char *name;
    bool delayed;
};
constexpr TriggerSystem kMainSystem{"MAI", "MAIN   ", false};
constexpr TriggerSystem kDelayedSystem{"DEL", "DELAYED", true};
constexpr TriggerSystem kAuxSystem{"MAI", "AUX    ", false};

// Firmware up to this version cannot set the delayed level over the bus on the older models.
constexpr float kLastFaultyFirmware = 2.5f;
constexpr float kLongTriggerBarFirmware = 2.0f;
constexpr int kFirstASeriesType = 5;
constexpr int kFineStep = 2;  // mV
constexpr int kFineBackUp = 10;

float FullFrequency(int scopeType)
{
    for (const FullTriggerFrequency &f : kFullTriggerFrequencies) {
        if (f.scopeType == scopeType)
            return f.megahertz;
    }
    return kFullTriggerFrequencies[0].megahertz;
}

QString LevelCommand(const QString &system, int millivolts)
{
    return QStringLiteral("TRIG:") + system + QStringLiteral(" ") + NumberText(static_cast<float>(millivolts))
        + QStringLiteral("E-3");
}

QString Blanks(int count)
{
    return QString(count, QLatin1Char(' '));
}

// One run of the test: the levels found and the outcome carried from row to row.
class SensitivityRun
{
public:
    explicit SensitivityRun(Station &station)
        : m_station(station)
        , m_scope(station.scope.ScopeDevice)
    {
        const float firmware = ReplyNumber(station.scope.ScopeFirmware);
        m_manualDelayed = station.scope.ScopeType < kFirstASeriesType && firmware <= kLastFaultyFirmware;
        m_longTriggerBar = firmware >= kLongTriggerBarFirmware || station.scope.ScopeType >= kFirstASeriesType;
    }

    // The oscilloscope's set-up, and the signal connected (false when the operator stopped the test).
    QStringList setup() const;
    bool connect();
    void runSteps();
    void finish();

private:
    bool aborted() const { return m_station.tests.TestAborted; }
    void send(const QString &command) { DevWrite(m_station, m_scope, command); }
    float frequency(const SensitivityStep &step) const;
    bool applySource(const SensitivityStep &step, float megahertz);
    bool prepareSignal(const SensitivityStep &step);
    bool prepareAux(const SensitivityStep &step);
    bool testSystem(const SensitivityStep &step, const TriggerSystem &system);
    bool testSlope(const SensitivityStep &step, const TriggerSystem &system, bool falling);
    bool setDelayedLevelByHand(int direction, int start, int &count);
    void checkAux(int &count);
    void searchLevel(const TriggerSystem &system, int direction, int start, int &count);
    bool triggered();
    void storeLevel(int direction, int level);
    QString rowStart(const SensitivityStep &step, const TriggerSystem &system, bool falling) const;
    // The row's labels for the run's record; the reading is how many of the two level searches
    // triggered (both must), none for a row the bench could not drive.
    RecordMeasurement numbers(const SensitivityStep &step, const TriggerSystem &system, bool falling,
                              const GradedRow &count) const;
    ResultRow row(const SensitivityStep &step, const TriggerSystem &system, bool falling, int count) const;
    void writeLimitRows(const SensitivityStep &step);

    Station &m_station;
    int m_scope;
    bool m_manualDelayed = false;
    bool m_longTriggerBar = false;
    bool m_noticeShown = false;
    int m_negLevel = 0;
    int m_posLevel = 0;
    int m_midLevel = 0;
    // Why the generator could not give the current step's signal; empty when it could.
    QString m_benchLimit;
    TestOutcome m_outcome;
};

QStringList SensitivityRun::setup() const
{
    QStringList setup{QStringLiteral("DIS:GRA FRA"), QStringLiteral("CH1:IMP FIF"), QStringLiteral("HOR:TRIG:POS 60"),
                      QStringLiteral("HOR:DEL:MOD TRIGA"), QStringLiteral("ACQ:NUMAV 4")};
    if (m_longTriggerBar)
        setup.append(QStringLiteral("DIS:TRIGB LONG"));
    setup.append(QStringLiteral("MEASU:METH MINM"));
    return setup;
}

bool SensitivityRun::connect()
{
    const QString prompt = QStringLiteral("Connect the ") + m_station.roster.SGName + QStringLiteral(" to CH 1.");
    if (!ConnectSignal(m_station, QStringLiteral("CH1,SG"), prompt))
        return false;
    if (!m_station.tests.AutoMode) {
        send(QStringLiteral("MEASU:MEAS1:STATE 1;TYP PK2;SOURCE1 CH1"));
        send(QStringLiteral("MEASU:MEAS2:STATE 1;TYP FREQ;SOURCE1 CH1"));
    }
    return true;
}

float SensitivityRun::frequency(const SensitivityStep &step) const
{
    return step.fullFrequencyShare * FullFrequency(m_station.scope.ScopeType) + step.frequencyBase;
}

void SensitivityRun::runSteps()
{
    for (const SensitivityStep &step : kSteps) {
        if (!(step.aux ? prepareAux(step) : prepareSignal(step)))
            return;
        if (!m_benchLimit.isEmpty()) {
            writeLimitRows(step);
            continue;
        }
        send(QStringLiteral("TRIG:MAI:MOD NORM"));
        send(QStringLiteral("TRIG FORC"));
        if (step.aux) {
            if (!testSystem(step, kAuxSystem))
                return;
            continue;
        }
        if (!testSystem(step, kMainSystem))
            return;
        if (step.systems > 1 && !testSystem(step, kDelayedSystem))
            return;
    }
}

void SensitivityRun::finish()
{
    ResetSG(m_station);
    m_outcome.finish(m_station, kTestNumber);
}

// Sets the generator and checks the signal on the scope; false when the operator stopped the test.
// False when the operator stopped the test; a signal the generator cannot give leaves m_benchLimit set.
bool SensitivityRun::applySource(const SensitivityStep &step, float megahertz)
{
    m_benchLimit = SetSGOrPrompt(m_station, megahertz, step.amplitude);
    if (!m_benchLimit.isEmpty())
        return true;
    if (aborted())
        return false;
    VerifySource(m_station, step.sourceDeviceSign * m_scope, megahertz, 10, step.amplitude, step.amplitudeTolerance);
    return !aborted();
}

bool SensitivityRun::prepareSignal(const SensitivityStep &step)
{
    const float megahertz = frequency(step);
    send(QStringLiteral("CH1:SCA") + NumberText(step.verificationScale));
    send(QStringLiteral("HOR:MAI:SEC") + NumberText(static_cast<float>(step.verificationSweep)) + QStringLiteral("E-9"));
    if (!applySource(step, megahertz))
        return false;
    if (!m_benchLimit.isEmpty())
        return true;
    const QString sweep = NumberText(static_cast<float>(step.measuringSweep)) + QStringLiteral("E-9");
    send(QStringLiteral("CH1:SCA .1"));
    send(QStringLiteral("HOR:MAI:SEC") + sweep);
    send(QStringLiteral("HOR:DEL:SEC") + sweep);
    return true;
}

bool SensitivityRun::prepareAux(const SensitivityStep &step)
{
    const bool autoMode = m_station.tests.AutoMode;
    if (!autoMode) {
        const QString &sg = m_station.roster.SGName;
        const QStringList wiring{
            QStringLiteral("Disconnect the ") + sg + QStringLiteral(" from CH 1 and connect a BNC-T to CH 1 instead."),
            QStringLiteral("Connect the ") + sg + QStringLiteral(" to one arm of the BNC-T."),
            QStringLiteral("Connect a 50 ohm feedthru termination to the rear panel AUX Trig connector."),
            QStringLiteral("Connect a BNC cable between the termination and the other arm of the BNC-T."),
        };
        OperatorPrompt(m_station, wiring.join(QLatin1Char('\n')), MessageFlags::OkCancel);
        if (aborted())
            return false;
    }
    send(QStringLiteral("CH1:SCA") + NumberText(step.verificationScale));
    if (!autoMode)
        send(QStringLiteral("CH1:IMP MEG"));
    send(QStringLiteral("HOR:MAI:SEC") + NumberText(static_cast<float>(step.verificationSweep)) + QStringLiteral("E-9"));
    const float megahertz = frequency(step);
    if (!applySource(step, megahertz))
        return false;
    if (!m_benchLimit.isEmpty())
        return true;
    if (autoMode) {
        SGOutput(m_station, false);
        SetRoute(m_station, QStringLiteral("AUXTR,SG"));
        SGOutput(m_station, true);
    }
    send(QStringLiteral("TRIG:MAI:EDGE:SOU AUX"));
    return true;
}

bool SensitivityRun::testSystem(const SensitivityStep &step, const TriggerSystem &system)
{
    if (system.delayed)
        send(QStringLiteral("HOR:MODE DELAYE"));
    for (const bool falling : {false, true}) {
        if (!testSlope(step, system, falling))
            return false;
    }
    if (aborted())
        return false;
    if (system.delayed)
        send(QStringLiteral("HOR:MODE MAI"));
    return true;
}

bool SensitivityRun::testSlope(const SensitivityStep &step, const TriggerSystem &system, bool falling)
{
    const QString prefix = QLatin1String(system.prefix);
    if (falling)
        send(QStringLiteral("TRIG:") + prefix + QStringLiteral(":EDGE:SLO FALL"));
    int count = 0;
    for (const int direction : {-1, 1}) {
        const int start = step.searchStart * direction;
        bool searchOn = true;
        if (system.delayed && m_manualDelayed)
            searchOn = setDelayedLevelByHand(direction, start, count);
        else if (step.aux)
            checkAux(count);
        else
            searchLevel(system, direction, start, count);
        if (aborted())
            return false;
        if (!searchOn)
            break;
    }
    const ResultRow graded = row(step, system, falling, count);
    m_outcome.writeRow(m_station, QLatin1String(kSubtitle), QLatin1String(kHeader), graded,
                       numbers(step, system, falling, graded.graded));
    if (falling)
        send(QStringLiteral("TRIG:") + prefix + QStringLiteral(":EDGE:SLO RIS"));
    if (!system.delayed) {
        // The main trigger is centred on the rising slope's levels before the delayed one is tried.
        if (!falling)
            m_midLevel = MidLevel(m_negLevel, m_posLevel);
        else
            send(LevelCommand(QStringLiteral("MAI:LEV"), m_midLevel));
    }
    return true;
}

// The operator moves the delayed level until the signal is barely triggered. False when the level
// will not trigger while increasing: the search from above is then pointless.
bool SensitivityRun::setDelayedLevelByHand(int direction, int start, int &count)
{
    if (!m_noticeShown) {
        m_noticeShown = true;
        OperatorPrompt(m_station, QStringLiteral("Due to a F/W bug the delayed trig level must be set manually."),
                       MessageFlags::OkCancel);
        if (aborted())
            return false;
    }
    m_station.tests.DelayedTrigLevel = static_cast<int16_t>(start);
    send(LevelCommand(QStringLiteral("DELA:LEV"), start));
    const QString caption = QLatin1String(direction < 0 ? "In" : "De") + QStringLiteral("crease the Delayed Trig Level");
    DelayedTrigDialog dialog(m_station, caption);
    m_station.forms().DlydTrigManualForm(dialog);
    Pause(m_station, 1);
    if (aborted())
        return false;
    // Won't Trig leaves the level at +limit; a level the dialog ran beyond either limit is no trigger,
    // while -limit itself is a level the operator can still confirm.
    const int level = m_station.tests.DelayedTrigLevel;
    if (level < DelayedTrigDialog::kLevelLimit && level >= -DelayedTrigDialog::kLevelLimit) {
        ++count;
        storeLevel(direction, level);
        return true;
    }
    return direction > 0;
}

void SensitivityRun::checkAux(int &count)
{
    Pause(m_station, 2);
    if (DevQuery(m_station, m_scope, QStringLiteral("TRIG:STATE?")).contains(QLatin1String("TR")))
        count = 2;
}

// From the start level towards the other side in 2 mV steps; at the first trigger it backs up and
// comes again slowly, with a settling pause per level, and takes the first level that triggers then.
void SensitivityRun::searchLevel(const TriggerSystem &system, int direction, int start, int &count)
{
    const QString levelItem = QLatin1String(system.prefix) + QStringLiteral(":LEV");
    const int step = -kFineStep * direction;
    const int end = -start;
    bool fine = false;
    bool first = true;
    for (int level = start; direction < 0 ? level <= end : level >= end; level += step) {
        if (aborted())
            return;
        send(LevelCommand(levelItem, level));
        if (first || fine)
            Pause(m_station, 1);
        first = false;
        if (!triggered())
            continue;
        if (!fine) {
            fine = true;
            level += kFineBackUp * direction;
            continue;
        }
        ++count;
        storeLevel(direction, level);
        return;
    }
}

// Triggered only when two state readings a second apart both say so.
bool SensitivityRun::triggered()
{
    for (int reading = 0; reading < 2; ++reading) {
        if (!DevQuery(m_station, m_scope, QStringLiteral("TRIG:STATE?")).contains(QLatin1String("TR")))
            return false;
        Pause(m_station, 1);
    }
    return true;
}

void SensitivityRun::storeLevel(int direction, int level)
{
    if (direction < 0)
        m_negLevel = level;
    else
        m_posLevel = level;
}

QString SensitivityRun::rowStart(const SensitivityStep &step, const TriggerSystem &system, bool falling) const
{
    return QLatin1String(step.amplitudeText) + FormatNumber(frequency(step), 7) + QStringLiteral(" MHz") + Blanks(9)
        + QLatin1String(system.name) + Blanks(10) + QLatin1String(falling ? "-" : "+");
}

// The rows of a step whose signal the generator cannot give: no level, no verdict, and why.
void SensitivityRun::writeLimitRows(const SensitivityStep &step)
{
    const TriggerSystem &first = step.aux ? kAuxSystem : kMainSystem;
    for (const TriggerSystem *system : {&first, &kDelayedSystem}) {
        if (system == &kDelayedSystem && step.systems < 2)
            break;
        for (const bool falling : {false, true})
            m_outcome.writeRow(m_station, QLatin1String(kSubtitle), QLatin1String(kHeader),
                               {rowStart(step, *system, falling) + Blanks(20 + 6), {}, m_benchLimit},
                               numbers(step, *system, falling, {}));
    }
    m_benchLimit.clear();
}

RecordMeasurement SensitivityRun::numbers(const SensitivityStep &step, const TriggerSystem &system, bool falling,
                                          const GradedRow &count) const
{
    const QStringList labels{QLatin1String(step.amplitudeText), FormatNumber(frequency(step), 7) + QStringLiteral(" MHz"),
                             QLatin1String(system.name), QLatin1String(falling ? "-" : "+")};
    // A count of slopes that triggered: a whole number, with no tolerance to use a share of.
    return RowNumbers(labels, count, QStringLiteral("triggered slopes"), count.measured ? 0 : RecordMeasurement::kDefaultDigits);
}

ResultRow SensitivityRun::row(const SensitivityStep &step, const TriggerSystem &system, bool falling, int count) const
{
    QString text = rowStart(step, system, falling);
    if (count != 2)
        text += QStringLiteral("        NOT TRIG'D  ");
    else if (step.aux)
        text += QStringLiteral("           1.5 V    ");
    else
        text += FormatNumber(static_cast<float>(m_negLevel), 10) + QStringLiteral(" - ")
            + FormatNumber(static_cast<float>(m_posLevel), 4) + QStringLiteral(" mV");
    return {text + Blanks(6), GradeCount(2, count)};
}

} // namespace

int MidLevel(int negLevel, int posLevel)
{
    // lrint rounds halves to even in the default rounding mode.
    return static_cast<int>(std::lrint((negLevel + posLevel) / 2.0));
}

void TrigSensitivity(Station &station)
{
    SensitivityRun run(station);
    if (!OpenTest(station, kTestNumber, QLatin1String(kSubtitle), run.setup(), [&]() { return run.connect(); }))
        return;
    run.runSteps();
    run.finish();
}
