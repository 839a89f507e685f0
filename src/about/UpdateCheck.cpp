#include "about/UpdateCheck.h"

#include "about/AboutText.h"
#include "about/VersionFile.h"
#include "core/Format.h"
#include "core/DataFolders.h"
#include "station/Forms.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "core/RegularFile.h"
#include "core/Settings.h"
#include "station/Station.h"
#include "station/AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kVersionFile = QStringLiteral("/dl/swv.txt");
const QString kHomePage = QStringLiteral("/dl/Osvanti_pv.htm");
const QString kQuestion = QStringLiteral("\n\nGoto the Program Homepage for info ?");
// A version text from the server is shown as plain text and no longer than this.
constexpr qsizetype kShownVersionLength = 40;

// The server's text as it may be shown: printable characters only, cut to length.
QString shownVersion(const QString &text)
{
    QString shown;
    for (const QChar c : text.left(kShownVersionLength))
        shown += c.isPrint() ? c : QLatin1Char('?');
    if (text.size() > kShownVersionLength)
        shown += QStringLiteral("...");
    return shown;
}

// The message the check ends in, before the operator answers it.
struct Outcome
{
    QString text;
    // kYesNo where the text ends in the question, 0 where there is nothing to decide.
    int flags;
};

Outcome outcomeOf(const Station &station, const std::optional<QUrl> &url, const DownloadLimits &limits)
{
    const QString copy = VersionFileCopy();
    QDir().mkpath(QFileInfo(copy).path());
    // An earlier copy must not stand in for this download.
    QFile::remove(copy);
    if (!url || !DownloadToFile(*url, copy, limits))
        return {QStringLiteral("Web Datafile not found.") + kQuestion, MessageFlags::YesNo};
    const std::optional<QByteArray> downloaded = ReadRegularFile(copy, limits.maxBytes);
    if (!downloaded)
        return {QStringLiteral("Downloaded Datafile not foud.") + kQuestion, MessageFlags::YesNo};
    const std::optional<QString> published = PublishedVersion(*downloaded, ProgramTitle());
    if (!published)
        return {QStringLiteral("Data for this program not found.") + kQuestion, MessageFlags::YesNo};
    if (ReplyNumber(*published) > ReplyNumber(station.app.AppVersion))
        return {QStringLiteral("A newer version  ( ") + shownVersion(*published) + QStringLiteral(" )  is available.")
                    + kQuestion,
                MessageFlags::YesNo};
    return {QStringLiteral("This is the latest version."), MessageFlags::OkOnly};
}

} // namespace

QString UpdateHost()
{
    return GetSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("UpdateHost"),
                      QStringLiteral("www.osvanti.example"));
}

std::optional<QUrl> ServerUrl(const QString &host, const QString &path)
{
    static const QRegularExpression hostPort(
        QStringLiteral(R"(^([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?)(?::(\d{1,5}))?$)"));
    const QRegularExpressionMatch m = hostPort.match(host.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m.captured(1));
    // Without a port the URL keeps the default of its scheme. Five digits can still exceed the
    // range: "host:70000" matches the pattern and is refused here.
    if (m.hasCaptured(2)) {
        const int port = m.captured(2).toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        url.setPort(port);
    }
    url.setPath(path);
    // Catches what the pattern lets through, and a path without its leading "/", which is invalid
    // after a host.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString VersionFileCopy()
{
    return QDir(DataFolder()).filePath(QStringLiteral("vbTemp/versions.txt"));
}

void CheckForUpdate(Station &station, const DownloadLimits &limits)
{
    // Read once, so that the home page comes from the host that was asked for the version even if
    // the setting changes meanwhile.
    const QString host = UpdateHost();
    const Outcome outcome = outcomeOf(station, ServerUrl(host, kVersionFile), limits);
    const int answer = ShowMessage(station, outcome.text, outcome.flags,
                                   QStringLiteral("Current Version: ") + station.app.AppVersion);
    if (answer == MessageFlags::Yes) {
        if (const std::optional<QUrl> home = ServerUrl(host, kHomePage))
            station.forms().openUrl(*home);
    }
}
