#include "Desktop.h"

#include "WindowProbe.h"

#include <QFile>
#include <QThread>

Desktop::Desktop(const QString &screen)
{
    m_environment = QProcessEnvironment::systemEnvironment();
    // openbox reads the system's default configuration, never the user's own.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    // The server chooses a display nobody uses (also where another system's server holds the number
    // without a file here) and tells which; it is written to a file by the shell that starts it.
    const QString numberFile = m_home.filePath(QStringLiteral("display"));
    for (QProcess *process : {&m_server, &m_windowManager}) {
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    }
    m_server.start(QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("exec Xvfb -displayfd 3 -screen 0 %1 -nolisten tcp 3>\"$0\"").arg(screen), numberFile});
    const auto number = [&numberFile] {
        QFile file(numberFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
    };
    if (!m_server.waitForStarted(5000) || !waitUntil([&number] { return !number().isEmpty(); }, 30000)) {
        m_problem = QStringLiteral("Xvfb did not start");
        return;
    }
    m_display = QLatin1Char(':') + number();
    m_environment.insert(QStringLiteral("DISPLAY"), m_display);
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + m_display.mid(1);
    const auto serverAnswers = [this, &socket] {
        return QFile::exists(socket)
            && !runTool(QStringLiteral("xprop"), {QStringLiteral("-root")}, m_environment).isEmpty();
    };
    if (!waitUntil(serverAnswers, 30000)) {
        m_problem = QStringLiteral("Xvfb %1 does not answer").arg(m_display);
        return;
    }
    m_windowManager.setProcessEnvironment(m_environment);
    m_windowManager.start(QStringLiteral("openbox"), {});
    if (!m_windowManager.waitForStarted(5000)) {
        m_problem = QStringLiteral("openbox did not start");
        return;
    }
    // The window manager is ready once it has announced itself and its theme on the root window; a
    // window mapped earlier may go unframed.
    m_ready = waitUntil(
        [this] {
            const QString root = runTool(QStringLiteral("xprop"), {QStringLiteral("-root")}, m_environment);
            return root.contains(QLatin1String("_NET_SUPPORTING_WM_CHECK")) && root.contains(QLatin1String("_OB_THEME"));
        },
        60000);
    QThread::msleep(500);
    if (!m_ready)
        m_problem = QStringLiteral("openbox on %1 did not announce itself").arg(m_display);
}
Desktop::~Desktop()
{
    for (QProcess *process : {&m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
}
