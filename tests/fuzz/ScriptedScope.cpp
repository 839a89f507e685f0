#include "ScriptedScope.h"

ScriptedScope::ScriptedScope(QList<QByteArray> replies)
    : m_replies(std::move(replies))
{
}

void ScriptedScope::receive(const QByteArray &message)
{
    if (message.contains('?') && !m_replies.isEmpty())
        reply(m_replies.takeFirst());
}
