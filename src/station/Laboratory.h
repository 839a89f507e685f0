#pragma once

#include "station/LaboratoryCmc.h"
#include "station/RunRecord.h"

#include <QList>
#include <QStringList>

#include <QString>

#include <optional>

// The calibration laboratory that issues the certificates, from the settings' section "Laboratory". An
// empty field is one the lab does not state; the certificate leaves it out.
struct Laboratory
{
    QString name;
    QString address;             // its lines separated by "\n"
    QString accreditationBody;
    QString accreditationNumber;
    QString certificatePrefix;   // the certificate number's first part, before the year
    QString signatoryName;
    QString signatoryFunction;
    // The ambient temperature the verification is valid in, degrees Celsius (the maker's stated
    // conditions for a performance verification).
    double temperatureLow = kTemperatureLow;
    double temperatureHigh = kTemperatureHigh;
    // How a reading is held against its limits for the certificate's statement of conformity (key
    // "DecisionRule": "simple acceptance", the default, "guarded acceptance" or "guarded acceptance at 2 % risk").
    DecisionRule decisionRule = DecisionRule::SimpleAcceptance;
    // The lab's calibration and measurement capability (key "CMC", see LaboratoryCmc): U is never stated
    // below it. Empty where none is set; a bad entry is left out and named in cmcProblems.
    QList<LaboratoryCmc> cmc;
    QStringList cmcProblems;

    static constexpr double kTemperatureLow = 20.0;
    static constexpr double kTemperatureHigh = 30.0;

    static Laboratory load(const QString &application);
    void save(const QString &application) const;
    // Whether a reading lies in the range (inclusive).
    bool temperatureValid(double celsius) const { return celsius >= temperatureLow && celsius <= temperatureHigh; }
    QString temperatureRange() const;
    // What is wrong with an ambient temperature for the range; "" when it lies in it or was not given.
    QString temperatureProblem(const std::optional<double> &celsius) const;
};
