// The whole command line, as the program's main takes it: the input's NUL-separated arguments after
// the program's name. A misuse is refused with a sentence; what parses gives the same options again.
#include "FuzzSupport.h"

#include "app/CommandLine.h"

namespace {

constexpr int kMostArguments = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList arguments{QStringLiteral("osvanti-pv")};
    for (const QByteArray &argument : Fuzz::bytes(data, size).split('\0').mid(0, kMostArguments))
        arguments.append(QString::fromLocal8Bit(argument));
    const CommandLine options = CommandLine::parse(arguments, QStringLiteral("sim"));
    const CommandLine again = CommandLine::parse(arguments, QStringLiteral("sim"));
    if (options.error != again.error || options.benchArgument != again.benchArgument || options.run != again.run)
        Fuzz::fail("the same command line parsed two ways");
    return 0;
}
