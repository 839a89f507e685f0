// The values of settings and options the program parses: the results database address (as stored in
// the settings), the command line's --speed, --printer, --bench and --serve, the adapter address, the
// update server's host. Input parts, in that order, as UTF-8 text.
#include "FuzzSupport.h"

#include "about/UpdateCheck.h"
#include "app/CommandLine.h"
#include "bus/PrologixDriver.h"
#include "results/RunResults.h"
#include "core/Settings.h"
#include "station/DatabaseTarget.h"

namespace {

// ResultsDatabaseTarget takes no argument, so the text under test has to be stored as the
// ResultsDatabase setting before the call.
void checkDatabase(const QString &setting)
{
    SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("ResultsDatabase"), setting);
    const DatabaseTarget target = ResultsDatabaseTarget();
    target.displayName();
    // A target that is not valid must carry Kind::None, so code that looks at the kind alone
    // cannot take a refused address for a database.
    if (!target.valid() && target.kind != DatabaseTarget::Kind::None)
        Fuzz::fail("a refused database address still names a database");
    if (target.kind == DatabaseTarget::Kind::Postgres && (target.port < 1 || target.port > 65535))
        Fuzz::fail("a database port out of range");
}

void checkCommandLine(const QList<QString> &values)
{
    const CommandLine line = CommandLine::parse({QStringLiteral("osvanti-pv"), QStringLiteral("--speed"), values[1],
                                                 QStringLiteral("--printer"), values[2], QStringLiteral("--bench"),
                                                 values[3], QStringLiteral("--serve"), values[4]},
                                                QStringLiteral("sim"));
    if (line.error.isEmpty() && line.speed != 0.0
        && !(line.speed >= CommandLine::kSlowestSpeed && line.speed <= CommandLine::kFastestSpeed))
        Fuzz::fail("a speed out of range was taken");
    if (line.bench == CommandLine::Bench::Prologix) {
        QString error;
        if (!PrologixDriver::parseTarget(line.benchArgument, &error) && error.isEmpty())
            Fuzz::fail("an adapter address refused without a reason");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<QString> values;
    for (const QByteArray &part : Fuzz::parts(Fuzz::bytes(data, size), 6))
        values.append(QString::fromUtf8(part));
    // Short input yields fewer than six parts. Padding with null strings keeps the fixed indices 0
    // to 5 valid: two parts get four more.
    while (values.size() < 6)
        values.append(QString());
    checkDatabase(values[0]);
    checkCommandLine(values);
    ServerUrl(values[5], QStringLiteral("/dl/swv.txt"));
    return 0;
}
