// The console's lines wait in the stream's buffer and reach the pipe at a question, in their order.
#include "core/MessageFlags.h"
#include "program/ConsoleOperator.h"
#include "program/ConsoleView.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray readAvailable(int fd)
{
    QByteArray all;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof(chunk))) > 0;)
        all.append(chunk, n);
    return all;
}

TEST(ConsoleBuffer, DisplayLinesReachThePipeAtTheQuestionInTheirOrder)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    FILE *out = ::fdopen(fds[1], "w");
    ASSERT_NE(out, nullptr);
    // A buffer of its own: given none, the library takes the pipe's block size whatever size is asked.
    std::vector<char> buffer(1 << 16);
    ASSERT_EQ(std::setvbuf(out, buffer.data(), _IOFBF, buffer.size()), 0);
    {
        ConsoleView view(out);
        for (int i = 0; i < 1000; ++i)
            view.appendDisplayLine(QStringLiteral("line %1").arg(i));
        // A thousand lines and not one write of them yet.
        EXPECT_TRUE(readAvailable(fds[0]).isEmpty());
        ConsoleOperator op(true, stdin, out);
        op.ask(QStringLiteral("Go on?"), MessageFlags::YesNo | MessageFlags::Question, QStringLiteral("Question"));
    }
    const QByteArray shown = readAvailable(fds[0]);
    EXPECT_TRUE(shown.startsWith("line 0\nline 1\n")) << shown.left(40).toStdString();
    const qsizetype last = shown.indexOf("line 999\n");
    ASSERT_GT(last, 0);
    EXPECT_GT(shown.indexOf("Go on?"), last);
    std::fclose(out);
    ::close(fds[0]);
}

} // namespace
