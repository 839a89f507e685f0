#include "about/ModuleVersions.h"

#include "about/UtilityVersions.h"
#include "core/MessageFlags.h"
#include "station/AppState.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"

#include <array>

namespace {

struct ModuleRow
{
    const char *label;   // as shown, leading spaces included
    // Takes the state even where a row ignores it, so that all rows share one signature and
    // captureless lambdas fit.
    QString (*version)(const AppState &);
};

QString fixed(const char *text)
{
    return QString::fromLatin1(text);
}

// Rows appear in this order. The size must match the number of rows: with too few, the remaining
// version pointers would be null and the loop would call them.
const std::array<ModuleRow, 8> kModules{{
    {"          Main Program: ", [](const AppState &app) { return app.MainVersionText; }},
    {"Baltrix: ", [](const AppState &) { return TerminalVersion(); }},
    {"                  Error Log: ", [](const AppState &) { return VerErr(); }},
    {"           TDSRoutines: ", [](const AppState &) { return fixed("2025-02-22 - v1.1"); }},
    {"           TestRoutines: ", [](const AppState &) { return fixed("2025-02-14 - v1.15"); }},
    {"                     Drivers: ", [](const AppState &) { return fixed("2025-02-14 - v1.35"); }},
    {"               VBIB32QX: ", [](const AppState &) { return fixed("2025-02-14 - v1.6"); }},
    {"                         Print: ", [](const AppState &) { return fixed("2003-01-31 - v1.1"); }},
}};

} // namespace

QString ModuleVersionsText(const AppState &app)
{
    QString text;
    for (const ModuleRow &row : kModules)
        text += QString::fromLatin1(row.label) + row.version(app) + QLatin1Char('\n');
    return text;
}

void ShowVersions(Station &station)
{
    ShowMessage(station, ModuleVersionsText(station.app),
                MessageFlags::OkOnly, QStringLiteral("Current Module versions"));
}
