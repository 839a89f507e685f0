/*
 * Collects the calibration details into the run's record and tells the operator about bad
 * temperatures and laboratory settings. The form fills a copy that reaches the record only when it
 * is accepted, and the stored temperature is checked after that. Both temperature functions share
 * TemperatureProblemSaid, so a value the operator chose to keep does not bring up a second
 * message.
 */
#include "runner/CalibrationConditions.h"

#include "core/MessageFlags.h"
#include "station/Forms.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "station/AppState.h"
#include "station/Laboratory.h"
#include "station/RunRecorder.h"

bool AskCalibrationDetails(Station &station)
{
    if (station.app.CalibrationDetailsAsked)
        return true;
    CalibrationDetails &details = station.results.record().details;
    // What was there before the form stays when it is cancelled.
    CalibrationDetails entered = details;
    if (!station.forms().CalibrationDetailsForm(station, entered))
        return false;
    // Only an accepted form gets here, so a cancel leaves the flag clear and the next sequence
    // asks again. The copy goes first because the check below reads the temperature from the
    // record.
    details = entered;
    station.app.CalibrationDetailsAsked = true;
    CheckAmbientTemperature(station);
    return true;
}

bool OfferTemperatureCorrection(Station &station, double celsius)
{
    const QString problem = station.lab.temperatureProblem(celsius);
    if (problem.isEmpty())
        return false;
    const int answer = ShowMessage(station, problem + QStringLiteral("\nDo you want to correct it ?"),
                                   MessageFlags::YesNo | MessageFlags::Exclamation, QStringLiteral("Calibration Details"));
    if (answer == MessageFlags::Yes)
        return true;
    // Remembering the kept value silences the later check: if 35 is out of range and the answer is
    // No, CheckAmbientTemperature finds 35 equal to 35 and returns. Yes remembers nothing, so the
    // same entry is questioned again.
    station.app.TemperatureProblemSaid = celsius;
    return false;
}

void CheckAmbientTemperature(Station &station)
{
    const std::optional<double> temperature = station.results.record().details.temperature;
    const QString problem = station.lab.temperatureProblem(temperature);
    if (problem.isEmpty() || station.app.TemperatureProblemSaid == temperature)
        return;
    station.app.TemperatureProblemSaid = temperature;
    ShowMessage(station, problem + QStringLiteral("\nThe run goes on; the certificate states it."),
                MessageFlags::OkOnly | MessageFlags::Exclamation, QStringLiteral("Calibration Details"));
}

void CheckLaboratoryCmc(Station &station)
{
    if (station.lab.cmcProblems.isEmpty())
        return;
    ShowMessage(station,
                station.lab.cmcProblems.join(QLatin1Char('\n'))
                    + QStringLiteral("\nNo CMC from a refused entry is used."),
                MessageFlags::OkOnly | MessageFlags::Exclamation, QStringLiteral("Laboratory"));
}
