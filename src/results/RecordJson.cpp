/*
 * Converts a run record to a JSON document and back. Writing builds the document from nested parts
 * and always in the current schema, while reading accepts every schema from 1 up to the current
 * one and passes the number down to the rows, whose fields grew with it. Unknown numbers, times
 * and many empty texts are written as null, and reading turns null or a missing key into an empty
 * value again. Because of that, only a schema out of range, JSON that does not parse or a missing
 * run id makes reading a whole record fail. Each key is spelled once in the writer and once in the
 * reader, and the two have to be changed together.
 */
#include "results/RecordJson.h"

#include "results/UncertaintyJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Times are stored in UTC with milliseconds, so the text does not depend on the time zone of the
// station; an invalid time becomes null.
QJsonValue timeValue(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

// The counterpart of timeValue: null or a missing key reads as an empty string, which does not
// parse and so gives an invalid time. A text with another offset is converted to UTC.
QDateTime timeOf(const QJsonValue &value)
{
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

// Writes an empty text as null, to show that nothing is known. The difference is gone after
// reading, since toString gives an empty string for both.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

} // namespace

// Writes one row in the current schema. The share used is worked out by the record and written for
// other readers of the document; measurementOf does not read it back. The conformity has three
// states, true, false and null for not decided.
QJsonObject MeasurementObject(const RecordMeasurement &m)
{
    return QJsonObject{
        {QStringLiteral("labels"), QJsonArray::fromStringList(m.labels)},
        {QStringLiteral("kind"), LimitKindName(m.kind)},
        {QStringLiteral("low"), JsonNumber(m.low)},
        {QStringLiteral("high"), JsonNumber(m.high)},
        {QStringLiteral("nominal"), JsonNumber(m.nominal)},
        {QStringLiteral("measured"), JsonNumber(m.measured)},
        {QStringLiteral("unit"), m.unit},
        {QStringLiteral("digits"), m.digits},
        {QStringLiteral("verdict"), textOrNull(RowVerdictName(m.verdict))},
        {QStringLiteral("used"), JsonNumber(m.used())},
        {QStringLiteral("line"), m.line},
        {QStringLiteral("reference"), ReferenceObject(m.reference)},
        {QStringLiteral("budget"), BudgetArray(m.budget)},
        {QStringLiteral("uncertainty"), JsonNumber(m.uncertainty)},
        {QStringLiteral("noUncertainty"), textOrNull(m.noUncertainty)},
        {QStringLiteral("coverageFactor"), JsonNumber(m.coverageFactor)},
        {QStringLiteral("degreesOfFreedom"), JsonNumber(m.degreesOfFreedom)},
        {QStringLiteral("coverage"), textOrNull(m.coverage)},
        {QStringLiteral("risk"), JsonNumber(m.risk)},
        {QStringLiteral("tur"), JsonNumber(m.tur)},
        {QStringLiteral("conforms"), m.conforms ? QJsonValue(*m.conforms) : QJsonValue()},
    };
}

// Writes a test together with all its rows, in the order they were recorded; TestFromObject reads
// the same form back.
QJsonObject TestObject(const RecordTest &test)
{
    QJsonArray measurements;
    for (const RecordMeasurement &m : test.measurements)
        measurements.append(MeasurementObject(m));
    return QJsonObject{
        {QStringLiteral("name"), test.name},
        {QStringLiteral("verdict"), textOrNull(TestVerdictName(test.verdict))},
        {QStringLiteral("phase"), textOrNull(test.phase)},
        {QStringLiteral("start"), timeValue(test.start)},
        {QStringLiteral("end"), timeValue(test.end)},
        {QStringLiteral("measurements"), measurements},
    };
}

namespace {

// The instruments of the bench in their recorded order. The scope has its own part of the
// document, and RecordFromObject skips an entry here with the role "scope".
QJsonArray benchArray(const RunRecord &record)
{
    QJsonArray bench;
    for (const RecordInstrument &i : record.instruments)
        bench.append(QJsonObject{{QStringLiteral("role"), i.role},
                                 {QStringLiteral("name"), i.name},
                                 {QStringLiteral("address"), i.address},
                                 {QStringLiteral("identification"), i.identification}});
    return bench;
}

// The compensation files by name and time of modification; a file whose time is unknown is listed
// with null.
QJsonArray filesArray(const RunRecord &record)
{
    QJsonArray files;
    for (const RecordFile &f : record.compensationFiles)
        files.append(QJsonObject{{QStringLiteral("name"), f.name}, {QStringLiteral("modified"), timeValue(f.modified)}});
    return files;
}

// Null means that no self calibration ran, and an object that one did, passed or not.
// RecordFromObject decides whether it ran by this alone, so an object must not be written for a
// run without one.
QJsonValue selfCalibrationValue(const RunRecord &record)
{
    if (!record.selfCalibrationRan)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("result"), record.selfCalibrationResult},
                       {QStringLiteral("passed"), record.selfCalibrationPassed},
                       {QStringLiteral("duration"), record.selfCalibrationSeconds}};
}

// A calendar date without time or zone, such as 2024-03-01, so that unlike the times it is not
// shifted to UTC, which could move it to a neighbouring day.
QJsonValue dateValue(const QDate &date)
{
    return date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue();
}

// Null, a missing key or a text that is no ISO date gives an invalid date, which dateValue writes
// as null again.
QDate dateOf(const QJsonValue &value)
{
    return QDate::fromString(value.toString(), Qt::ISODate);
}

// The reference standards as matched for this run, with their register data copied in, so the
// record can be read without the register.
QJsonArray standardsArray(const RunRecord &record)
{
    QJsonArray standards;
    for (const RecordStandard &s : record.standards)
        standards.append(QJsonObject{{QStringLiteral("role"), s.role},
                                     {QStringLiteral("makeModel"), s.makeModel},
                                     {QStringLiteral("serial"), s.serial},
                                     {QStringLiteral("certificate"), s.certificate},
                                     {QStringLiteral("calibratingLab"), s.calibratingLab},
                                     {QStringLiteral("calibrated"), dateValue(s.calibrated)},
                                     {QStringLiteral("due"), dateValue(s.due)},
                                     {QStringLiteral("registered"), s.registered},
                                     {QStringLiteral("accuracy"), AccuracyObject(s.accuracy)}});
    return standards;
}

// The customer and ambient details of the calibration. Temperature and humidity are optional
// numbers and go through JsonNumber, so an unknown one is not mistaken for 0.
QJsonObject detailsObject(const CalibrationDetails &d)
{
    return QJsonObject{{QStringLiteral("customer"), d.customerName},
                       {QStringLiteral("customerAddress"), d.customerAddress},
                       {QStringLiteral("received"), dateValue(d.received)},
                       {QStringLiteral("condition"), d.condition},
                       {QStringLiteral("temperature"), JsonNumber(d.temperature)},
                       {QStringLiteral("humidity"), JsonNumber(d.humidity)}};
}

// Reads what standardsArray and detailsObject wrote. A record without these keys gets no standards
// and empty details, because a missing array or object reads as an empty one.
void readCalibration(RunRecord &r, const QJsonObject &root)
{
    for (const QJsonValue &value : root.value(QStringLiteral("standards")).toArray()) {
        const QJsonObject o = value.toObject();
        // The values are given by position, so their order has to follow the fields of
        // RecordStandard; several neighbours are strings, and a swap among them would still
        // compile.
        r.standards.append({o.value(QStringLiteral("role")).toString(), o.value(QStringLiteral("makeModel")).toString(),
                            o.value(QStringLiteral("serial")).toString(), o.value(QStringLiteral("certificate")).toString(),
                            o.value(QStringLiteral("calibratingLab")).toString(),
                            dateOf(o.value(QStringLiteral("calibrated"))), dateOf(o.value(QStringLiteral("due"))),
                            o.value(QStringLiteral("registered")).toBool(),
                            AccuracyOf(o.value(QStringLiteral("accuracy")).toObject())});
    }
    const QJsonObject d = root.value(QStringLiteral("calibration")).toObject();
    r.details.customerName = d.value(QStringLiteral("customer")).toString();
    r.details.customerAddress = d.value(QStringLiteral("customerAddress")).toString();
    r.details.received = dateOf(d.value(QStringLiteral("received")));
    r.details.condition = d.value(QStringLiteral("condition")).toString();
    r.details.temperature = JsonNumberOf(d.value(QStringLiteral("temperature")));
    r.details.humidity = JsonNumberOf(d.value(QStringLiteral("humidity")));
}

// A first-schema row says nothing of its kind: two limits are a band around their middle; one limit
// alone has no nominal known.
void inferKind(RecordMeasurement &m)
{
    // Limits of -1 and 3, for example, give a two-sided row with the nominal 1. A row without
    // limits keeps the kind it was constructed with.
    if (m.low && m.high) {
        m.kind = LimitKind::TwoSided;
        m.nominal = (*m.low + *m.high) / 2;
    } else if (m.low) {
        m.kind = LimitKind::AtLeast;
    } else if (m.high) {
        m.kind = LimitKind::AtMost;
    }
}

// Reads one row in layers: the fields every schema has, then those from schema 2 on, then those
// from schema 3 on. Each early return leaves the later fields at their defaults, so a new field
// belongs behind the check for the schema that brought it in.
RecordMeasurement measurementOf(const QJsonObject &o, int schema)
{
    RecordMeasurement m;
    for (const QJsonValue &label : o.value(QStringLiteral("labels")).toArray())
        m.labels.append(label.toString());
    m.low = JsonNumberOf(o.value(QStringLiteral("low")));
    m.high = JsonNumberOf(o.value(QStringLiteral("high")));
    m.measured = JsonNumberOf(o.value(QStringLiteral("measured")));
    m.unit = o.value(QStringLiteral("unit")).toString();
    m.verdict = RowVerdictNamed(o.value(QStringLiteral("verdict")).toString());
    m.line = o.value(QStringLiteral("line")).toString();
    if (schema < 2) {
        // Needs both limits already read, since the kind and the nominal are derived from them.
        inferKind(m);
        return m;
    }
    m.kind = LimitKindNamed(o.value(QStringLiteral("kind")).toString());
    m.nominal = JsonNumberOf(o.value(QStringLiteral("nominal")));
    // A missing or non-integer value gives the default, and the result is held within 0 to 15: a
    // stored 20 becomes 15 and a stored -1 becomes 0.
    m.digits = std::clamp(o.value(QStringLiteral("digits")).toInt(RecordMeasurement::kDefaultDigits), 0, 15);
    if (schema < 3)
        return m;
    m.reference = ReferenceOf(o.value(QStringLiteral("reference")).toObject());
    m.budget = BudgetOf(o.value(QStringLiteral("budget")).toArray());
    m.uncertainty = JsonNumberOf(o.value(QStringLiteral("uncertainty")));
    m.noUncertainty = o.value(QStringLiteral("noUncertainty")).toString();
    m.tur = JsonNumberOf(o.value(QStringLiteral("tur")));
    // Absent in records written before they were kept: those stated k = 2 for about 95 %.
    m.coverageFactor = JsonNumberOf(o.value(QStringLiteral("coverageFactor")));
    m.degreesOfFreedom = JsonNumberOf(o.value(QStringLiteral("degreesOfFreedom")));
    m.coverage = o.value(QStringLiteral("coverage")).toString();
    m.risk = JsonNumberOf(o.value(QStringLiteral("risk")));
    // Only a real boolean is taken over. Calling toBool on null would give false and turn a row
    // that was not decided into one that does not conform.
    const QJsonValue conforms = o.value(QStringLiteral("conforms"));
    if (conforms.isBool())
        m.conforms = conforms.toBool();
    return m;
}

// Reads a test and its rows; the schema matters only for the rows and is handed on to them.
RecordTest testOf(const QJsonObject &o, int schema)
{
    RecordTest test;
    test.name = o.value(QStringLiteral("name")).toString();
    test.verdict = TestVerdictNamed(o.value(QStringLiteral("verdict")).toString());
    test.phase = o.value(QStringLiteral("phase")).toString();
    test.start = timeOf(o.value(QStringLiteral("start")));
    test.end = timeOf(o.value(QStringLiteral("end")));
    for (const QJsonValue &m : o.value(QStringLiteral("measurements")).toArray())
        test.measurements.append(measurementOf(m.toObject(), schema));
    return test;
}

// Fills in the program, station, run and scope. Nothing is checked here: a missing part reads as
// an empty object, and its fields end up empty, unset or, for the scope's address, 0. The caller
// tests the run id afterwards.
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
    // Stays unset when the key is missing, so runObject leaves the key out again when the record
    // is written.
    r.duration = JsonNumberOf(run.value(QStringLiteral("duration")));
    r.state = run.value(QStringLiteral("state")).toString();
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

// The run's part; what older records lack (its state, its monotonic duration) stands only where known,
// so a stored record's document, and its digest, are what they were.
QJsonObject runObject(const RunRecord &r)
{
    QJsonObject run{{QStringLiteral("id"), r.runId},
                    {QStringLiteral("start"), timeValue(r.start)},
                    {QStringLiteral("end"), timeValue(r.end)},
                    {QStringLiteral("bench"), r.bench},
                    {QStringLiteral("mode"), r.mode},
                    {QStringLiteral("operator"), r.operatorName},
                    {QStringLiteral("serial"), r.serial},
                    {QStringLiteral("comments"), r.comments},
                    {QStringLiteral("log"), textOrNull(r.log)}};
    // The key is left out altogether here; a null in its place would already change the document.
    if (!r.state.isEmpty())
        run.insert(QStringLiteral("state"), r.state);
    if (r.duration)
        run.insert(QStringLiteral("duration"), *r.duration);
    // Derived from the record on each writing; readParts does not read it back.
    if (const std::optional<double> moved = r.clockMoved())
        run.insert(QStringLiteral("clockMoved"), *moved);
    return run;
}

} // namespace

// Builds the whole document. It is also the base of RecordToJson, so the journal's object form and
// the text form cannot drift apart.
QJsonObject RecordObject(const RunRecord &r)
{
    QJsonArray tests;
    for (const RecordTest &test : r.tests)
        tests.append(TestObject(test));
    // The current schema number is written whatever schema the record was read from. The kind and
    // nominal that inferKind worked out for a first-schema row are then written as if they had
    // been stated.
    const QJsonObject root{
        {QStringLiteral("schema"), RunRecord::kSchema},
        {QStringLiteral("program"), QJsonObject{{QStringLiteral("name"), r.programName},
                                                {QStringLiteral("version"), r.programVersion},
                                                {QStringLiteral("build"), r.programBuild}}},
        {QStringLiteral("station"), QJsonObject{{QStringLiteral("host"), r.host}, {QStringLiteral("user"), r.user}}},
        {QStringLiteral("run"), runObject(r)},
        {QStringLiteral("scope"), QJsonObject{{QStringLiteral("model"), r.scopeModel},
                                              {QStringLiteral("firmware"), r.scopeFirmware},
                                              {QStringLiteral("serial"), r.scopeSerial},
                                              {QStringLiteral("address"), r.scopeAddress},
                                              {QStringLiteral("identification"), r.scopeIdentification}}},
        {QStringLiteral("bench"), benchArray(r)},
        {QStringLiteral("compensationFiles"), filesArray(r)},
        {QStringLiteral("standards"), standardsArray(r)},
        {QStringLiteral("calibration"), detailsObject(r.details)},
        {QStringLiteral("selfCalibration"), selfCalibrationValue(r)},
        {QStringLiteral("tests"), tests},
        {QStringLiteral("decisionRule"), DecisionRuleName(r.decisionRule)},
        {QStringLiteral("sequenceVerdict"), textOrNull(RunStateName(r.sequenceVerdict))},
    };
    return root;
}

// Indented for human readers; the content is the same as that of RecordObject.
QByteArray RecordToJson(const RunRecord &r)
{
    return QJsonDocument(RecordObject(r)).toJson(QJsonDocument::Indented);
}

// Parses the text and leaves the checks of the content to RecordFromObject. A document whose top
// level is an array gives an empty object there and is refused for its schema. The error pointer
// may be null.
std::optional<RunRecord> RecordFromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    return RecordFromObject(document.object(), error);
}

std::optional<RunRecord> RecordFromObject(const QJsonObject &root, QString *error)
{
    // Sets the error text if the caller asked for one and returns nullopt, so that each refusal
    // below is a single return.
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    // A missing or non-numeric schema reads as 0 and is refused. A number above the current one is
    // refused too, since its fields could mean something this reader does not know.
    const int schema = root.value(QStringLiteral("schema")).toInt();
    if (schema < 1 || schema > RunRecord::kSchema)
        return fail(QStringLiteral("no record of a known schema"));
    RunRecord r;
    readParts(r, root);
    // The run id is the one field a record cannot do without; everything else may be missing.
    if (r.runId.isEmpty())
        return fail(QStringLiteral("a record without a run id"));
    for (const QJsonValue &i : root.value(QStringLiteral("bench")).toArray()) {
        const QJsonObject o = i.toObject();
        // The first schema listed the scope among the bench; it is the item under test, not a reference.
        if (o.value(QStringLiteral("role")).toString() == QLatin1String("scope"))
            continue;
        // Given by position in the order of RecordInstrument: role, address, identification, name.
        // That is not the order in which benchArray writes the keys.
        r.instruments.append({o.value(QStringLiteral("role")).toString(), o.value(QStringLiteral("address")).toInt(),
                              o.value(QStringLiteral("identification")).toString(),
                              o.value(QStringLiteral("name")).toString()});
    }
    for (const QJsonValue &f : root.value(QStringLiteral("compensationFiles")).toArray())
        r.compensationFiles.append({f.toObject().value(QStringLiteral("name")).toString(),
                                    timeOf(f.toObject().value(QStringLiteral("modified")))});
    readCalibration(r, root);
    const QJsonValue selfCal = root.value(QStringLiteral("selfCalibration"));
    // When the value is null the two reads below give an empty result and 0 seconds.
    r.selfCalibrationRan = selfCal.isObject();
    r.selfCalibrationResult = selfCal.toObject().value(QStringLiteral("result")).toString();
    r.selfCalibrationSeconds = selfCal.toObject().value(QStringLiteral("duration")).toDouble();
    // The first schema kept only the message; its success message is the one that says so.
    r.selfCalibrationPassed = schema < 2 ? r.selfCalibrationResult.contains(QLatin1String("succesfully performed"))
                                         : selfCal.toObject().value(QStringLiteral("passed")).toBool();
    // The schema goes along because the layout of the rows depends on it.
    for (const QJsonValue &t : root.value(QStringLiteral("tests")).toArray())
        r.tests.append(testOf(t.toObject(), schema));
    r.sequenceVerdict = RunStateNamed(root.value(QStringLiteral("sequenceVerdict")).toString());
    // A missing or unknown rule name is read as simple acceptance, so such a record is not treated
    // as guarded.
    r.decisionRule = DecisionRuleNamed(root.value(QStringLiteral("decisionRule")).toString())
                         .value_or(DecisionRule::SimpleAcceptance);
    return r;
}

// Assumes the current schema, because a single test carries no schema number; a test taken out of
// an older document has to be read through RecordFromObject.
RecordTest TestFromObject(const QJsonObject &object)
{
    return testOf(object, RunRecord::kSchema);
}

// Like TestFromObject, for a single row: the kind is read from its key and never inferred from the
// limits.
RecordMeasurement MeasurementFromObject(const QJsonObject &object)
{
    return measurementOf(object, RunRecord::kSchema);
}
