/*
 * Changes the outgoing box from program code, either to free text with no entry selected or to a
 * list entry with its index. Both ways reset the caret marks, recompute the two buttons that need
 * a text, and refresh the view last.
 */
#include "terminal/OutgoingText.h"

#include "terminal/Terminal.h"

namespace {

// The enabling that follows every change of the outgoing text.
void textChanged(TerminalControls &c)
{
    c.sendEnabled = !c.outgoingText.isEmpty();
    c.deleteEnabled = !c.outgoingText.isEmpty();
}

} // namespace

QString TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

void setOutgoingText(Terminal &t, const QString &text)
{
    TerminalControls &c = t.controls();
    c.outgoingText = text;
    c.listIndex = -1;
    c.selectionStart = -1;
    c.selectionLength = 0;
    textChanged(c);
    t.refresh();
}

void selectEntry(Terminal &t, int index)
{
    TerminalControls &c = t.controls();
    // An index outside the list, such as 0 on an empty list, clears the box.
    if (index < 0 || index >= c.list.size()) {
        setOutgoingText(t, QString());
        return;
    }
    c.listIndex = index;
    c.outgoingText = c.list[index];
    c.selectionStart = -1;
    c.selectionLength = 0;
    textChanged(c);
    t.refresh();
}
