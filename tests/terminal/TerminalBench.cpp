/*
 * Feeds the text through the edit handler, then sends; open() must come first.
 */
#include "TerminalBench.h"

#include "terminal/MessageLists.h"
#include "terminal/OutgoingEditing.h"
#include "terminal/SendMessage.h"

void TerminalBench::send(const QString &text)
{
    OutgoingTextEdited(*terminal, text);
    SendMessage(*terminal);
}
