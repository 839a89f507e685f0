#pragma once

#include <QString>

// Where the results database is, from the setting ResultsDatabase: empty for the SQLite file in the
// data folder, "postgresql://USER@HOST[:PORT][,HOST[:PORT]...]/DB[?host=SOCKETDIR]" for a lab's server
// (several hosts are tried in their order, as the server's client library does), "none" for no
// database. A password never belongs here: the server's client library reads ~/.pgpass or PGPASSWORD.
struct DatabaseTarget
{
    enum class Kind
    {
        None,
        Sqlite,
        Postgres,
    };

    Kind kind = Kind::None;
    QString sqlitePath;
    QString user;
    QString host;       // a host name, or the folder of the server's Unix socket; several hosts joined by ","
    int port = 5432;
    QString ports;      // with several hosts, their ports in the same order joined by ","; else ""
    QString database;
    QString problem;    // why the setting was refused (then kind is None)

    bool valid() const { return problem.isEmpty(); }
    // The place without any secret, for messages ("postgresql://pv@lab:5432/results").
    QString displayName() const;

    static DatabaseTarget parse(const QString &setting, const QString &defaultSqlitePath);
};
