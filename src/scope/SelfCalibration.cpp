/*
 * Runs the oscilloscope's own calibration through *CAL? and reports the outcome to the record, the
 * counters and the operator. The duration text decides whether the operator is asked first;
 * runCalibration then sends the query and waits in the read under a long timeout. One integer
 * carries the outcome: -1 is not performed, 0 is success and other values are failures, with 1
 * also ending a full sequence.
 */
#include "scope/SelfCalibration.h"

#include "bus/DeviceMessaging.h"
#include "bus/GpibConstants.h"
#include "station/GpibDriver.h"
#include "equipment/SignalRouter.h"
#include "core/Clock.h"
#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Station.h"
#include "station/RunRecorder.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kNotPerformed = -1;
// No digits came back (the read failed and the operator went on): reported as a failure, since no
// result is not a success, but it does not stop a full sequence as the scope's own failure does.
constexpr int kNoReply = 2;
constexpr int kCalTimeoutCode = 17;   // 1000 s: the calibration takes minutes
// Sizes the buffer and caps the byte count, which keeps calibrationResult inside the array.
constexpr int kReplyBytes = 2;
const QString kTitle = QStringLiteral("SPC");
const QString kRemoveSignals = QStringLiteral("Remove all input signals.");

// Returns false when the operator declined or cancelled.
bool askToCalibrate(Station &station, const QString &duration, bool showDuration)
{
    QString question = QStringLiteral("Do you wish to perform a Self Cal ?");
    if (showDuration)
        question += QStringLiteral("\nThis will take approximately ") + duration + QStringLiteral(" minutes.");
    if (ShowMessage(station, question, MessageFlags::YesNo | MessageFlags::Question, kTitle) == MessageFlags::No)
        return false;
    // In automatic mode the router is reset instead of asking a person to remove the signals, so
    // no second question follows.
    if (station.tests.AutoMode) {
        ResetRouter(station);
        return true;
    }
    return ShowMessage(station, kRemoveSignals, MessageFlags::OkCancel, kTitle) != MessageFlags::Cancel;
}

int currentTimeout(GpibDriver &driver, int device)
{
    int code = 0;
    driver.ibask(device, Gpib::IbaTMO, &code);
    return code;
}

// The reply's numeric value rounded to an integer.
int calibrationResult(const char *reply, long count)
{
    // A failed read arrives with a count of 0, giving an empty text that is no number and so
    // kNoReply, not a false success. A "0" followed by a line feed is trimmed and gives 0.
    const QString text = QString::fromLatin1(reply, static_cast<qsizetype>(count)).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return kNoReply;
    return static_cast<int>(std::lround(value));
}

int runCalibration(Station &station)
{
    const int scope = station.scope.ScopeDevice;
    GpibDriver &driver = station.driver();
    // Saved because the long timeout is meant for this read alone; it is put back once the reply
    // is in, so later calls to the scope wait no longer than before.
    const int savedTimeout = currentTimeout(driver, scope);
    driver.ibtmo(scope, kCalTimeoutCode);
    DevWrite(station, scope, QStringLiteral("*CAL?"));
    std::array<char, kReplyBytes> reply{};
    const int status = driver.ibrd(scope, reply.data(), kReplyBytes);
    // Taken before GpibCheck, as a later driver call can replace the thread's count. An error
    // makes it 0, whatever had arrived.
    const long count = (status & Gpib::ERR) ? 0 : std::min<long>(driver.ThreadIbcntl(), kReplyBytes);
    GpibCheck(station);
    const int result = calibrationResult(reply.data(), count);
    driver.ibtmo(scope, savedTimeout);
    station.view().setMousePointer(MainView::Pointer::Default);
    return result;
}

QString resultText(int result)
{
    if (result == kNotPerformed)
        return QStringLiteral("Self Calibration NOT performed.");
    if (result == 0)
        return QStringLiteral("Self Calibration has been succesfully performed.");
    return QStringLiteral("Self Calibration Failed - Restart to try again.");
}

} // namespace

void SelfCal(Station &station, const QString &duration)
{
    // "2" asks and names 2 minutes; "0" asks without naming a time; "-5" skips the question and
    // announces 5 minutes; an empty text skips the question and names no time. Text that is no
    // number converts to 0 and acts like "0".
    const double value = duration.trimmed().toDouble();
    const bool ask = value > 0 || (value == 0 && !duration.isEmpty());
    const bool showDuration = value != 0;
    const QString shownDuration = value < 0 ? duration.mid(1) : duration;

    int result = kNotPerformed;
    double started = station.clock().now();
    bool calibrate = true;
    if (ask) {
        calibrate = askToCalibrate(station, shownDuration, value > 0);
        if (!calibrate)
            station.tests.TestAborted = true;
    } else {
        ShowMessage(station, kRemoveSignals, MessageFlags::OkOnly, kTitle);
    }

    if (calibrate) {
        ShowInfo(station, QStringLiteral("Please Wait ..."));
        ShowInfo(station, QStringLiteral("+Self Cal in progress")
                              + (showDuration ? QStringLiteral(" - Will take approximately ") + shownDuration
                                                    + QStringLiteral(" minutes.")
                                              : QStringLiteral(".")));
        station.view().setMousePointer(MainView::Pointer::Hourglass);
        // Started again here so that the time spent answering the question is not counted as
        // calibration time.
        started = station.clock().now();
        result = runCalibration(station);
    }

    QString text = resultText(result);
    // Recorded before the sequence note is added to the text, and also when the operator declined.
    station.results.selfCalibration(text, station.clock().now() - started, result == 0);
    ShowInfo(station, QString());
    TestState &tests = station.tests;
    if (result != 0)
        ++tests.SelfCalsNotPassed;
    if (tests.SequenceActive) {
        // Only 1 ends the sequence; a decline or a missing reply lets it go on. In automatic mode
        // those, like a success, return without a message so that the run is not held up.
        if (result == 1) {
            text += QStringLiteral("\nFull Sequence disabled.");
            tests.SequenceActive = false;
        } else if (tests.AutoMode) {
            return;
        }
    }
    ShowMessage(station, text, MessageFlags::Information, kTitle);
}

void SelfCal(Station &station)
{
    // Cleared here because the overload sets the flag on a decline but does not clear it.
    station.tests.TestAborted = false;
    SelfCal(station, QStringLiteral("2"));
}
