// Rows read back from the results database: every table of the program's own schema (SQLite) gets
// rows whose values are the input's, then the history, a whole run, the newest run and a row's trend
// are read back as the History dialog and the certificate read them. A value's first byte says what
// it is: 'n' null, 'i' an integer, 'r' a real, anything else the whole part as text.
#include "FuzzSupport.h"

#include "results/ResultReader.h"
#include "results/ResultStore.h"
#include "station/DatabaseTarget.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace {

constexpr int kMostValues = 256;
constexpr int kRowsPerTable = 3;
const QString kSerial = QStringLiteral("B010101");
const QString kRunId = QStringLiteral("8f1c2e9a-3b4d-4e5f-9a0b-1c2d3e4f5a6b");

QString databasePath()
{
    return QDir(Fuzz::scratchFolder()).filePath(QStringLiteral("rows.db"));
}

// Made once, as the Spool target's: the store makes its tables, and a connection of the target's own
// to the same file writes the rows (they go again before each input). Neither is ever destroyed: Qt's
// registry of connections is gone before the static objects are.
ResultStore &store()
{
    static ResultStore *const s = [] {
        QDir().mkpath(Fuzz::scratchFolder());
        auto *opened = new ResultStore(DatabaseTarget::parse(QString(), databasePath()));
        if (!opened->open())
            Fuzz::fail("the results database does not open");
        return opened;
    }();
    return *s;
}

QSqlDatabase writer()
{
    static const QString name = [] {
        const QString connection = QStringLiteral("fuzz-rows");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath());
        if (!db.open())
            Fuzz::fail("the rows' connection does not open");
        // Thousands of inputs a second: the rows need not reach the disk, only the reader.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
        return connection;
    }();
    return QSqlDatabase::database(name);
}

QVariant valueOf(const QByteArray &part)
{
    const QByteArray rest = part.mid(1);
    switch (part.isEmpty() ? 'n' : part.front()) {
    case 'n':
        return QVariant();
    case 'i':
        return rest.toLongLong();
    case 'r':
        return rest.toDouble();
    default:
        return QString::fromUtf8(part);
    }
}

// The schema's tables, in the order they were made (a table referred to comes first).
QStringList tablesOf(const QSqlDatabase &db)
{
    QStringList tables;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    while (query.next())
        tables.append(query.value(0).toString());
    return tables;
}

void fillTables(const QSqlDatabase &db, QList<QByteArray> values)
{
    const QStringList tables = tablesOf(db);
    for (const QString &table : tables) {
        QSqlQuery clear(db);
        clear.exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
    }
    for (int round = 0; round < kRowsPerTable && !values.isEmpty(); ++round) {
        for (const QString &table : tables) {
            const QSqlRecord columns = db.record(table);
            QStringList names;
            QStringList marks;
            for (int c = 0; c < columns.count(); ++c) {
                names.append(QLatin1Char('"') + columns.fieldName(c) + QLatin1Char('"'));
                marks.append(QStringLiteral("?"));
            }
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            for (int c = 0; c < columns.count(); ++c)
                insert.addBindValue(values.isEmpty() ? QVariant() : valueOf(values.takeFirst()));
            insert.exec();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ResultStore &database = store();
    fillTables(writer(), Fuzz::parts(Fuzz::bytes(data, size), kMostValues));
    ResultReader reader(database);
    if (const auto runs = reader.historyOfSerial(kSerial)) {
        for (const RunSummary &run : *runs)
            reader.record(run.runId);
    }
    reader.record(kRunId);
    reader.lastRecordOfSerial(kSerial);
    reader.trend(kSerial, QStringLiteral("DC Gain Accuracy"), {QStringLiteral("CH1"), QStringLiteral("100 mV")});
    reader.trend(kSerial, QStringLiteral("DC Gain Accuracy"), {QStringLiteral("CH1")}, true);
    return 0;
}
