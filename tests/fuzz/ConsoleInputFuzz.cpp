// The console front end's standard input: the operator's answers to message boxes of every kind, a
// line for the terminal's line mode, and the fields of the log-file dialog, in the order a run asks.
// Each answer must be one of its box's buttons.
#include "FuzzSupport.h"

#include "core/MessageFlags.h"
#include "program/ConsoleForms.h"
#include "program/ConsoleOperator.h"
#include "support/SimStation.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser
{
    void operator()(FILE *file) const
    {
        if (file)
            std::fclose(file);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The buttons of each kind of box, by their answer codes.
bool isButtonOf(int flags, int answer)
{
    using namespace MessageFlags;
    switch (flags & 7) {
    case OkOnly:
        return answer == OK;
    case OkCancel:
        return answer == OK || answer == Cancel;
    case AbortRetryIgnore:
        return answer == Abort || answer == Retry || answer == Ignore;
    case YesNoCancel:
        return answer == Yes || answer == No || answer == Cancel;
    case YesNo:
        return answer == Yes || answer == No;
    case RetryCancel:
        return answer == Retry || answer == Cancel;
    }
    return false;
}

const int kBoxes[] = {
    MessageFlags::YesNo | MessageFlags::Question,
    MessageFlags::OkCancel | MessageFlags::Critical,
    MessageFlags::AbortRetryIgnore | MessageFlags::DefaultButton2,
    MessageFlags::YesNoCancel | MessageFlags::DefaultButton3,
    MessageFlags::RetryCancel | MessageFlags::Exclamation,
    MessageFlags::OkOnly | MessageFlags::Information,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fmemopen takes no empty buffer; an empty input is a stream at its end.
    static char empty = 0;
    File in(size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "r") : fmemopen(&empty, 1, "r"));
    File out(std::fopen("/dev/null", "w"));
    if (!in || !out)
        Fuzz::fail("no stream for the console");
    if (size == 0)
        std::fgetc(in.get());
    ConsoleOperator op(false, in.get(), out.get());
    for (const int flags : kBoxes) {
        const int answer = op.ask(QStringLiteral("Continue?"), flags, QStringLiteral("Question"));
        if (!isButtonOf(flags, answer))
            Fuzz::fail("an answer that is none of the box's buttons");
    }
    QString line;
    op.readLine(&line);
    SimStation sim;
    ConsoleForms forms(false, in.get(), out.get());
    forms.CreateLogFileForm(sim.station(), Forms::LogFileRequest{});
    return 0;
}
