#pragma once

#include "sim/SimDevice.h"

#include <QList>
#include <QMap>

// A test instrument: records every message and answers the queries it was given, with LF added.
// A query it has no answer for gets no reply (the read times out).
class RecordingDevice : public SimDevice
{
public:
    explicit RecordingDevice(QMap<QByteArray, QByteArray> answers = {})
        : m_answers(std::move(answers))
    {
    }

    QList<QByteArray> received;
    QMap<QByteArray, QByteArray> &answers() { return m_answers; }

protected:
    void receive(const QByteArray &message) override
    {
        received.append(message);
        auto it = m_answers.constFind(message);
        if (it != m_answers.constEnd())
            reply(it.value() + '\n');
    }

private:
    QMap<QByteArray, QByteArray> m_answers;
};
