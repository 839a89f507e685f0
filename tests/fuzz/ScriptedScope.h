#pragma once

#include "sim/SimDevice.h"

#include <QByteArray>
#include <QList>

// An instrument on the simulated bus whose replies are a fuzz input's: every query (a message with a
// "?") gets the next reply; once they run out it is silent, as a scope that stopped answering.
class ScriptedScope : public SimDevice
{
public:
    explicit ScriptedScope(QList<QByteArray> replies);

protected:
    void receive(const QByteArray &message) override;

private:
    QList<QByteArray> m_replies;
};
