/*
 * Identifies the optional instruments on the bus and records handle, model and display name in the
 * station's Roster. Each search passes an identity query and a pattern to FindDevice and stores
 * the handle it returns; 0 leaves the instrument absent, and later code skips it. For signal
 * generators the reply is then read again to work out the model number, which decides the command
 * language used afterwards. The router search also needs its route table, so two scanners without
 * a readable table count as absent.
 */
#include "equipment/EquipmentDiscovery.h"

#include "bus/BusStartup.h"
#include "bus/DeviceMessaging.h"
#include "equipment/SignalRouter.h"
#include "station/Station.h"
#include "station/Roster.h"

#include <cmath>

namespace {

// The numeric value at the start of a reply ("6060B" gives 6060); 0 when it starts with no number.
double leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    // One sign and one decimal point are accepted, so the scan stops at a second point or at the
    // first letter.
    if (end < t.size() && (t[end] == QLatin1Char('+') || t[end] == QLatin1Char('-')))
        ++end;
    bool point = false;
    while (end < t.size() && (t[end].isDigit() || (t[end] == QLatin1Char('.') && !point))) {
        point = point || t[end] == QLatin1Char('.');
        ++end;
    }
    bool ok = false;
    const double value = t.left(end).toDouble(&ok);
    // An empty text or a bare sign fails the conversion and gives 0, which no generator family
    // claims as a model.
    return ok ? value : 0.0;
}

int roundedModel(double value)
{
    // A model number; anything beyond a 16-bit range is no model we drive.
    if (!std::isfinite(value) || std::fabs(value) > 32767.0)
        return 0;
    // The range check above comes first so that the conversion to int cannot overflow.
    return static_cast<int>(std::lround(value));
}

bool findSme(Station &station)
{
    Roster &roster = station.roster;
    roster.SGDevice = static_cast<int16_t>(FindDevice(station, QStringLiteral("*IDN?"), QStringLiteral("!SME")));
    if (roster.SGDevice == 0)
        return false;
    const QString reply = DevQuery(station, roster.SGDevice, QStringLiteral("*IDN?"));
    const qsizetype at = reply.indexOf(QLatin1String("SME"));
    const QString suffix = at < 0 ? QString() : reply.mid(at + 3, 2);
    // The two characters after "SME" give the model in thousands: "SME03" gives "03", then 3, then
    // 3000. Without "SME" in the reply the suffix is empty and the model is 0.
    roster.SGModel = roundedModel(leadingNumber(suffix) * 1000.0);
    roster.SGName = QStringLiteral("R&S SME") + suffix;
    return true;
}

bool findFluke(Station &station)
{
    Roster &roster = station.roster;
    roster.SGDevice = static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("!606")));
    if (roster.SGDevice == 0)
        return false;
    const QString reply = DevQuery(station, roster.SGDevice, QStringLiteral("ID??"));
    roster.SGModel = roundedModel(leadingNumber(reply));
    // The name keeps the whole reply, including a letter such as the B that the model number
    // drops.
    roster.SGName = QStringLiteral("Fluke ") + reply;
    return true;
}

bool findSg5030(Station &station)
{
    Roster &roster = station.roster;
    roster.SGDevice = static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("!SG5030")));
    if (roster.SGDevice == 0)
        return false;
    roster.SGName = QStringLiteral("SG 5030");
    roster.SGModel = 5030;
    return true;
}

} // namespace

void FindAttenuator(Station &station)
{
    station.roster.AttDevice =
        static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("!AT5010")));
}

void FindCalGenerator(Station &station)
{
    station.roster.CalGenDevice =
        static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("!?CG50")));
}

void FindCalibrator(Station &station)
{
    Roster &roster = station.roster;
    roster.CalibratorDevice = static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("!0.!")));
    if (roster.CalibratorDevice != 0) {
        roster.CalibratorModel = 5100;
        roster.CalibratorName = QStringLiteral("Fluke 5100A/B");
    } else {
        roster.CalibratorModel = 0;
        roster.CalibratorName = QStringLiteral("Calibrator");
    }
}

void FindSignalGenerator(Station &station)
{
    // The searches run in this order and the first hit ends them. After three misses SGDevice is
    // already 0, so just the model and the name need their defaults.
    if (findSme(station) || findFluke(station) || findSg5030(station))
        return;
    station.roster.SGModel = 0;
    station.roster.SGName = QStringLiteral("Signal Generator");
}

void FindRouter(Station &station)
{
    Roster &roster = station.roster;
    roster.RouterDevice1 = static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("!SI5020")));
    // The same search again finds a second unit, because the listener claimed by the first is not
    // offered again.
    roster.RouterDevice2 = static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("!SI5020")));
    if (roster.RouterDevice2 == 0) {
        // One SI 5020 alone cannot route: the slot goes to an SI 5010 or stays empty.
        roster.RouterDevice1 =
            static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("!SI5010")));
        return;
    }
    // Clearing both handles makes SetRoute return at once and ResetRouter skip both scanners.
    if (!ReadRouterConfig(station)) {
        roster.RouterDevice1 = 0;
        roster.RouterDevice2 = 0;
    }
}
