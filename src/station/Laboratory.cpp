/*
 * Reads the laboratory's details from the settings, writes them back and judges an ambient
 * temperature against the range. load puts defaults in place of unusable temperatures and decision
 * rules without a message, while bad CMC entries are reported in cmcProblems. load and save walk
 * the same key table, so a text field added there is both read and written.
 */
#include "station/Laboratory.h"

#include "core/Settings.h"

#include <array>

namespace {

const QString kSection = QStringLiteral("Laboratory");

struct Key
{
    const char *key;
    QString Laboratory::*field;
};

// The settings' keys and the fields they hold.
const std::array<Key, 7> kKeys{{
    {"Name", &Laboratory::name},
    {"Address", &Laboratory::address},
    {"AccreditationBody", &Laboratory::accreditationBody},
    {"AccreditationNumber", &Laboratory::accreditationNumber},
    {"CertificatePrefix", &Laboratory::certificatePrefix},
    {"SignatoryName", &Laboratory::signatoryName},
    {"SignatoryFunction", &Laboratory::signatoryFunction},
}};

double temperatureSetting(const QString &application, const char *key, double fallback)
{
    // Empty text and a decimal comma ("20,5") leave ok false. "nan" does parse, but fails the
    // comparisons below, so it ends in the default too.
    bool ok = false;
    const double value = GetSetting(application, kSection, QLatin1String(key)).toDouble(&ok);
    // A reading outside what a room can be is no range: the default stands.
    return ok && value > -100.0 && value < 100.0 ? value : fallback;
}

} // namespace

Laboratory Laboratory::load(const QString &application)
{
    Laboratory lab;
    for (const Key &key : kKeys)
        lab.*key.field = GetSetting(application, kSection, QLatin1String(key.key)).trimmed();
    lab.temperatureLow = temperatureSetting(application, "TemperatureLow", kTemperatureLow);
    lab.temperatureHigh = temperatureSetting(application, "TemperatureHigh", kTemperatureHigh);
    // Both ends go back to the defaults, not just the one that was set: a low of 35 with no high
    // given meets the default 30 and yields 20 to 30.
    if (lab.temperatureLow > lab.temperatureHigh) {
        lab.temperatureLow = kTemperatureLow;
        lab.temperatureHigh = kTemperatureHigh;
    }
    // A missing or unknown rule name counts as simple acceptance.
    lab.decisionRule = DecisionRuleNamed(GetSetting(application, kSection, QStringLiteral("DecisionRule")).trimmed())
                           .value_or(DecisionRule::SimpleAcceptance);
    lab.cmc = LaboratoryCmc::readAll(GetSetting(application, kSection, QStringLiteral("CMC")), &lab.cmcProblems);
    for (QString &problem : lab.cmcProblems)
        problem = QStringLiteral("Laboratory setting CMC, ") + problem;
    return lab;
}

// The CMC entries are not written here: a change to cmc in memory is not kept by saving.
void Laboratory::save(const QString &application) const
{
    for (const Key &key : kKeys) {
        SaveSetting(application, kSection, QLatin1String(key.key), (this->*key.field).trimmed());
    }
    SaveSetting(application, kSection, QStringLiteral("TemperatureLow"), QString::number(temperatureLow));
    SaveSetting(application, kSection, QStringLiteral("TemperatureHigh"), QString::number(temperatureHigh));
    SaveSetting(application, kSection, QStringLiteral("DecisionRule"), DecisionRuleName(decisionRule));
}

QString Laboratory::temperatureRange() const
{
    return QStringLiteral("%1 °C to %2 °C").arg(temperatureLow, 0, 'f', 1).arg(temperatureHigh, 0, 'f', 1);
}

QString Laboratory::temperatureProblem(const std::optional<double> &celsius) const
{
    if (!celsius || temperatureValid(*celsius))
        return {};
    return QStringLiteral("The ambient temperature of %1 °C is outside the range the verification is valid in (%2).")
        .arg(*celsius, 0, 'f', 1)
        .arg(temperatureRange());
}
