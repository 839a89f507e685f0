#pragma once

#include "core/Format.h"
#include "core/GradedRow.h"
#include "verification/ResultRow.h"
#include "verification/ScopeReading.h"
#include "station/RunRecord.h"
#include "station/TestResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

// An operator who keeps confirming a missing signal without fixing it is asked this many times; then
// the test ends without a verdict instead of asking for ever.
constexpr int kMaxLowSignalPrompts = 10;

// The numbers of a graded row for the run's record: its labels as the row shows them (channel,
// setting...), the limits it was graded against and the reading it graded (none when the row has none),
// its unit and the significant digits the row shows its numbers with.
RecordMeasurement RowNumbers(const QStringList &labels, const GradedRow &graded, const QString &unit,
                             int digits = RecordMeasurement::kDefaultDigits);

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
