/*
 * Passes messages and notes unchanged to the station's Operator, so callers need not know who
 * answers.
 */
#include "station/MessageBoxApi.h"

#include "station/Operator.h"
#include "station/Station.h"

int ShowMessage(Station &station, const QString &text, int flags, const QString &title)
{
    return station.op().ask(text, flags, title);
}

void ShowInfo(Station &station, const QString &text)
{
    station.op().info(text);
}
