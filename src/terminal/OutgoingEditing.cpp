/*
 * Turns typing, key releases, choices and focus changes in the outgoing box into changes of the
 * shared control state. A key release works on the stored text, so the edit has to be reported
 * through OutgoingTextEdited before OutgoingKeyUp can complete it.
 */
#include "terminal/OutgoingEditing.h"

#include "terminal/OutgoingText.h"
#include "terminal/SendMessage.h"
#include "terminal/Terminal.h"

namespace {

// Key codes of the keys that never start a completion: editing, navigation, modifiers and function keys.
bool isEditingKey(int code)
{
    return code == 8 || code == 9 || code == 12 || code == 13 || (code >= 16 && code <= 20) || (code >= 32 && code <= 39)
           || (code >= 41 && code <= 47) || (code >= 112 && code <= 127) || code == 144;
}

} // namespace

QChar OutgoingKeyPress(Terminal &t, QChar typed)
{
    if (typed == QLatin1Char('\r')) {
        // Enter yields a null character even while sending is disabled, so it never lands in the
        // text.
        if (t.controls().sendEnabled)
            SendMessage(t);
        return {};
    }
    return t.controls()[TerminalOption::Caps] ? typed.toUpper() : typed;
}

void OutgoingTextEdited(Terminal &t, const QString &text)
{
    setOutgoingText(t, text);
}

void OutgoingKeyUp(Terminal &t, int keyCode)
{
    constexpr int kDown = 40;
    TerminalControls &c = t.controls();
    if (keyCode == kDown && c.outgoingText == kHelpEntry) {
        if (c.list.size() == 1)
            setOutgoingText(t, QString());
        else
            selectEntry(t, 1);
        return;
    }
    if (isEditingKey(keyCode) || !c[TerminalOption::FindMatching])
        return;
    const QString typed = c.outgoingText;
    for (int i = 0; i < c.list.size(); ++i) {
        // The first match in list order wins. With "ID" typed and "id?" listed, the entry is
        // selected and one character from position 2 is highlighted, so further typing can replace
        // it.
        if (c.list[i].toUpper().startsWith(typed.toUpper())) {
            selectEntry(t, i);
            c.selectionStart = int(typed.size());
            c.selectionLength = int(c.list[i].size() - typed.size());
            t.refresh();
            return;
        }
    }
}

void OutgoingChosen(Terminal &t, int index)
{
    selectEntry(t, index);
    t.focusOutgoing();
}

void OutgoingFocusLost(Terminal &t)
{
    const QString trimmed = TrimBlanks(t.controls().outgoingText);
    // Setting the text drops the list selection, so an already trimmed text is left alone.
    if (trimmed != t.controls().outgoingText)
        setOutgoingText(t, trimmed);
}
