// A run killed at any instant (SIGKILL: the program does nothing more) keeps every row it showed: the
// next start stores the run from its journal as interrupted, once, with its rows and no verdict it did not
// reach. On SQLite, the default database.
#include "JournalKills.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

ColumnQuery sqliteIn(const QTemporaryDir &home)
{
    return [path = home.filePath("data/Osvanti PV/results.sqlite")](const QString &sql) {
        QStringList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
            db.setDatabaseName(path);
            QSqlQuery q(db);
            if (db.open() && q.exec(sql))
                while (q.next())
                    values.append(q.value(0).toString());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("journal"));
        return values;
    };
}

} // namespace

TEST(Journal, EveryRowShownBeforeAKillIsStoredOnceAtTheNextStart)
{
    // The whole sequence once, to know its rows and how long it takes.
    QTemporaryDir reference;
    const KilledRun whole = runSequenceAndKill(reference.path(), 60000);
    const QStringList rows = newestRows(sqliteIn(reference));
    ASSERT_GT(rows.size(), 50);
    ASSERT_EQ(shownOf(rows, whole.output), rows.size());

    QTemporaryDir home;
    killAtRandomMoments(home.path(), sqliteIn(home), rows, whole.runMs, 20);
}
