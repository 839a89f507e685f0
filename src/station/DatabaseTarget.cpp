/*
 * Turns the text of one setting into a DatabaseTarget, and a target back into text for messages.
 * parse settles an empty setting and "none" itself and hands the rest to postgres, which checks
 * the address piece by piece and returns at the first fault. A list of hosts goes through
 * severalHosts, which calls postgres again with one host. A refusal comes back as a target with
 * its problem filled, so valid() has to be asked before kind None is taken as a choice of no
 * database.
 */
#include "station/DatabaseTarget.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kScheme = QStringLiteral("postgresql");
const QString kForm = QStringLiteral("postgresql://USER@HOST[:PORT]/DB[?host=SOCKETDIR]");

DatabaseTarget refused(const QString &why)
{
    // The kind stays None, so a refused address does not fall back to the SQLite file. The reasons
    // passed in are fixed texts that do not quote the setting, which keeps a password typed there
    // out of the message.
    DatabaseTarget target;
    target.problem = QStringLiteral("ResultsDatabase: %1 (expected empty, none or %2); no database for this run.")
                         .arg(why, kForm);
    return target;
}

bool plainName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral(R"(^[A-Za-z0-9_.\-]{1,63}$)"));
    return name.match(text).hasMatch();
}

// Declared ahead because severalHosts and postgres call each other.
DatabaseTarget postgres(const QString &setting);

// "postgresql://USER@H1[:P1],H2[:P2]/DB": each host is checked, the rest of the address is read as the
// address of the first host.
DatabaseTarget severalHosts(const QString &setting, const QString &authority)
{
    static const QRegularExpression hostPort(QStringLiteral(R"(^([A-Za-z0-9_.\-]{1,253})(?::(\d{1,5}))?$)"));
    QStringList hosts;
    QStringList ports;
    for (const QString &item : authority.split(QLatin1Char(','))) {
        const QRegularExpressionMatch match = hostPort.match(item);
        // An item that does not match also captures nothing and gets 5432 here, so the port check
        // alone would let it pass; hasMatch() refuses it. Five digits at most keep toInt from
        // overflowing.
        const int port = match.captured(2).isEmpty() ? 5432 : match.captured(2).toInt();
        if (!match.hasMatch() || port < 1 || port > 65535)
            return refused(QStringLiteral("a host list item that is no HOST[:PORT]"));
        hosts.append(match.captured(1));
        ports.append(QString::number(port));
    }
    QString first = setting;
    first.replace(setting.indexOf(authority), authority.size(), authority.section(QLatin1Char(','), 0, 0));
    DatabaseTarget target = postgres(first);
    if (target.valid()) {
        target.host = hosts.join(QLatin1Char(','));
        target.ports = ports.join(QLatin1Char(','));
    }
    return target;
}

DatabaseTarget postgres(const QString &setting)
{
    static const QRegularExpression list(QStringLiteral(R"(^postgresql://[^@/?#]+@([^/?#]*,[^/?#]*)/)"));
    if (const QRegularExpressionMatch match = list.match(setting); match.hasMatch())
        return severalHosts(setting, match.captured(1));
    const QUrl url(setting, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != kScheme)
        return refused(QStringLiteral("not a PostgreSQL address"));
    const bool colonBeforeAt =
        setting.contains(QLatin1Char('@')) && setting.section(QLatin1Char('@'), 0, 0).count(QLatin1Char(':')) > 1;
    if (!url.password().isEmpty() || colonBeforeAt)
        return refused(QStringLiteral("a password does not belong in the setting; use ~/.pgpass or PGPASSWORD"));
    DatabaseTarget target;
    target.kind = DatabaseTarget::Kind::Postgres;
    target.user = url.userName();
    target.host = url.host();
    target.port = url.port(5432);
    // Drops the leading slash only: "/a/b" gives "a/b", which plainName then refuses.
    target.database = url.path().mid(1);
    if (!plainName(target.user))
        return refused(QStringLiteral("no user name"));
    if (target.host.isEmpty())
        return refused(QStringLiteral("no host"));
    if (!plainName(target.database))
        return refused(QStringLiteral("no database name"));
    if (target.port < 1 || target.port > 65535)
        return refused(QStringLiteral("no port number"));
    if (!url.fragment().isEmpty())
        return refused(QStringLiteral("a fragment"));
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first != QLatin1String("host") || !item.second.startsWith(QLatin1Char('/')))
            return refused(QStringLiteral("the only option is host=SOCKETDIR, an absolute folder"));
        target.host = item.second;
    }
    return target;
}

} // namespace

QString DatabaseTarget::displayName() const
{
    switch (kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::Sqlite:
        return sqlitePath;
    case Kind::Postgres:
        if (!ports.isEmpty()) {
            QStringList places;
            const QStringList hostList = host.split(QLatin1Char(','));
            const QStringList portList = ports.split(QLatin1Char(','));
            for (qsizetype i = 0; i < hostList.size() && i < portList.size(); ++i)
                places.append(hostList[i] + QLatin1Char(':') + portList[i]);
            return QStringLiteral("%1://%2@%3/%4").arg(kScheme, user, places.join(QLatin1Char(',')), database);
        }
        return QStringLiteral("%1://%2@%3:%4/%5").arg(kScheme, user, host).arg(port).arg(database);
    }
    return {};
}

DatabaseTarget DatabaseTarget::parse(const QString &setting, const QString &defaultSqlitePath)
{
    const QString text = setting.trimmed();
    DatabaseTarget target;
    if (text.isEmpty()) {
        target.kind = Kind::Sqlite;
        target.sqlitePath = defaultSqlitePath;
        return target;
    }
    // Kind None with an empty problem: a valid target, unlike a refused one.
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return target;
    return postgres(text);
}
