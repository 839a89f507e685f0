/*
 * Serves the simulated bench to other programs, either as a VXI-11 gateway or as a Prologix-style
 * network adapter. ServeBench checks the --serve value, builds clock, bus, bench and technician in
 * that order, each on top of those before it, and hands them to the server that was asked for. A
 * refusal is printed to standard error and returns 2; a server that stops serving returns 0.
 */
#include "app/ServeBench.h"

#include "app/CommandLine.h"
#include "station/Operator.h"
#include "core/RealClock.h"
#include "core/ScaledClock.h"
#include "sim/BenchProfile.h"
#include "sim/PrologixServer.h"
#include "sim/SimBench.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"
#include "sim/Vxi11Server.h"

#include <QRegularExpression>
#include <QTextStream>

#include <csignal>
#include <memory>

namespace {

// A served gateway leaves rpcbind as it found it: stopped by a signal, it unregisters first.
volatile std::sig_atomic_t g_stopServing = 0;

// Only sets the flag, since little else is allowed within a signal handler; the gateway's loop
// condition reads it.
void stopServing(int)
{
    g_stopServing = 1;
}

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
    // The host is optional and ends at the last colon before the digits: "prologix:lab:1234" gives
    // "lab" and 1234, while "prologix:1234" leaves the host empty.
    static const QRegularExpression prologixForm(QStringLiteral("^prologix:(?:(.+):)?(\\d+)$"));
    static const QRegularExpression vxi11Form(QStringLiteral("^vxi11(?::(.+))?$"));
    const QString value = line.serve.trimmed();
    const QRegularExpressionMatch prologix = prologixForm.match(value);
    const QRegularExpressionMatch vxi11 = vxi11Form.match(value);
    const int port = prologix.hasMatch() ? prologix.captured(2).toInt() : 0;
    if ((!prologix.hasMatch() && !vxi11.hasMatch()) || port > 65535)
        return refuse(QStringLiteral("--serve takes prologix:[HOST:]PORT or vxi11[:HOST], not \"%1\".").arg(line.serve));
    if (line.bench != CommandLine::Bench::Simulated)
        return refuse(QStringLiteral("--serve serves the simulated bench: use --bench sim[:PROFILE]."));
    QString host = prologix.hasMatch() ? prologix.captured(1) : vxi11.captured(1);
    // Square brackets only set an IPv6 address apart from the port, so they are taken off before
    // the host goes to listen.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QString shownHost = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;

    std::unique_ptr<Clock> clock;
    // A speed of 0 means that --speed was not given, and the bench then runs in real time.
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
    // A client that goes while its reply is sent never ends the gateway.
    std::signal(SIGPIPE, SIG_IGN);
    if (vxi11.hasMatch()) {
        // The handlers are in place before listen, so a signal that comes while the gateway starts
        // only sets the flag. The Prologix branch doesn't install them, and its loop condition
        // never turns false.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
            std::signal(signal, stopServing);
        Vxi11Server server(bus, &bench, &technician);
        if (!server.listen(host, &error))
            return refuse(QStringLiteral("cannot serve a VXI-11 gateway on %1: %2").arg(shownHost, error));
        // Qt::endl flushes, so a program waiting for this line gets it before serving starts.
        QTextStream(stdout) << "Serving the simulated bench \"" << profileName
                            << "\" as a VXI-11 gateway: TCPIP0::" << shownHost << "::gpib0,N::INSTR (core channel on port "
                            << shownHost << ':' << server.port() << "; inst0 is the instrument at the lowest address)"
                            << Qt::endl;
        server.serve([] { return !g_stopServing; });
        return 0;
    }
    PrologixServer server(bus, &bench, &technician);
    if (!server.listen(host, static_cast<quint16>(port), &error))
        return refuse(QStringLiteral("cannot listen on %1:%2: %3").arg(shownHost).arg(port).arg(error));
    QTextStream(stdout) << "Serving the simulated bench \"" << profileName
                        << "\" as a Prologix-style GPIB-ETHERNET adapter on " << shownHost << ':' << server.port()
                        << Qt::endl;
    server.serve([] { return true; });
    return 0;
}
