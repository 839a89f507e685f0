#pragma once

#include "core/Format.h"
#include "core/GradedRow.h"
#include "station/RunRecord.h"
#include "station/TestResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class Station;

// The steps every verification test shares: the channel loop, moving the signal, reading a
// measurement, writing the rows and keeping the outcome.

// Number of input channels of the oscilloscope under test (2 or 4).
int TestChannelCount(const Station &station);

// The command name of channel n ("CH1").
QString ChannelName(int n);

// Sends the set-up commands one by one, then waits for the oscilloscope (10 s).
void SendSetup(Station &station, const QStringList &commands);

// The test becomes the current one and begins under its subtitle.
void StartTest(Station &station, int testNumber, const QString &subtitle);

// The opening every test makes: it starts, the oscilloscope takes the set-up (SendSetup) and connect
// brings the signal. False when the operator stopped the test at the connection: it has then ended
// without a verdict.
bool OpenTest(Station &station, int testNumber, const QString &subtitle, const QStringList &setup,
              const std::function<bool()> &connect);
// The same with the signal connected by ConnectSignal.
bool OpenTest(Station &station, int testNumber, const QString &subtitle, const QStringList &setup,
              const QString &route, const QString &prompt);

// Routes the signal in automatic mode, otherwise asks the operator with OK and Cancel. Returns false
// when the operator stopped the test.
bool ConnectSignal(Station &station, const QString &route, const QString &prompt);

// The text that asks the operator to connect the calibrator to CH 1.
QString CalibratorConnectText(const Station &station);

// The scale a reading was taken at, as far as the procedure knows it where it reads: the vertical scale
// of the channel read (V/div) for a voltage, the time base of the sweep (s/div) for a time.
struct ReadingSetup
{
    enum class Axis
    {
        Unknown,
        Voltage,
        Time,
    };
    Axis axis = Axis::Unknown;
    double perDivision = 0;
};
constexpr ReadingSetup VoltsPerDivision(double scale)
{
    return {ReadingSetup::Axis::Voltage, scale};
}
constexpr ReadingSetup SecondsPerDivision(double scale)
{
    return {ReadingSetup::Axis::Time, scale};
}

// The step a reading resolves, in its unit, and how it was found.
struct Resolution
{
    double step = 0;
    QString basis;   // "1/25 division at 100 mV/div", "the cursor search's step"
};

// What the digitizer resolves at a set-up, never the digits of a reply: 1/25 division vertically (8 bits
// over 10.24 divisions), one sample interval in time (50 points a division whatever the record length).
// Averaging does not make it finer. None where the set-up is not known.
std::optional<Resolution> DigitizerResolution(const ReadingSetup &setup);

// The resolution of an edge found by stepping a cursor: the edge lies within the last step.
Resolution SearchStep(double step);

// One number read from the oscilloscope, with what it was read at.
struct ScopeReading
{
    double value = 0;                     // the number at the start of the reply
    std::optional<Resolution> resolution; // what the digitizer resolves at the set-up
    ReadingSetup setup;

    // False for the instrument's "no measurement" value (9.9E37): a number, but nothing measured.
    bool measured() const;
};

// Queries the oscilloscope for a number; none when the reply holds none (empty, unreadable, or a reply
// that never came).
std::optional<ScopeReading> QueryMeasured(Station &station, const QString &query, const ReadingSetup &setup = {});

// The resolution of a reading; none without one.
std::optional<Resolution> ResolutionOf(const std::optional<ScopeReading> &reading);

// The value when the instrument measured one, so a search can tell a reading from its absence.
std::optional<double> MeasuredValue(const std::optional<ScopeReading> &reading);

// The number a row compares where a missing measurement is not filtered: the reply's own number in
// single precision (9.9E37 for "no measurement", a number beyond single precision as the largest one),
// 0 for a reply with no number, so the row fails with what was read instead of stopping the test.
float ComparedValue(const std::optional<ScopeReading> &reading);

// An operator who keeps confirming a missing signal without fixing it is asked this many times; then
// the test ends without a verdict instead of asking for ever.
constexpr int kMaxLowSignalPrompts = 10;


// The numbers of a graded row for the run's record: its labels as the row shows them (channel,
// setting...), the limits it was graded against and the reading it graded (none when the row has none),
// its unit and the significant digits the row shows its numbers with.
RecordMeasurement RowNumbers(const QStringList &labels, const GradedRow &graded, const QString &unit,
                             int digits = RecordMeasurement::kDefaultDigits);

// A result row as its procedure shows it: its columns, the verdict column of its grading, and a remark
// after the verdict where there is one: why a row has no verdict, as the technician reads it
// (" ????  R&S SME03 cannot deliver 5 V pp").
struct ResultRow
{
    ResultRow(QString rowColumns, GradedRow rowGrading, QString rowRemark = {})
        : columns(std::move(rowColumns)), graded(std::move(rowGrading)), remark(std::move(rowRemark))
    {
    }

    QString columns;
    GradedRow graded;
    QString remark;

    QString text() const;
};

// A reference standard as a row's reading uses it: its role on the bench, as the run's record names
// the instrument, and the function of it the reading rests on.
struct StandardUse
{
    const char *role;
    StandardFunction function;
};
constexpr StandardUse kCalibratorDcLevel{"calibrator", StandardFunction::DcVoltage};
constexpr StandardUse kGeneratorFlatness{"generator", StandardFunction::Flatness};
constexpr StandardUse kGeneratorTiming{"generator", StandardFunction::Frequency};
constexpr StandardUse kCalibrationGeneratorTiming{"calibration generator", StandardFunction::Frequency};
constexpr StandardUse kCalibrationGeneratorAmplitude{"calibration generator", StandardFunction::Amplitude};

// The coarsest of the resolutions of several readings; none when no reading had one.
std::optional<Resolution> Coarsest(const QList<std::optional<Resolution>> &resolutions);

// What a graded row's reading rests on: the standard applied the points (in the row's unit), and the
// row's value combines one scope reading per resolution given, in the row's unit (what the digitizer
// resolves at its set-up, or the step of the search that found it). The coarsest stands for them all,
// so none is understated.
RowReference ReadingOf(const StandardUse &standard, const QList<double> &points,
                       const QList<std::optional<Resolution>> &resolutions);

// A graded row as written into the run's record: its numbers with the row's verdict and the row as
// shown.
void RecordRow(Station &station, const ResultRow &row, RecordMeasurement numbers);

// Whether a bus call failed since the test began or its last row (and the count starts again): a
// reading taken meanwhile may never have come.
bool ReadingLost(Station &station);
// The outcome handed to EndOfTest: passed so far, a row failed, or no verdict.
class TestOutcome
{
public:
    // Writes one result row; the heading comes before the test's first row. A failed row fails the
    // test, a row without a verdict (" ????") leaves it without one. The row goes into the run's record
    // with its numbers.
    void writeRow(Station &station, const QString &subtitle, const QString &header, ResultRow row,
                  RecordMeasurement numbers = {});
    bool anyRow() const { return m_rows > 0; }
    // A failed row decides the test; otherwise an unverified row leaves it without a verdict.
    TestResult value() const
    {
        return m_value == TestResult::Passed && m_unverified ? TestResult::NoVerdict : m_value;
    }
    void abandon() { m_value = TestResult::NoVerdict; }
    // Ends the test through the frame; a test stopped before its first row has no verdict.
    void finish(Station &station, int testNumber);

private:
    TestResult m_value = TestResult::Passed;
    int m_rows = 0;
    bool m_unverified = false;
};
