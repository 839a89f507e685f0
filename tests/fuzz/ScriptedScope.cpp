/*
 * Answers queries from a reply queue held by shared pointer, and can install such an instrument as
 * a station's scope.
 */
#include "ScriptedScope.h"

#include "support/SimStation.h"
#include "station/ScopeState.h"

ScriptedScope::ScriptedScope(QList<QByteArray> replies)
    : m_replies(std::make_shared<QList<QByteArray>>(std::move(replies)))
{
}

// The pointer must not be null, since receive() dereferences it unchecked.
ScriptedScope::ScriptedScope(Replies shared)
    : m_replies(std::move(shared))
{
}

void ScriptedScope::receive(const QByteArray &message)
{
    // One message takes at most one reply: "A?;B?" uses up one entry, not two.
    if (message.contains('?') && !m_replies->isEmpty())
        reply(m_replies->takeFirst());
}

void ScriptedScope::attachAsScope(SimStation &sim, int address, QList<QByteArray> replies)
{
    sim.bus().attach(address, std::make_shared<ScriptedScope>(std::move(replies)));
    sim.station().scope.ScopeDevice = sim.openDevice(address);
}
