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

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kWaitSetupTimeout = 13; // 10 s
// Replies at or above this are the instrument's "no measurement" (9.9E37).
constexpr double kNoMeasurement = 1e37;
}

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
    for (const QString &command : commands)
        DevWrite(station, station.scope.ScopeDevice, command);
    DevWaitOpc(station, kWaitSetupTimeout);
}

bool ConnectSignal(Station &station, const QString &route, const QString &prompt)
{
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
    EndOfTest(station, -testNumber, 1);
    return false;
}

bool OpenTest(Station &station, int testNumber, const QString &subtitle, const QStringList &setup,
              const QString &route, const QString &prompt)
{
    return OpenTest(station, testNumber, subtitle, setup, [&]() { return ConnectSignal(station, route, prompt); });
}

QString CalibratorConnectText(const Station &station)
{
    return QStringLiteral("Connect the ") + station.roster.CalibratorName + QStringLiteral(" to CH 1.");
}

float QueryNumber(Station &station, const QString &query)
{
    const QString reply = DevQuery(station, station.scope.ScopeDevice, query);
    station.tests.LastReadingResolution = ReplyResolution(reply);
    return ReplyNumber(reply);
}

RecordMeasurement RowNumbers(const QStringList &labels, const GradeLimits &limits, std::optional<double> measured,
                             const QString &unit, int digits)
{
    RecordMeasurement numbers;
    for (const QString &label : labels)
        numbers.labels.append(label.trimmed());
    numbers.kind = limits.kind;
    numbers.low = limits.low;
    numbers.high = limits.high;
    numbers.nominal = limits.nominal;
    // A reading held in single precision is kept as the decimal it stands for.
    if (measured && static_cast<double>(static_cast<float>(*measured)) == *measured)
        measured = DecimalOf(static_cast<float>(*measured));
    numbers.measured = measured;
    numbers.unit = unit;
    numbers.digits = digits;
    return numbers;
}

RowReference ReadingOf(const StandardUse &standard, const QList<double> &points,
                       const QList<std::optional<double>> &resolutions)
{
    RowReference reference;
    reference.role = QLatin1String(standard.role);
    reference.function = standard.function;
    reference.points = points;
    reference.readings = static_cast<int>(resolutions.size());
    reference.resolution = Coarsest(resolutions);
    return reference;
}

std::optional<double> Coarsest(const QList<std::optional<double>> &resolutions)
{
    std::optional<double> coarsest;
    for (const std::optional<double> &resolution : resolutions)
        if (resolution && (!coarsest || std::fabs(*resolution) > *coarsest))
            coarsest = std::fabs(*resolution);
    return coarsest;
}

void RecordRow(Station &station, const QString &row, int status, RecordMeasurement numbers)
{
    numbers.verdict = status == -1 ? QStringLiteral("FAIL") : status == 0 ? QStringLiteral("PASS") : QString();
    numbers.line = row;
    const RunRecord &record = station.results.record();
    AssessRow(numbers, record.standards, record.decisionRule);
    station.results.addMeasurement(numbers);
}

bool ReadingLost(Station &station)
{
    const bool lost = station.bus.FailedCalls > 0;
    station.bus.FailedCalls = 0;
    return lost;
}

QString WithoutVerdict(const QString &row)
{
    qsizetype at = -1;
    for (const char *verdict : {" PASS", ">PASS", " FAIL"})
        at = std::max(at, row.lastIndexOf(QLatin1String(verdict)));
    if (at < 0)
        return row;
    return row.left(at) + QStringLiteral(" ????") + row.mid(at + 5);
}

void TestOutcome::writeRow(Station &station, const QString &subtitle, const QString &header,
                           const QString &graded, int status, RecordMeasurement numbers)
{
    QString row = graded;
    // A reading that never came grades nothing: the scope was not measured, so it neither passed nor
    // failed. A bus lost for good says so as a row at a limit of the bench does.
    const bool readingLost = ReadingLost(station);
    if (status != 1 && station.driver().busLost()) {
        static const QRegularExpression verdict(QStringLiteral("\\s+(PASS|FAIL)\\s*$"));
        row.replace(verdict, BenchLimitVerdict(QStringLiteral("GPIB connection lost")));
        status = 1;
        numbers.measured.reset();
    } else if (status != 1 && readingLost) {
        status = 1;
        numbers.measured.reset();
        row = WithoutVerdict(row);
    }
    if (m_rows == 0)
        PrintFirst(station, subtitle, header);
    // Journaled before it is shown: a row anyone saw is a row the record keeps, whatever ends the program.
    RecordRow(station, row, status, std::move(numbers));
    PrintScreen(station, row);
    ++m_rows;
    if (status == -1)
        m_value = -1;
    if (status == 1)
        m_unverified = true;
}

QString BenchLimitVerdict(const QString &reason)
{
    return QStringLiteral(" ????  ") + reason;
}

void TestOutcome::finish(Station &station, int testNumber)
{
    if (station.tests.TestAborted && !anyRow())
        abandon();
    EndOfTest(station, testNumber, value());
}

std::optional<double> MeasuredNumber(const QString &reply)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"));
    const QRegularExpressionMatch m = number.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = m.captured(0).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) >= kNoMeasurement)
        return std::nullopt;
    return value;
}

std::optional<double> QueryMeasured(Station &station, const QString &query)
{
    const QString reply = DevQuery(station, station.scope.ScopeDevice, query);
    station.tests.LastReadingResolution = ReplyResolution(reply);
    return MeasuredNumber(reply);
}
