#include "runner/CalibrationConditions.h"

#include "core/MessageFlags.h"
#include "station/Forms.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "station/AppState.h"
#include "station/Laboratory.h"
#include "station/RunRecorder.h"

void AskCalibrationDetails(Station &station)
{
    if (station.app.CalibrationDetailsAsked)
        return;
    station.app.CalibrationDetailsAsked = true;
    CalibrationDetails &details = station.results.record().details;
    station.forms().CalibrationDetailsForm(station, details);
    CheckAmbientTemperature(station);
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
