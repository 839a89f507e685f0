/*
 * Copies text one UTF-16 unit at a time, spelling out the control characters in hex.
 */
#include "core/ConsoleText.h"

namespace {

constexpr char16_t kDelete = 0x7F;

bool isHidden(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == kDelete;
}

} // namespace

QString ConsoleText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // ESC (0x1B) becomes the four characters \x1b, and CR becomes \x0d.
        if (isHidden(c.unicode()))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}
