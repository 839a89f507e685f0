/*
 * Turns an oscilloscope reply into a number kept together with its scale and the step the
 * digitizer resolves there. QueryMeasured builds the reading, and the helpers after it accept an
 * absent one, so its result can be passed straight on. MeasuredValue drops the instrument's
 * no-measurement number while ComparedValue keeps it, so the choice between them decides whether a
 * failed measurement reaches a comparison.
 */
#include "verification/ScopeReading.h"

#include "bus/DeviceMessaging.h"
#include "core/Format.h"
#include "station/Station.h"
#include "station/ScopeState.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// Replies at or above this are the instrument's "no measurement" (9.9E37).
constexpr double kNoMeasurement = 1e37;
// The digitizer's levels in one vertical division (256 over 10.24 divisions) and its samples in one
// horizontal division.
constexpr double kLevelsPerDivision = 25;
constexpr double kSamplesPerDivision = 50;

// The number at the start of a reply, in double precision; a number beyond it is infinite, one too
// small to tell from zero is zero. None when the reply starts with no number.
std::optional<double> leadingNumber(const QString &reply)
{
    // Text after the number is ignored, and an exponent counts only when complete: "1.5E" reads as
    // 1.5.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"));
    const QRegularExpressionMatch m = number.match(reply);
    if (!m.hasMatch())
        return std::nullopt;
    QByteArray text = m.captured(0).trimmed().toLatin1();
    // std::from_chars accepts a leading minus but not a plus, so "+0.3" would fail without this.
    if (text.startsWith('+'))
        text.remove(0, 1);
    double value = 0.0;
    const std::errc error = std::from_chars(text.constData(), text.constData() + text.size(), value).ec;
    // On a range error from_chars leaves value untouched, so the text decides: "1E-400" gives 0,
    // "-1E400" gives minus infinity.
    if (error == std::errc::result_out_of_range) {
        if (text.toUpper().contains("E-"))
            return 0.0;
        return text.startsWith('-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

Resolution SearchStep(double step)
{
    // The sign is dropped, so a search stepping downwards resolves the same as one stepping up.
    return {std::fabs(step), QStringLiteral("the cursor search's step")};
}

std::optional<Resolution> DigitizerResolution(const ReadingSetup &setup)
{
    // The negated comparison also rejects NaN, and the default set-up's scale of 0 ends here.
    if (!(setup.perDivision > 0) || !std::isfinite(setup.perDivision))
        return std::nullopt;
    const auto scale = static_cast<float>(setup.perDivision);
    // At 0.05 V/div the step is 0.05 / 25 = 2 mV.
    if (setup.axis == ReadingSetup::Axis::Voltage)
        return Resolution{setup.perDivision / kLevelsPerDivision,
                          QStringLiteral("1/25 division at %1/div").arg(FormatEng(scale, QStringLiteral("V"), 0).trimmed())};
    if (setup.axis == ReadingSetup::Axis::Time)
        return Resolution{setup.perDivision / kSamplesPerDivision,
                          QStringLiteral("one sample interval, 1/50 division at %1/div")
                              .arg(FormatEng(scale, QStringLiteral("s"), 0).trimmed())};
    return std::nullopt;
}

bool ScopeReading::measured() const
{
    // An overflowed reply is infinite and counts as not measured, as does -9.9E37.
    return std::isfinite(value) && std::abs(value) < kNoMeasurement;
}

std::optional<ScopeReading> QueryMeasured(Station &station, const QString &query, const ReadingSetup &setup)
{
    const QString reply = DevQuery(station, station.scope.ScopeDevice, query);
    const std::optional<double> value = leadingNumber(reply);
    if (!value)
        return std::nullopt;
    // The resolution depends on the set-up alone, so even a 9.9E37 reading carries one.
    return ScopeReading{*value, DigitizerResolution(setup), setup};
}

std::optional<Resolution> ResolutionOf(const std::optional<ScopeReading> &reading)
{
    return reading ? reading->resolution : std::nullopt;
}

std::optional<double> MeasuredValue(const std::optional<ScopeReading> &reading)
{
    if (!reading || !reading->measured())
        return std::nullopt;
    return reading->value;
}

float ComparedValue(const std::optional<ScopeReading> &reading)
{
    if (!reading)
        return 0.0f;
    const double largest = std::numeric_limits<float>::max();
    // Clamping comes first because converting a double outside float's range is undefined; 9.9E37
    // still fits and passes through.
    return static_cast<float>(std::clamp(reading->value, -largest, largest));
}
