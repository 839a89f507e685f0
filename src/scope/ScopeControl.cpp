/*
 * Identifies the oscilloscope, sets it up, resets it and derives facts from its model code.
 * IdentifyScope stores the model, ScopeType and log folder in station.scope; ChannelCount and
 * IsASeries work from that type, so identification has to come before they are asked about the
 * connected scope.
 */
#include "scope/ScopeControl.h"

#include "bus/DeviceMessaging.h"
#include "bus/GpibConstants.h"
#include "core/MessageFlags.h"
#include "station/EndProgram.h"
#include "core/Format.h"
#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "station/ScopeState.h"

#include <array>

namespace {

struct ModelCode
{
    const char *model;
    int type;
};

// The codes carry meaning: ChannelCount reads an odd one as two channels and an even one as four,
// and IsASeries takes 5 and above. A new entry needs a code that fits both rules and is not 0,
// which stands for an unknown model.
constexpr std::array<ModelCode, 7> kModels{{
    {"410", 1}, {"420", 2}, {"460", 4}, {"410A", 5}, {"420A", 6}, {"430A", 8}, {"460A", 10},
}};

int modelType(const QString &modelText)
{
    for (const auto &entry : kModels)
        if (modelText == QLatin1String(entry.model))
            return entry.type;
    return 0;
}

// The text from "TDS" up to the comma; what was read when either is missing.
QString modelPart(const QString &reply)
{
    const qsizetype p = reply.indexOf(QLatin1String("TDS"));
    if (p < 0)
        return reply;
    const qsizetype q = reply.indexOf(QLatin1Char(','), p);
    return q < 0 ? reply.mid(p) : reply.mid(p, q - p);
}

void writeAll(Station &station, std::initializer_list<const char *> commands)
{
    for (const char *command : commands)
        DevWrite(station, station.scope.ScopeDevice, QString::fromLatin1(command));
}

} // namespace

void IdentifyScope(Station &station)
{
    ScopeState &scope = station.scope;
    const QString reply = DevQuery(station, scope.ScopeDevice, QStringLiteral("ID?"));
    scope.ScopeModel = modelPart(reply);
    // Drops "TDS" and the character after it. A reply holding "TDS 420A," gives the model "TDS
    // 420A", then "420A", type 6 and the folder "LOG420A".
    const QString modelText = scope.ScopeModel.mid(4);
    scope.ScopeType = modelType(modelText);
    if (scope.ScopeType == 0) {
        ShowMessage(station, scope.ScopeModel + QStringLiteral(" is currently NOT supported."), MessageFlags::Critical,
                    QStringLiteral("TDS"));
        EndProgram(station);
    }
    scope.LogFolder = QStringLiteral("LOG") + modelText;
}

QString ReadScopeFirmware(Station &station)
{
    const QString reply = DevQuery(station, station.scope.ScopeDevice, QStringLiteral("ID?"));
    const qsizetype fv = reply.indexOf(QLatin1String("FV"));
    // Steps over the four characters of "FV:v", so "FV:v1.2.3" yields "1.2.3".
    return fv < 0 ? QString() : reply.mid(fv + 4, 5);
}

void InitScope(Station &station)
{
    ShowInfo(station, QStringLiteral("Initializing ") + station.scope.ScopeModel);
    ShowInfo(station, QStringLiteral("+Please Wait ..."));
    // In IEEE 488.2 terms, *ESE 65 enables bits 64 and 1, the latter being operation complete, and
    // *SRE 32 lets the event summary bit request service.
    writeAll(station, {"FAC", "DESE 65", "*ESE 65", "*SRE 32"});
    DevWaitOpc(station, Gpib::T100s);
    writeAll(station, {"HEAD 0", "CH1:COUP GND", "CLEARM"});
    Pause(station, 2);
    ShowInfo(station, QString());
}

void ResetScope(Station &station)
{
    station.view().setMousePointer(MainView::Pointer::Hourglass);
    writeAll(station, {"*RST"});
    DevWaitOpc(station, Gpib::T10s);
    station.view().setMousePointer(MainView::Pointer::Default);
    // Sent after the wait, because *CLS would cancel a pending operation-complete report.
    writeAll(station, {"*CLS", "CLEARM"});
}

QString ChannelLabel(int n)
{
    QString label;
    if (n >= 1 && n <= 4)
        label = QStringLiteral("CH") + NumberText(static_cast<float>(n));
    else if (n == 5)
        label = QStringLiteral("EXT");
    else if (n == 6)
        label = QStringLiteral("EXT/10");
    // A number outside 1 to 6 leaves the label empty, so the caller gets six blanks.
    return label.leftJustified(6, QLatin1Char(' '), true);
}

int ChannelCount(int scopeType)
{
    return 4 - 2 * (scopeType % 2);
}

bool IsASeries(int scopeType)
{
    return scopeType >= 5;
}
