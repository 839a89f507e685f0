#pragma once

#include "station/RunRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One entry of the laboratory's calibration and measurement capability (CMC): the smallest expanded
// uncertainty its accreditation allows for a function over a span of the nominal value, in the form of
// the standards' accuracies. The setting "CMC" holds the entries separated by ";", each
// "function, low, high, accuracy": "DC voltage, 0.001, 10, 0.005, 0.00002" (percent of the value plus a
// floor in volts), "frequency, 0, 1, 0.5" (ppm), "amplitude, ..." or "flatness, ..." (percent).
struct LaboratoryCmc
{
    StandardFunction function = StandardFunction::None;
    double low = 0;    // the span of the nominal's magnitude, in the row's unit, inclusive
    double high = 0;
    StandardAccuracy accuracy;

    // The entry read from its text; none, with why in *problem, for a bad one.
    static std::optional<LaboratoryCmc> read(const QString &entry, QString *problem);
    // Every good entry of the setting; each bad one named in *problems ("entry "...": why").
    static QList<LaboratoryCmc> readAll(const QString &setting, QStringList *problems);
    // The largest CMC that applies to the function at the nominal; none where no entry does.
    static std::optional<double> applying(const QList<LaboratoryCmc> &cmc, StandardFunction function, double nominal);
    // "DC voltage 0.001 to 10" for the budget's line.
    QString spanText() const;
};
