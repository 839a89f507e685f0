#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <utility>

// What a back end has to tell the operator about itself (a library that will not load, an adapter
// that cannot be reached): each kind of problem once, to the handler, and kept for backendProblem().
class DriverProblems
{
public:
    using Handler = std::function<void(const QString &)>;

    explicit DriverProblems(Handler handler = {})
        : m_handler(std::move(handler))
    {
    }

    void report(const QString &key, const QString &sentence)
    {
        if (!m_reported.insert(key).second)
            return;
        m_sentences << sentence;
        if (m_handler)
            m_handler(sentence);
    }

    QString text() const { return m_sentences.join(QLatin1Char('\n')); }

private:
    Handler m_handler;
    std::set<QString> m_reported;
    QStringList m_sentences;
};
