/*
 * Carries a verification test from its opening to its verdict. OpenTest makes the test current,
 * sends the set-up and brings the signal; the procedure then measures and hands its rows with
 * their numbers to a TestOutcome, which records and shows them, and finish passes the result to
 * the test frame. The steps share the station: TestAborted tells of an operator's stop, and the
 * bus counter FailedCalls tells whether a reading behind a row may be missing.
 */
#include "verification/ProcedureSteps.h"

#include "bus/DeviceMessaging.h"
#include "core/Format.h"
#include "core/MessageFlags.h"
#include "station/GpibDriver.h"
#include "equipment/SignalRouter.h"
#include "results/Uncertainty.h"
#include "station/Station.h"
#include "runner/TestFrame.h"
#include "scope/ScopeControl.h"
#include "station/BusState.h"
#include "station/Laboratory.h"
#include "station/Roster.h"
#include "station/RunRecorder.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QStringList>

#include <cmath>

namespace {
constexpr int kWaitSetupTimeout = 13; // 10 s
} // namespace

int TestChannelCount(const Station &station)
{
    return ChannelCount(station.scope.ScopeType);
}

QString ChannelName(int n)
{
    return QStringLiteral("CH%1").arg(n);
}

void SendSetup(Station &station, const QStringList &commands)
{
    // The single wait after the last command covers the whole set-up.
    for (const QString &command : commands)
        DevWrite(station, station.scope.ScopeDevice, command);
    DevWaitOpc(station, kWaitSetupTimeout);
}

bool ConnectSignal(Station &station, const QString &route, const QString &prompt)
{
    // TestAborted is read after either branch, so a stop that comes during automatic routing
    // counts too.
    if (station.tests.AutoMode)
        SetRoute(station, route);
    else
        OperatorPrompt(station, prompt, MessageFlags::OkCancel);
    return !station.tests.TestAborted;
}

void StartTest(Station &station, int testNumber, const QString &subtitle)
{
    station.tests.CurrentTest = testNumber;
    BeginTest(station, subtitle);
}

bool OpenTest(Station &station, int testNumber, const QString &subtitle, const QStringList &setup,
              const std::function<bool()> &connect)
{
    StartTest(station, testNumber, subtitle);
    SendSetup(station, setup);
    if (connect())
        return true;
    EndOfTest(station, -testNumber, TestResult::NoVerdict);
    return false;
}

bool OpenTest(Station &station, int testNumber, const QString &subtitle, const QStringList &setup,
              const QString &route, const QString &prompt)
{
    // Capturing by reference holds because the other overload calls connect before it returns.
    return OpenTest(station, testNumber, subtitle, setup, [&]() { return ConnectSignal(station, route, prompt); });
}

QString CalibratorConnectText(const Station &station)
{
    return QStringLiteral("Connect the ") + station.roster.CalibratorName + QStringLiteral(" to CH 1.");
}

RecordMeasurement RowNumbers(const QStringList &labels, const GradedRow &graded, const QString &unit, int digits)
{
    RecordMeasurement numbers;
    // Labels arrive padded to their column width; the record keeps them without the padding.
    for (const QString &label : labels)
        numbers.labels.append(label.trimmed());
    numbers.kind = graded.limits.kind;
    numbers.low = graded.limits.low;
    numbers.high = graded.limits.high;
    numbers.nominal = graded.limits.nominal;
    numbers.measured = graded.measured;
    numbers.unit = unit;
    numbers.digits = digits;
    return numbers;
}

RowReference ReadingOf(const StandardUse &standard, const QList<double> &points,
                       const QList<std::optional<Resolution>> &resolutions)
{
    RowReference reference;
    reference.role = QLatin1String(standard.role);
    reference.function = standard.function;
    reference.points = points;
    // Counts the readings without a resolution too: {none, 2e-9} gives 2 readings and a resolution
    // of 2e-9.
    reference.readings = static_cast<int>(resolutions.size());
    if (const std::optional<Resolution> coarsest = Coarsest(resolutions)) {
        reference.resolution = coarsest->step;
        reference.resolutionBasis = coarsest->basis;
    }
    return reference;
}

std::optional<Resolution> Coarsest(const QList<std::optional<Resolution>> &resolutions)
{
    std::optional<Resolution> coarsest;
    // Steps compare by magnitude, as a search may run backwards: -0.002, none, 0.001 yields 0.002.
    // On a tie the earlier basis stays.
    for (const std::optional<Resolution> &resolution : resolutions)
        if (resolution && (!coarsest || std::fabs(resolution->step) > coarsest->step))
            coarsest = Resolution{std::fabs(resolution->step), resolution->basis};
    return coarsest;
}

void RecordRow(Station &station, const ResultRow &row, RecordMeasurement numbers)
{
    // Verdict and text are taken from the row as it stands, so a verdict must be withdrawn before
    // this call.
    numbers.verdict = row.graded.verdict;
    numbers.line = row.text();
    const RunRecord &record = station.results.record();
    AssessRow(numbers, record.standards, record.decisionRule, station.lab.cmc);
    station.results.addMeasurement(numbers);
}

bool ReadingLost(Station &station)
{
    // Reading the count also clears it, so a failed call spoils one row and not the ones after it.
    const bool lost = station.bus.FailedCalls > 0;
    station.bus.FailedCalls = 0;
    return lost;
}

void TestOutcome::writeRow(Station &station, const QString &subtitle, const QString &header, ResultRow row,
                           RecordMeasurement numbers)
{
    // A reading that never came grades nothing: the scope was not measured, so it neither passed nor
    // failed. A bus lost for good says so as a row at a limit of the bench does.
    const bool readingLost = ReadingLost(station);
    // The count was cleared above even for a row that already had no verdict, so its failed calls
    // cannot withdraw the next row.
    if (row.graded.verdict != RowVerdict::None && (readingLost || station.driver().busLost())) {
        if (station.driver().busLost()) {
            // Drops the column padding, so the verdict follows the last column's text directly.
            while (row.columns.endsWith(QLatin1Char(' ')))
                row.columns.chop(1);
            row.remark = QStringLiteral("GPIB connection lost");
        }
        // Verdict and measured value go together, before the row is recorded, so that record and
        // screen agree; the limits stay in the numbers.
        row.graded.withdraw();
        numbers.measured.reset();
    }
    if (m_rows == 0)
        PrintFirst(station, subtitle, header);
    // Journaled before it is shown: a row anyone saw is a row the record keeps, whatever ends the program.
    RecordRow(station, row, std::move(numbers));
    PrintScreen(station, row.text());
    ++m_rows;
    // Later rows never lift a failure: Fail followed by an unverified row still gives Failed,
    // while Pass followed by one gives NoVerdict.
    if (row.graded.verdict == RowVerdict::Fail)
        m_value = TestResult::Failed;
    if (row.graded.verdict == RowVerdict::None)
        m_unverified = true;
}

void TestOutcome::finish(Station &station, int testNumber)
{
    // A stop after at least one row keeps the outcome of the rows written so far.
    if (station.tests.TestAborted && !anyRow())
        abandon();
    EndOfTest(station, testNumber, value());
}

