/*
 * Checks that ConsoleText writes control characters as visible hex escapes, so that an escape
 * sequence cannot act on the terminal, while tab, line feed and non-ASCII letters stay.
 */
#include "core/ConsoleText.h"

#include <gtest/gtest.h>

TEST(ConsoleText, ControlCharactersButTabAndLineFeedAreWrittenVisibly)
{
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        {"plain 1.0E-1", "plain 1.0E-1"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"\x1b[2J\x1b]0;TITLE\x07", "\\x1b[2J\\x1b]0;TITLE\\x07"},
        {QString(QChar(0)) + "\r\x7f", "\\x00\\x0d\\x7f"},
        {"micro \u00b5s", "micro \u00b5s"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConsoleText(c.text), c.shown) << c.text.toStdString();
}
