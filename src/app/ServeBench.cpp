#include "app/ServeBench.h"

#include "app/CommandLine.h"
#include "framework/Operator.h"
#include "framework/RealClock.h"
#include "framework/ScaledClock.h"
#include "sim/BenchProfile.h"
#include "sim/PrologixServer.h"
#include "sim/SimBench.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"

#include <QRegularExpression>
#include <QTextStream>

#include <memory>

namespace {

// The person at the served bench says yes to whatever the program's operator confirmed.
class ServedBenchOperator : public Operator
{
public:
    int ask(const QString &, int, const QString &) override { return 1; }
    void info(const QString &) override {}
};

int refuse(const QString &text)
{
    QTextStream(stderr) << "osvanti-pv: " << text << '\n';
    return 2;
}

} // namespace

int ServeBench(const CommandLine &line)
{
    static const QRegularExpression form(QStringLiteral("^prologix:(?:(.+):)?(\\d+)$"));
    const QRegularExpressionMatch m = form.match(line.serve.trimmed());
    const int port = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (!m.hasMatch() || port > 65535)
        return refuse(QStringLiteral("--serve takes prologix:[HOST:]PORT, not \"%1\".").arg(line.serve));
    if (line.bench != CommandLine::Bench::Simulated)
        return refuse(QStringLiteral("--serve serves the simulated bench: use --bench sim[:PROFILE]."));
    QString host = m.captured(1);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);

    std::unique_ptr<Clock> clock;
    if (line.speed > 0)
        clock = std::make_unique<ScaledClock>(line.speed);
    else
        clock = std::make_unique<RealClock>();
    SimulatedBus bus(*clock);
    const QString profileName = line.benchArgument.isEmpty() ? QStringLiteral("auto") : line.benchArgument;
    QString error;
    auto profile = BenchProfile::load(profileName, &error);
    if (!profile)
        return refuse(QStringLiteral("no bench profile \"%1\": %2").arg(profileName, error));
    SimBench bench(bus, *profile);
    SimTechnician technician(std::make_unique<ServedBenchOperator>(), bench);
    PrologixServer server(bus, &bench, &technician);
    if (!server.listen(host, static_cast<quint16>(port), &error))
        return refuse(QStringLiteral("cannot listen on %1:%2: %3")
                          .arg(host.isEmpty() ? QStringLiteral("127.0.0.1") : host)
                          .arg(port)
                          .arg(error));
    QTextStream(stdout) << "Serving the simulated bench \"" << profileName
                        << "\" as a Prologix-style GPIB-ETHERNET adapter on "
                        << (host.isEmpty() ? QStringLiteral("127.0.0.1") : host) << ':' << server.port() << Qt::endl;
    server.serve([] { return true; });
    return 0;
}
