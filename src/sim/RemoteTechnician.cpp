/*
 * Wraps another Operator: a question goes to the wrapped one first, and an OK or Yes answer is
 * then passed as a text line to the technician at a served bench. The line travels over a
 * BenchLink, a pair of callbacks that through() builds around a driver held by reference, so the
 * driver must outlive the link. When the peer is not a served bench, nothing is sent and the
 * dialog is left alone.
 */
#include "sim/RemoteTechnician.h"

#include "bus/PrologixDriver.h"
#include "bus/Vxi11Driver.h"
#include "core/MessageFlags.h"
#include "sim/PrologixServer.h"
#include "sim/SimTechnician.h"
#include "sim/Vxi11Server.h"

RemoteTechnician::RemoteTechnician(std::unique_ptr<Operator> inner, BenchLink link)
    : m_inner(std::move(inner))
    , m_link(std::move(link))
{
}

RemoteTechnician::~RemoteTechnician() = default;

bool RemoteTechnician::isServedBench(const PrologixDriver &driver)
{
    return driver.adapterVersion() == PrologixServer::versionText();
}

bool RemoteTechnician::isServedBench(Vxi11Driver &driver)
{
    return driver.benchCommand("sim_version") == Vxi11Server::versionText();
}

RemoteTechnician::BenchLink RemoteTechnician::through(PrologixDriver &driver)
{
    return BenchLink{[&driver] { return isServedBench(driver); },
                     [&driver](const QByteArray &line) { return driver.adapterCommand("++" + line); }};
}

RemoteTechnician::BenchLink RemoteTechnician::through(Vxi11Driver &driver)
{
    // Asked once: the gateway does not change while the program runs.
    auto served = std::make_shared<std::optional<bool>>();
    // Copies of this callback share one cached result, and a false result is kept as well as a
    // true one.
    return BenchLink{[&driver, served] {
                         if (!*served)
                             *served = isServedBench(driver);
                         return **served;
                     },
                     [&driver](const QByteArray &line) { return driver.benchCommand(line); }};
}

int RemoteTechnician::ask(const QString &text, int flags, const QString &title)
{
    const int answer = m_inner->ask(text, flags, title);
    if ((answer == MessageFlags::OK || answer == MessageFlags::Yes) && servedBench()) {
        // Percent-encoded, "-" included, so that a lone "-" can stand for an empty text.
        auto encoded = [](const QString &s) {
            // Blanks are encoded too, so title and text stay two separate words: "A-B c" is sent
            // as "A%2DB%20c".
            return s.isEmpty() ? QByteArray("-") : s.toUtf8().toPercentEncoding({}, "-");
        };
        const std::optional<QString> understood =
            m_link.ask("sim_operator " + encoded(title) + ' ' + encoded(text));
        // An empty optional also compares unequal to "1", so a line that got no answer is counted
        // here as well.
        if (understood != QLatin1String("1"))
            ++m_notUnderstood;
    }
    return answer;
}

void RemoteTechnician::info(const QString &text)
{
    m_inner->info(text);
}

bool RemoteTechnician::setDelayedTrigLevel(DelayedTrigControls &dialog)
{
    if (!servedBench())
        return false;
    SimTechnician::operateDelayedTrig(dialog, [this] {
        return m_link.ask("sim_triggered") == QLatin1String("1");
    });
    return true;
}
