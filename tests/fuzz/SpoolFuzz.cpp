// The spool reader: a file found in the spool folder at start-up, sent to the results database.
#include "FuzzSupport.h"

#include "station/DatabaseTarget.h"
#include "results/ResultSpool.h"
#include "results/ResultStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

// The database lives as long as the process: opening it and making its tables once keeps the runs fast,
// and a record stored by one input only makes the next one "already stored". It is never destroyed: Qt's
// registry of connections is gone before the static objects are.
ResultStore &store()
{
    static ResultStore *const s = [] {
        QDir().mkpath(Fuzz::scratchFolder());
        auto *opened = new ResultStore(
            DatabaseTarget::parse(QString(), QDir(Fuzz::scratchFolder()).filePath(QStringLiteral("results.db"))));
        if (!opened->open())
            Fuzz::fail("the results database does not open");
        return opened;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ResultStore &database = store();
    const QString folder = QDir(Fuzz::scratchFolder()).filePath(QStringLiteral("spool"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Named after the run id it holds, as the program names its records, so a record reaches the store;
    // one that holds no id of ours is named otherwise and is set aside.
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QString id = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("run")).toObject().value(QStringLiteral("id")).toString();
    const bool named = !QUuid::fromString(id).isNull() && id == QUuid::fromString(id).toString(QUuid::WithoutBraces);
    const QString file =
        QDir(folder).filePath((named ? id : QStringLiteral("8f1c2e9a-3b4d-4e5f-9a0b-1c2d3e4f5a6b")) + QStringLiteral(".json"));
    Fuzz::writeFile(file, bytes);
    const ResultSpool::Sent sent = ResultSpool(folder).sendAll(database);
    const qsizetype setAside = sent.setAside.size();
    if (sent.stored + sent.waiting + sent.unreadable + setAside != 1)
        Fuzz::fail("the spool did not account for its one file");
    // A file leaves the spool only once its record is stored, or it is moved aside.
    if (QFile::exists(file) == (sent.stored == 1 || setAside == 1))
        Fuzz::fail("a stored record stayed in the spool, or an unstored one left it");
    return 0;
}
