/*
 * Feeds ConsoleInput from a temporary file and collects its messages in a second one. A line
 * beyond the limit must be skipped whole, with one message, and reading must go on at the line
 * after it.
 */
#include "program/ConsoleInput.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A stream over the given bytes, as standard input would hand them over.
struct Stream
{
    explicit Stream(const QByteArray &bytes)
        : file(std::tmpfile())
    {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file);
        std::rewind(file);
    }
    ~Stream() { std::fclose(file); }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    // Rewinds the same file position that readers use, so it is called once the writing is over.
    QByteArray text() const
    {
        std::rewind(file);
        QByteArray all;
        // The character stays an int so that a 0xFF byte is not taken for EOF.
        for (int c = std::getc(file); c != EOF; c = std::getc(file))
            all.append(static_cast<char>(c));
        return all;
    }

    FILE *file;
};

} // namespace

TEST(ConsoleInput, ALineOverTheLimitIsRefusedWholeWithAMessage)
{
    const QByteArray longest(ConsoleInput::kLongestLine, 'a');
    // A query whose "?" lies beyond the limit: cut, it would become a command.
    const QByteArray over = "CH1:SCA 1" + QByteArray(ConsoleInput::kLongestLine, ' ') + "?";
    // The longest line sits exactly at the limit before its "\r\n", and the last line has no line
    // end; both must still arrive.
    Stream in("first\n" + over + "\n" + longest + "\r\nlast");
    Stream messages({});
    ConsoleInput input(in.file, messages.file);
    EXPECT_EQ(input.readLine(), QStringLiteral("first"));
    EXPECT_EQ(input.readLine(), QString::fromLatin1(longest));
    EXPECT_EQ(input.readLine(), QStringLiteral("last"));
    EXPECT_EQ(input.readLine(), std::nullopt);
    EXPECT_EQ(messages.text(), "osvanti-pv: an input line longer than 65536 bytes was refused; nothing of it was used.\n");
}
