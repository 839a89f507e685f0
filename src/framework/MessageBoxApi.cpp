/*
 * Forwards questions and notes unchanged to the station's operator, and returns the button code it
 * gives.
 */
#include "framework/MessageBoxApi.h"

#include "framework/Operator.h"
#include "framework/Station.h"

int ShowMessage(Station &station, const QString &text, int flags, const QString &title)
{
    return station.op().ask(text, flags, title);
}

void ShowInfo(Station &station, const QString &text)
{
    station.op().info(text);
}
