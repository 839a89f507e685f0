#include "TerminalBench.h"

#include "terminal/MessageLists.h"
#include "terminal/SendMessage.h"

void TerminalBench::send(const QString &text)
{
    OutgoingTextEdited(*terminal, text);
    SendMessage(*terminal);
}
