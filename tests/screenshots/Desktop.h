#pragma once

// An X server of a test's own (Xvfb) with a real window manager on it (openbox, with its default
// configuration), for the cases that run the program's windows as a technician meets them.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// One X display with openbox on it, stopped when the object goes.
class Desktop
{
public:
    explicit Desktop(const QString &screen);
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    bool ready() const { return m_ready; }
    QString problem() const { return m_problem; }
    const QProcessEnvironment &environment() const { return m_environment; }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_display;
    QProcess m_server;
    QProcess m_windowManager;
    bool m_ready = false;
    QString m_problem;
};

