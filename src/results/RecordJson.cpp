#include "results/RecordJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

QJsonValue timeValue(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

QDateTime timeOf(const QJsonValue &value)
{
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

// JSON has no infinity or NaN: such a number is no number.
QJsonValue numberValue(const std::optional<double> &number)
{
    return number && std::isfinite(*number) ? QJsonValue(*number) : QJsonValue();
}

std::optional<double> numberOf(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonObject measurementObject(const RecordMeasurement &m)
{
    return QJsonObject{
        {QStringLiteral("labels"), QJsonArray::fromStringList(m.labels)},
        {QStringLiteral("low"), numberValue(m.low)},
        {QStringLiteral("high"), numberValue(m.high)},
        {QStringLiteral("measured"), numberValue(m.measured)},
        {QStringLiteral("unit"), m.unit},
        {QStringLiteral("verdict"), textOrNull(m.verdict)},
        {QStringLiteral("margin"), numberValue(m.margin())},
        {QStringLiteral("line"), m.line},
    };
}

QJsonObject testObject(const RecordTest &test)
{
    QJsonArray measurements;
    for (const RecordMeasurement &m : test.measurements)
        measurements.append(measurementObject(m));
    return QJsonObject{
        {QStringLiteral("name"), test.name},
        {QStringLiteral("verdict"), textOrNull(test.verdict)},
        {QStringLiteral("start"), timeValue(test.start)},
        {QStringLiteral("end"), timeValue(test.end)},
        {QStringLiteral("measurements"), measurements},
    };
}

QJsonArray benchArray(const RunRecord &record)
{
    QJsonArray bench;
    for (const RecordInstrument &i : record.instruments)
        bench.append(QJsonObject{{QStringLiteral("role"), i.role},
                                 {QStringLiteral("address"), i.address},
                                 {QStringLiteral("identification"), i.identification}});
    return bench;
}

QJsonArray filesArray(const RunRecord &record)
{
    QJsonArray files;
    for (const RecordFile &f : record.compensationFiles)
        files.append(QJsonObject{{QStringLiteral("name"), f.name}, {QStringLiteral("modified"), timeValue(f.modified)}});
    return files;
}

QJsonValue selfCalibrationValue(const RunRecord &record)
{
    if (!record.selfCalibrationRan)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("result"), record.selfCalibrationResult},
                       {QStringLiteral("duration"), record.selfCalibrationSeconds}};
}

RecordMeasurement measurementOf(const QJsonObject &o)
{
    RecordMeasurement m;
    for (const QJsonValue &label : o.value(QStringLiteral("labels")).toArray())
        m.labels.append(label.toString());
    m.low = numberOf(o.value(QStringLiteral("low")));
    m.high = numberOf(o.value(QStringLiteral("high")));
    m.measured = numberOf(o.value(QStringLiteral("measured")));
    m.unit = o.value(QStringLiteral("unit")).toString();
    m.verdict = o.value(QStringLiteral("verdict")).toString();
    m.line = o.value(QStringLiteral("line")).toString();
    return m;
}

RecordTest testOf(const QJsonObject &o)
{
    RecordTest test;
    test.name = o.value(QStringLiteral("name")).toString();
    test.verdict = o.value(QStringLiteral("verdict")).toString();
    test.start = timeOf(o.value(QStringLiteral("start")));
    test.end = timeOf(o.value(QStringLiteral("end")));
    for (const QJsonValue &m : o.value(QStringLiteral("measurements")).toArray())
        test.measurements.append(measurementOf(m.toObject()));
    return test;
}

void readParts(RunRecord &r, const QJsonObject &root)
{
    const QJsonObject program = root.value(QStringLiteral("program")).toObject();
    r.programName = program.value(QStringLiteral("name")).toString();
    r.programVersion = program.value(QStringLiteral("version")).toString();
    r.programBuild = program.value(QStringLiteral("build")).toString();
    const QJsonObject station = root.value(QStringLiteral("station")).toObject();
    r.host = station.value(QStringLiteral("host")).toString();
    r.user = station.value(QStringLiteral("user")).toString();
    const QJsonObject run = root.value(QStringLiteral("run")).toObject();
    r.runId = run.value(QStringLiteral("id")).toString();
    r.start = timeOf(run.value(QStringLiteral("start")));
    r.end = timeOf(run.value(QStringLiteral("end")));
    r.bench = run.value(QStringLiteral("bench")).toString();
    r.mode = run.value(QStringLiteral("mode")).toString();
    r.operatorName = run.value(QStringLiteral("operator")).toString();
    r.serial = run.value(QStringLiteral("serial")).toString();
    r.comments = run.value(QStringLiteral("comments")).toString();
    r.log = run.value(QStringLiteral("log")).toString();
    const QJsonObject scope = root.value(QStringLiteral("scope")).toObject();
    r.scopeModel = scope.value(QStringLiteral("model")).toString();
    r.scopeFirmware = scope.value(QStringLiteral("firmware")).toString();
    r.scopeSerial = scope.value(QStringLiteral("serial")).toString();
    r.scopeAddress = scope.value(QStringLiteral("address")).toInt();
    r.scopeIdentification = scope.value(QStringLiteral("identification")).toString();
}

} // namespace

QByteArray RecordToJson(const RunRecord &r)
{
    QJsonArray tests;
    for (const RecordTest &test : r.tests)
        tests.append(testObject(test));
    const QJsonObject root{
        {QStringLiteral("schema"), RunRecord::Schema},
        {QStringLiteral("program"), QJsonObject{{QStringLiteral("name"), r.programName},
                                                {QStringLiteral("version"), r.programVersion},
                                                {QStringLiteral("build"), r.programBuild}}},
        {QStringLiteral("station"), QJsonObject{{QStringLiteral("host"), r.host}, {QStringLiteral("user"), r.user}}},
        {QStringLiteral("run"), QJsonObject{{QStringLiteral("id"), r.runId},
                                            {QStringLiteral("start"), timeValue(r.start)},
                                            {QStringLiteral("end"), timeValue(r.end)},
                                            {QStringLiteral("bench"), r.bench},
                                            {QStringLiteral("mode"), r.mode},
                                            {QStringLiteral("operator"), r.operatorName},
                                            {QStringLiteral("serial"), r.serial},
                                            {QStringLiteral("comments"), r.comments},
                                            {QStringLiteral("log"), textOrNull(r.log)}}},
        {QStringLiteral("scope"), QJsonObject{{QStringLiteral("model"), r.scopeModel},
                                              {QStringLiteral("firmware"), r.scopeFirmware},
                                              {QStringLiteral("serial"), r.scopeSerial},
                                              {QStringLiteral("address"), r.scopeAddress},
                                              {QStringLiteral("identification"), r.scopeIdentification}}},
        {QStringLiteral("bench"), benchArray(r)},
        {QStringLiteral("compensationFiles"), filesArray(r)},
        {QStringLiteral("selfCalibration"), selfCalibrationValue(r)},
        {QStringLiteral("tests"), tests},
        {QStringLiteral("sequenceVerdict"), textOrNull(r.sequenceVerdict)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<RunRecord> RecordFromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    const QJsonObject root = document.object();
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    const int schema = root.value(QStringLiteral("schema")).toInt();
    if (schema < 1 || schema > RunRecord::Schema)
        return fail(QStringLiteral("no record of a known schema"));
    RunRecord r;
    readParts(r, root);
    if (r.runId.isEmpty())
        return fail(QStringLiteral("a record without a run id"));
    for (const QJsonValue &i : root.value(QStringLiteral("bench")).toArray()) {
        const QJsonObject o = i.toObject();
        r.instruments.append({o.value(QStringLiteral("role")).toString(), o.value(QStringLiteral("address")).toInt(),
                              o.value(QStringLiteral("identification")).toString()});
    }
    for (const QJsonValue &f : root.value(QStringLiteral("compensationFiles")).toArray())
        r.compensationFiles.append({f.toObject().value(QStringLiteral("name")).toString(),
                                    timeOf(f.toObject().value(QStringLiteral("modified")))});
    const QJsonValue selfCal = root.value(QStringLiteral("selfCalibration"));
    r.selfCalibrationRan = selfCal.isObject();
    r.selfCalibrationResult = selfCal.toObject().value(QStringLiteral("result")).toString();
    r.selfCalibrationSeconds = selfCal.toObject().value(QStringLiteral("duration")).toDouble();
    for (const QJsonValue &t : root.value(QStringLiteral("tests")).toArray())
        r.tests.append(testOf(t.toObject()));
    r.sequenceVerdict = root.value(QStringLiteral("sequenceVerdict")).toString();
    return r;
}
