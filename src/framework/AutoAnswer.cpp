#include "framework/AutoAnswer.h"

#include "framework/MessageFlags.h"

#include <QDir>
#include <QFileInfo>

int AutoAnswer::answer(const QString &, int flags, const QString &)
{
    return MessageFlags::affirmative(flags);
}

Forms::LogFileRequest AutoAnswer::logFileRequest(const QDateTime &now)
{
    Forms::LogFileRequest request;
    request.LogName = QStringLiteral("PV") + now.toString(QStringLiteral("yyyyMMdd-HHmm"));
    return request;
}

QString AutoAnswer::newestLog(const QString &folder)
{
    const QFileInfoList logs = QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Time);
    return logs.isEmpty() ? QString() : logs.first().completeBaseName();
}
