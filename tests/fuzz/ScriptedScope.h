#pragma once

#include "sim/SimDevice.h"

#include <QByteArray>
#include <QList>

#include <memory>

class SimStation;

// An instrument on the simulated bus whose replies are a fuzz input's: every query (a message with a
// "?") gets the next reply; once they run out it is silent, as an instrument that stopped answering.
// Instruments made with one shared list take their replies from it in the order they are asked.
class ScriptedScope : public SimDevice
{
public:
    using Replies = std::shared_ptr<QList<QByteArray>>;

    explicit ScriptedScope(QList<QByteArray> replies);
    explicit ScriptedScope(Replies shared);

    // A scripted oscilloscope at address on the station's bus, opened as its scope: the replies a
    // target reads as the scope's.
    static void attachAsScope(SimStation &sim, int address, QList<QByteArray> replies);

protected:
    void receive(const QByteArray &message) override;

private:
    Replies m_replies;
};
