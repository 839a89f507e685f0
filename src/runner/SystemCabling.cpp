/*
 * Builds the cabling instruction for an automatic bench and shows it to the technician; only the
 * channel line depends on the oscilloscope type.
 */
#include "runner/SystemCabling.h"

#include "core/MessageFlags.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "scope/ScopeControl.h"
#include "station/ScopeState.h"

QString CablingInstruction(int scopeType)
{
    // ChannelCount decides the wording: type 1 gives 2 and so the two-cable text, type 6 gives 4
    // and so the four-cable text.
    const QString channels = ChannelCount(scopeType) == 2
                                 ? QStringLiteral("Connect the System Channel cables (1 & 2) to CH 1 and CH 2.")
                                 : QStringLiteral("Connect the System Channel cables (1 thru 4) to CH 1 thru CH 4.");
    return channels + QStringLiteral(" - Don't use any terminators.\n\n")
           + QStringLiteral("Connect the System AUX TRIG cable (#2) to the rear panel AUX TRIG via a 50 ohm terminator.\n\n")
           + QStringLiteral("Connect the System Probe Cal cable via clips to the front panel PROBE COMP and GROUND");
}

void ShowSystemCabling(Station &station)
{
    ShowMessage(station, CablingInstruction(station.scope.ScopeType),
                MessageFlags::Information, QStringLiteral("Setup"));
}
