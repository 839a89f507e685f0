/*
 * Copies the station's state into its run record as the run goes on. RecordStartUp notes the
 * program, scope and instruments, and RecordTestBegin and RecordTestEnd enclose a test.
 * RecordUpdate brings the log entries and the scope's serial up to date, and RecordFinish does so
 * once more before closing the results. RecordStartUp has to come before RecordUpdate, which may
 * take the serial from the identification stored there.
 */
#include "framework/RunRecording.h"

#include "framework/Station.h"

#include <QStringList>

#include <array>

namespace {

// Pairs a handle in the roster, as a member pointer, with its label, so start-up can go through
// the instruments in one loop.
struct Role
{
    int16_t Roster::*device;
    const char *role;
};

// The roles of the bench's instruments, in the order discovery looks for them.
constexpr std::array<Role, 6> kRoles{{
    {&Roster::AttDevice, "attenuator"},
    {&Roster::CalGenDevice, "calibration generator"},
    {&Roster::CalibratorDevice, "calibrator"},
    {&Roster::SGDevice, "generator"},
    {&Roster::RouterDevice1, "signal router"},
    {&Roster::RouterDevice2, "signal router"},
}};

// The bus slot an instrument handle was handed out from; 0 when none.
size_t slotOf(const BusState &bus, int16_t device)
{
    if (device == 0)
        return 0;
    // Starts at 1 because 0 is the answer for "no slot".
    for (size_t i = 1; i < bus.ListenerDevices.size(); ++i)
        if (bus.ListenerDevices[i] == device)
            return i;
    return 0;
}

RecordInstrument instrument(const Station &station, int16_t device, const QString &role)
{
    const size_t slot = slotOf(station.bus, device);
    // Without a slot the instrument is still recorded, with address 0 and an empty identification.
    return {role, slot ? station.bus.ListenerList[slot] : 0, slot ? station.bus.ListenerReplies[slot] : QString()};
}

void copyLogEntries(Station &station)
{
    const LogState &log = station.log;
    RunRecord &r = station.results.record();
    // With no active log the record keeps what an earlier log put there.
    if (!log.LogActive)
        return;
    r.operatorName = log.LogOperator;
    r.serial = log.LogSerial;
    r.comments = log.LogComments;
    r.log = log.LogName;
}

void noteMode(Station &station)
{
    RunRecord &r = station.results.record();
    // The first mode noted stays for the whole record, even if AutoMode changes later.
    if (r.mode.isEmpty())
        r.mode = station.tests.AutoMode ? QStringLiteral("automatic") : QStringLiteral("manual");
}

} // namespace

QString IdentificationSerial(const QString &reply)
{
    // The serial is the third of at least four fields: "A,B,123,C" gives "123", while "A,B,123"
    // gives an empty string.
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
    // Assigned, not appended, so a second start-up does not double the list. The scope is entered
    // even without a handle; the others need a nonzero one.
    r.instruments = {scope};
    for (const Role &role : kRoles)
        if (station.roster.*role.device != 0)
            r.instruments.append(instrument(station, station.roster.*role.device, QLatin1String(role.role)));
}

void RecordTestBegin(Station &station)
{
    const int current = station.tests.CurrentTest;
    // Tests count from 1; a number outside the range starts a test with an empty name instead of
    // reading past TestNames.
    const QString name = current >= 1 && current <= TestState::TestCount
                             ? station.app.TestNames[static_cast<size_t>(current)]
                             : QString();
    copyLogEntries(station);
    noteMode(station);
    station.results.beginTest(name);
}

void RecordTestEnd(Station &station, int failed)
{
    QString verdict;
    // An abort outranks the result, so a stopped test is never recorded as passed or failed. A
    // failed value other than -1 or 0 leaves the verdict empty.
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
    // The serial from the log wins; the one in the scope's identification is used only when that
    // is empty.
    r.scopeSerial = r.serial.isEmpty() ? IdentificationSerial(r.scopeIdentification) : r.serial;
}

void RecordFinish(Station &station)
{
    // Comes first, so that the last log entries and the serial are in the record when it is
    // finished.
    RecordUpdate(station);
    station.results.finish();
}
