#pragma once

#include "sim/SimDevice.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// An instrument that writes every message it receives, with its name and the time, into a log shared
// by the whole bench, and answers the queries it was given.
class LoggingDevice : public SimDevice
{
public:
    struct Entry
    {
        QString text; // "NAME: message"
        double time;
    };

    LoggingDevice(QString name, QList<Entry> &log, QMap<QByteArray, QByteArray> answers = {})
        : m_name(std::move(name))
        , m_log(log)
        , m_answers(std::move(answers))
    {
    }

protected:
    void receive(const QByteArray &message) override
    {
        m_log.append({m_name + QStringLiteral(": ") + QString::fromLatin1(message), now()});
        auto it = m_answers.constFind(message);
        if (it != m_answers.constEnd())
            reply(it.value() + '\n');
    }

private:
    QString m_name;
    QList<Entry> &m_log;
    QMap<QByteArray, QByteArray> m_answers;
};
