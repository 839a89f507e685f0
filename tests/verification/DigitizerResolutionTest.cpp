// A reading's resolution is what the digitizer resolves at its set-up, never the digits of the reply:
// rows of one set-up whose replies differ only in trailing zeros get the same U.
#include "results/Uncertainty.h"
#include "support/RecordingDevice.h"
#include "support/SimStation.h"
#include "verification/ProcedureSteps.h"
#include "station/ScopeState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One set-up with its standard, its limits and several spellings of the same reading. The nominal,
// tolerance and step share one unit, seconds or volts depending on the case.
struct DigitizerRow
{
    const char *what;
    ReadingSetup setup;
    StandardUse standard;
    StandardAccuracy accuracy;
    float nominal;
    float tolerance;   // absolute
    double step;       // what the digitizer resolves there
    const char *basis;
    QList<QByteArray> replies;   // the same reading, written with different digits
};

// The pointer to member lets each case name the one accuracy figure its standard has, and the
// other fields keep their defaults.
StandardAccuracy accuracyOf(std::optional<double> StandardAccuracy::*field, double value)
{
    StandardAccuracy accuracy;
    accuracy.*field = value;
    return accuracy;
}

// The row graded from one reply, with its uncertainty against the standard.
RecordMeasurement assessedRow(const DigitizerRow &c, const QByteArray &reply)
{
    SimStation sim;
    // The device answers this one query with the canned reply. It has to be on the bus at address
    // 1 before openDevice(1) connects the scope to it.
    sim.bus().attach(1, std::make_shared<RecordingDevice>(QMap<QByteArray, QByteArray>{{"MEASU:MEAS1:VAL?", reply}}));
    Station &station = sim.station();
    station.scope.ScopeDevice = static_cast<int16_t>(sim.openDevice(1));
    const std::optional<ScopeReading> reading = QueryMeasured(station, QStringLiteral("MEASU:MEAS1:VAL?"), c.setup);
    EXPECT_TRUE(reading);
    const GradedRow graded = GradeRow(c.nominal, -c.tolerance, 0, ComparedValue(reading));
    RecordMeasurement row = RowNumbers({QStringLiteral("CH1")}, graded, QStringLiteral("V"));
    row.verdict = graded.verdict;
    // The resolution is taken from the reading, which got it from the set-up passed to
    // QueryMeasured. This is the link that keeps the reply's digits out of the uncertainty.
    row.reference = ReadingOf(c.standard, {DecimalOf(c.nominal)}, {ResolutionOf(reading)});
    RecordStandard standard;
    standard.role = QLatin1String(c.standard.role);
    standard.registered = true;
    standard.accuracy = c.accuracy;
    AssessRow(row, {standard}, DecisionRule::SimpleAcceptance);
    return row;
}

TEST(DigitizerResolution, RowsOfOneSetUpGetTheSameUWhateverTheirRepliesDigits)
{
    // The spellings differ in their last digit's weight: 1.0000E-8 ends at 1E-12, 1.0E-8 at 1E-9
    // and 1E-8 at 1E-8. A resolution read from the text would therefore give three different
    // uncertainties.
    const DigitizerRow cases[] = {
        {"a period at 2 ns/div: one sample interval of 40 ps", SecondsPerDivision(2e-9), kCalibrationGeneratorTiming,
         accuracyOf(&StandardAccuracy::frequencyPpm, 2.5), 1e-8f, 3.4e-10f, 40e-12,
         "one sample interval, 1/50 division at 2 ns/div", {"1.0000E-8", "1.0E-8", "1E-8\n"}},
        {"a level at 1 V/div: 1/25 division of 40 mV", VoltsPerDivision(1.0), kCalibratorDcLevel,
         accuracyOf(&StandardAccuracy::dcPercent, 0.02), 10.0f, 0.15f, 0.04, "1/25 division at 1 V/div",
         {"10.04", "10.040", "1.00400E+1"}},
    };
    for (const DigitizerRow &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so replies are compared only within one set-up. The first reply's
        // uncertainty is the yardstick, and the others must equal it exactly, since the same
        // numbers go into the calculation.
        std::optional<double> first;
        for (const QByteArray &reply : c.replies) {
            SCOPED_TRACE(reply.toStdString());
            const RecordMeasurement row = assessedRow(c, reply);
            ASSERT_TRUE(row.reference.resolution);
            EXPECT_NEAR(*row.reference.resolution, c.step, c.step * 1e-9);
            EXPECT_EQ(row.reference.resolutionBasis.toStdString(), c.basis);
            ASSERT_TRUE(row.uncertainty) << row.noUncertainty.toStdString();
            if (!first)
                first = row.uncertainty;
            EXPECT_EQ(*row.uncertainty, *first);
            // The digitizer's share is expected as the last entry of the budget. For a step of 40
            // mV it is 0.04 / 3.4641, about 11.5 mV.
            ASSERT_FALSE(row.budget.isEmpty());
            EXPECT_TRUE(row.budget.last().source.endsWith(QStringLiteral("(%1)").arg(QLatin1String(c.basis))))
                << row.budget.last().source.toStdString();
            // Half a step, rectangular: step / (2 sqrt 3).
            EXPECT_NEAR(row.budget.last().value, c.step / (2 * std::sqrt(3.0)), c.step * 1e-9);
        }
    }
}

TEST(DigitizerResolution, NoneWhereTheSetUpIsNotKnown)
{
    EXPECT_FALSE(DigitizerResolution({}));
    // A scale of zero counts as an unknown set-up and gives no resolution, rather than a perfect
    // one of zero. The known scales give 0.1 / 25 = 0.004 V and 1E-3 / 50 = 2E-5 s.
    EXPECT_FALSE(DigitizerResolution(VoltsPerDivision(0)));
    EXPECT_NEAR(DigitizerResolution(VoltsPerDivision(0.1))->step, 0.004, 1e-15);
    EXPECT_NEAR(DigitizerResolution(SecondsPerDivision(1e-3))->step, 2e-5, 1e-18);
}

} // namespace
