/*
 * Sets and resets the calibrator, either by a command on the bus or, when the roster has no device
 * for it, by a message telling the operator what to set. The unit text is parsed and checked
 * against value and frequency before either path is taken, and a setting that fails the check ends
 * the program. After a bus write the device is returned to local control.
 */
#include "equipment/Calibrator.h"

#include "bus/DeviceMessaging.h"
#include "equipment/LocalControl.h"
#include "station/EndProgram.h"
#include "core/Format.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Station.h"
#include "station/Roster.h"
#include "station/TestState.h"

namespace {

struct CalibratorUnit
{
    bool clearFirst = false;
    bool okOnly = false;
    QChar sensing;  // '2' or '4'; null when the sensing setting is not sent
    QChar function; // 'V', 'A' or 'R' for a valid unit
};

// Takes the text apart from the front: "*4V" sets clearFirst, then gives sensing '4' and function
// 'V'. Nothing is refused here; SetCalibrator checks the function letter.
CalibratorUnit parseUnit(const QString &unitText)
{
    CalibratorUnit unit;
    QString text = unitText.trimmed();
    if (text.startsWith(QLatin1Char('*'))) {
        unit.clearFirst = true;
        text.remove(0, 1);
    }
    // The case-sensitive match lets only lower-case text through. Empty text matches too, but its
    // function stays null and SetCalibrator refuses it.
    if (QStringLiteral("var").contains(text)) {
        unit.okOnly = true;
        text = text.toUpper();
    }
    // The leading blank ties the match to the start of an entry: "2V" is found, while a lone "V"
    // is not and leaves sensing null.
    if (QStringLiteral(" 2V 2R 4V 4R").contains(QLatin1Char(' ') + text.toUpper()))
        unit.sensing = text.isEmpty() ? QChar() : text.front();
    if (!text.isEmpty())
        unit.function = text.back();
    return unit;
}

// EndProgram must not return: SetCalibrator relies on this and has no return of its own after a
// refusal.
[[noreturn]] void refuse(Station &station, const QString &what, const QString &title)
{
    ShowMessage(station, what + QStringLiteral("\n\nCorrect problem and restart."), MessageFlags::Critical, title);
    EndProgram(station);
}

bool parametersFit(QChar function, float value, float frequency)
{
    if (function == QLatin1Char('R'))
        return value >= 0 && frequency <= 0;
    // A negative value is a DC polarity, so -5 with frequency 0 passes and -5 with 1000 does not.
    return !(value < 0 && frequency > 0);
}

QString fluke5100Command(const CalibratorUnit &unit, float value, float frequency)
{
    QString function = unit.function == QLatin1Char('R') ? QStringLiteral("Z") : QString(unit.function);
    if (!unit.sensing.isNull()) {
        const bool fourWire = unit.sensing == QLatin1Char('4');
        function += fourWire ? QStringLiteral("X1") : QStringLiteral("X0");
        if (unit.function == QLatin1Char('V'))
            function += fourWire ? QStringLiteral("R1") : QStringLiteral("R0");
    }
    // The parts are joined in a fixed order. For "*4V", 10 and frequency 0, a number text of 10
    // becomes 10VX1R1, then +10VX1R1, then CC+10VX1R1,N. The plus sign is added only at frequency
    // 0, and before CC, so that it stays next to the number.
    QString command = NumberText(value).remove(QLatin1Char(' ')) + function;
    if (frequency != 0)
        command += NumberText(frequency).remove(QLatin1Char(' ')) + QLatin1Char('H');
    else if (value >= 0)
        command.prepend(QLatin1Char('+'));
    if (unit.clearFirst)
        command.prepend(QStringLiteral("CC"));
    return command + QStringLiteral(",N");
}

QString operatorInstruction(const CalibratorUnit &unit, float value, float frequency)
{
    const bool resistance = unit.function == QLatin1Char('R');
    const QString unitName = resistance ? QStringLiteral("Ohm") : QString(unit.function);
    QString text = FormatEng(value, unitName, 0).trimmed();
    if (resistance)
        return text;
    if (frequency == 0)
        return text + QStringLiteral(", DC");
    QString hz = FormatEng(frequency, QStringLiteral("Hz"), 0);
    if (!hz.contains(QLatin1Char('.')))
        hz = FormatEng(frequency, QStringLiteral("Hz"), 1.1f);
    while (hz.startsWith(QLatin1Char(' ')))
        hz.remove(0, 1);
    return text + QStringLiteral(", ") + hz;
}

} // namespace

void SetCalibrator(Station &station, float value, const QString &unitText, float frequency)
{
    const CalibratorUnit unit = parseUnit(unitText);
    const QString letter = unit.function.isNull() ? QString() : QString(unit.function);
    if (letter != QLatin1String("V") && letter != QLatin1String("A") && letter != QLatin1String("R"))
        refuse(station, QStringLiteral("Function: ") + letter, QStringLiteral("SetCalibrator Unknown Function"));
    if (!parametersFit(unit.function, value, frequency))
        refuse(station, NumberText(value) + QStringLiteral(", ") + letter + QLatin1Char(',') + NumberText(frequency),
               QStringLiteral("SetCalibrator Parameter mismatch"));

    const Roster &roster = station.roster;
    if (roster.CalibratorDevice != 0) {
        DevWrite(station, roster.CalibratorDevice, fluke5100Command(unit, value, frequency));
        Pause(station, 1);
        ReturnToLocal(station, roster.CalibratorDevice);
        return;
    }

    const int flags = MessageFlags::Exclamation | (unit.okOnly ? MessageFlags::OkOnly : MessageFlags::OkCancel);
    // Cancel only sets TestAborted and the function returns as usual, so the caller has to look at
    // that flag.
    if (ShowMessage(station, operatorInstruction(unit, value, frequency), flags,
                    QStringLiteral("Set the ") + roster.CalibratorName) == MessageFlags::Cancel)
        station.tests.TestAborted = true;
}

void ResetCalibrator(Station &station)
{
    const int device = station.roster.CalibratorDevice;
    if (device == 0) {
        // The lower-case "v" makes the prompt OK-only, so the operator cannot abort the test from
        // a reset.
        SetCalibrator(station, 0, QStringLiteral("v"), 0);
        return;
    }
    DevWrite(station, device, QStringLiteral("CC"));
    ReturnToLocal(station, device);
    // The pause comes after the return to local and only in AutoMode, while SetCalibrator pauses
    // before it in either mode.
    if (station.tests.AutoMode)
        Pause(station, 1);
}

void ResetCalGenerator(Station &station)
{
    const int device = station.roster.CalGenDevice;
    // Without a device nothing happens; unlike the calibrator, the operator is not asked.
    if (device == 0)
        return;
    DevWrite(station, device, QStringLiteral("INIT"));
    ReturnToLocal(station, device);
}
