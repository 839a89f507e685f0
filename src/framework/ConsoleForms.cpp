/*
 * Replaces the dialogs with prompts on text streams: a log-file form prints its heading, then
 * fills in the answer itself or reads it through askLine. An empty name cancels either form, but
 * they report it differently: the create form returns an empty request, while the open form also
 * sets TestAborted.
 */
#include "framework/ConsoleForms.h"

#include "framework/MessageBoxApi.h"
#include "framework/Station.h"
#include "report/LogFile.h"

#include <QDateTime>
#include <QDir>

ConsoleForms::ConsoleForms(bool answerYes, FILE *in, FILE *out)
    : m_answerYes(answerYes)
    , m_in(in, QIODevice::ReadOnly)
    , m_out(out, QIODevice::WriteOnly)
{
}

void ConsoleForms::showAbout(Station &station)
{
    m_out << "Osvanti Performance Verification, v" << station.app.AppVersion << " - " << station.app.ReleaseText
          << " / QX\n";
    m_out.flush();
}

QString ConsoleForms::askLine(const QString &prompt)
{
    m_out << prompt;
    m_out.flush();
    QString line;
    // End of input looks the same as an empty line, so it cancels at the name prompts instead of
    // asking for ever.
    if (!m_in.readLineInto(&line))
        return {};
    return line.trimmed();
}

Forms::LogFileRequest ConsoleForms::CreateLogFileForm(Station &station)
{
    LogFileRequest request;
    m_out << "\n[Create a Logfile]\n";
    if (m_answerYes) {
        // The name has 15 characters, within the 18 a typed name is cut to. Two runs started in
        // the same minute get the same name.
        request.LogName = QStringLiteral("PV") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
        m_out << "  Logfile Name: " << request.LogName << '\n';
        m_out.flush();
        return request;
    }
    request.LogSerial = askLine(QStringLiteral("  Serial Number: ")).toUpper();
    for (;;) {
        // Cut before the check, so CheckLogFileName judges the name that is really returned.
        request.LogName = askLine(QStringLiteral("  Logfile Name (empty cancels): ")).left(18);
        if (request.LogName.isEmpty())
            return {};
        const QString problem = CheckLogFileName(request.LogName);
        if (problem.isEmpty())
            break;
        ShowMessage(station, problem, 16, QStringLiteral("Filename Error"));
    }
    request.LogOperator = askLine(QStringLiteral("  Operator: "));
    request.LogComments = askLine(QStringLiteral("  Comments: "));
    return request;
}

QString ConsoleForms::OpenLogFileForm(Station &station, const QString &folder)
{
    // QDir::Time puts the newest file first, which the unattended branch relies on when it takes
    // logs.first().
    const QFileInfoList logs =
        QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Time);
    m_out << "\n[Open Log File]\n";
    for (const QFileInfo &log : logs)
        m_out << "  " << log.fileName() << '\n';
    QString name;
    if (m_answerYes) {
        // Only the last suffix goes, so "a.b.log" gives "a.b"; a typed name loses its ".log" too,
        // and both branches return a name without it. With no logs the name stays empty and counts
        // as a cancel.
        if (!logs.isEmpty())
            name = logs.first().completeBaseName();
        m_out << "  -> " << name << '\n';
        m_out.flush();
    } else {
        name = askLine(QStringLiteral("  Log file (empty cancels): "));
        if (name.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
            name.chop(4);
    }
    if (name.isEmpty())
        station.tests.TestAborted = true;
    return name;
}
