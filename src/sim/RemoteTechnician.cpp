#include "sim/RemoteTechnician.h"

#include "bus/PrologixDriver.h"
#include "framework/MessageFlags.h"
#include "sim/PrologixServer.h"
#include "sim/SimTechnician.h"

RemoteTechnician::RemoteTechnician(std::unique_ptr<Operator> inner, PrologixDriver &driver)
    : m_inner(std::move(inner))
    , m_driver(driver)
{
}

RemoteTechnician::~RemoteTechnician() = default;

bool RemoteTechnician::isServedBench(const PrologixDriver &driver)
{
    return driver.adapterVersion() == PrologixServer::versionText();
}

int RemoteTechnician::ask(const QString &text, int flags, const QString &title)
{
    const int answer = m_inner->ask(text, flags, title);
    if ((answer == MessageFlags::OK || answer == MessageFlags::Yes) && servedBench()) {
        // Percent-encoded, "-" included, so that a lone "-" can stand for an empty text.
        auto encoded = [](const QString &s) {
            return s.isEmpty() ? QByteArray("-") : s.toUtf8().toPercentEncoding({}, "-");
        };
        const std::optional<QString> understood =
            m_driver.adapterCommand("++sim_operator " + encoded(title) + ' ' + encoded(text));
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
        return m_driver.adapterCommand("++sim_triggered") == QLatin1String("1");
    });
    return true;
}
