#include "results/RunRecording.h"

#include "station/Station.h"

#include <QStringList>

#include <array>

namespace {

struct Role
{
    int16_t Roster::*device;
    const char *role;
    const char *name;   // make and model as discovery identifies them; none where the roster names it
};

// The roles of the bench's instruments, in the order discovery looks for them.
constexpr std::array<Role, 6> kRoles{{
    {&Roster::AttDevice, "attenuator", "Tektronix AT 5010"},
    {&Roster::CalGenDevice, "calibration generator", nullptr},
    {&Roster::CalibratorDevice, "calibrator", nullptr},
    {&Roster::SGDevice, "generator", nullptr},
    {&Roster::RouterDevice1, "signal router", nullptr},
    {&Roster::RouterDevice2, "signal router", nullptr},
}};

// The make and model of an instrument whose name the roster keeps or its reply carries.
QString instrumentName(const Roster &roster, const Role &role, const QString &reply)
{
    if (role.name)
        return QLatin1String(role.name);
    if (role.device == &Roster::CalibratorDevice)
        return roster.CalibratorName;
    if (role.device == &Roster::SGDevice)
        return roster.SGName.startsWith(QLatin1String("SG ")) ? QStringLiteral("Tektronix ") + roster.SGName : roster.SGName;
    // The calibration generator and the scanners answer "ID TEK/CG5011,...": the model follows the maker.
    if (role.device == &Roster::CalGenDevice) {
        const qsizetype at = reply.indexOf(QLatin1String("CG50"));
        return QStringLiteral("Tektronix CG ") + (at >= 0 ? reply.mid(at + 2, 4) : QStringLiteral("5011"));
    }
    return reply.contains(QLatin1String("SI5010")) ? QStringLiteral("Tektronix SI 5010") : QStringLiteral("Tektronix SI 5020");
}

// Text the log form fills in for a field left empty is no entry of the operator's.
bool entered(const QString &text)
{
    return !text.isEmpty() && text.count(QLatin1Char('_')) != text.size();
}

// The bus slot an instrument handle was handed out from; 0 when none.
size_t slotOf(const BusState &bus, int16_t device)
{
    if (device == 0)
        return 0;
    for (size_t i = 1; i < bus.ListenerDevices.size(); ++i)
        if (bus.ListenerDevices[i] == device)
            return i;
    return 0;
}

RecordInstrument instrument(const Station &station, int16_t device, const QString &role)
{
    const size_t slot = slotOf(station.bus, device);
    return {role, slot ? station.bus.ListenerList[slot] : 0, slot ? station.bus.ListenerReplies[slot] : QString(), {}};
}

// The log's entries where the operator made them; a log made unattended keeps what the command line said.
void copyLogEntries(Station &station)
{
    const LogState &log = station.log;
    RunRecord &r = station.results.record();
    if (!log.LogActive)
        return;
    if (entered(log.LogOperator))
        r.operatorName = log.LogOperator;
    if (entered(log.LogSerial))
        r.serial = log.LogSerial;
    if (entered(log.LogComments))
        r.comments = log.LogComments;
    r.log = log.LogName;
}

void noteMode(Station &station)
{
    RunRecord &r = station.results.record();
    if (r.mode.isEmpty())
        r.mode = station.tests.AutoMode ? QStringLiteral("automatic") : QStringLiteral("manual");
}

} // namespace

QString IdentificationSerial(const QString &reply)
{
    const QStringList fields = reply.split(QLatin1Char(','));
    if (fields.size() < 4)
        return {};
    const QString serial = fields[2].trimmed();
    // The instrument's "0" says it keeps no serial.
    return serial == QLatin1String("0") ? QString() : serial;
}

void RecordStartUp(Station &station, const QString &version)
{
    RunRecord &r = station.results.record();
    r.programName = station.app.AppShortName;
    r.programVersion = version;
    r.programBuild = station.app.MainVersionText;
    const RecordInstrument scope = instrument(station, station.scope.ScopeDevice, QStringLiteral("scope"));
    r.scopeModel = station.scope.ScopeModel;
    r.scopeFirmware = station.scope.ScopeFirmware;
    r.scopeAddress = scope.address;
    r.scopeIdentification = scope.identification;
    r.decisionRule = station.lab.decisionRule;
    // The scope is the item under test: it stands in the record's scope part, never among the references.
    r.instruments.clear();
    for (const Role &role : kRoles) {
        if (station.roster.*role.device == 0)
            continue;
        RecordInstrument i = instrument(station, station.roster.*role.device, QLatin1String(role.role));
        i.name = instrumentName(station.roster, role, i.identification);
        r.instruments.append(i);
    }
}

void RecordTestBegin(Station &station)
{
    const int current = station.tests.CurrentTest;
    const QString name = current >= 1 && current <= TestState::kTestCount
                             ? station.app.TestNames[static_cast<size_t>(current)]
                             : QString();
    // A test after a kept run begins the next record, which notes the mode as it is now.
    station.results.beginTest(name);
    // A run holds its rows to one rule: the lab's as the run's first test began.
    if (station.results.record().tests.size() == 1)
        station.results.record().decisionRule = station.lab.decisionRule;
    // The entries and the scope's serial as they stand, for the journal and for a stop's snapshot too.
    RecordUpdate(station);
}

void RecordTestEnd(Station &station, int failed)
{
    QString verdict;
    if (station.tests.TestAborted)
        verdict = QStringLiteral("STOPPED");
    else if (failed == -1)
        verdict = QStringLiteral("FAIL");
    else if (failed == 0)
        verdict = QStringLiteral("PASS");
    station.results.endTest(verdict);
}

void RecordUpdate(Station &station)
{
    copyLogEntries(station);
    noteMode(station);
    RunRecord &r = station.results.record();
    r.scopeSerial = r.serial.isEmpty() ? IdentificationSerial(r.scopeIdentification) : r.serial;
    station.results.changed();
}

void RecordFinish(Station &station)
{
    RecordUpdate(station);
    station.results.finish();
}
