/*
 * Turns a finished run record into a JUnit XML document held in memory. The record is first
 * reduced to a flat list of cases, each with an outcome that is empty, "failure" or "error", and
 * only then is the XML written from that list. The outcome string links the two halves: it is the
 * name of the child element written for a case and also the key the totals count by. Writing goes
 * strictly forward through one stream writer, so the attributes of an element have to be written
 * before its children.
 */
#include "results/JunitReport.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// Wall-clock time between the two stamps in seconds with three decimals, so 1234 ms gives "1.234";
// a missing start or end gives "0", which keeps the time attribute numeric.
QString seconds(const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() || !end.isValid())
        return QStringLiteral("0");
    return QString::number(start.msecsTo(end) / 1000.0, 'f', 3);
}

// Writes one name and value pair as an empty element with two attributes; it must be called while
// the surrounding properties element is open.
void property(QXmlStreamWriter &xml, const QString &name, const QString &value)
{
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("value"), value);
    xml.writeEndElement();
}

// Writes the identities of program, bench and scope. Each instrument gets its own property named
// by role and address, so a role "dmm" at address 22 becomes "bench.dmm.22".
void properties(QXmlStreamWriter &xml, const RunRecord &r)
{
    xml.writeStartElement(QStringLiteral("properties"));
    property(xml, QStringLiteral("run.id"), r.runId);
    property(xml, QStringLiteral("program"), r.programName + QLatin1Char(' ') + r.programVersion);
    property(xml, QStringLiteral("bench"), r.bench);
    property(xml, QStringLiteral("mode"), r.mode);
    property(xml, QStringLiteral("scope.model"), r.scopeModel);
    property(xml, QStringLiteral("scope.firmware"), r.scopeFirmware);
    property(xml, QStringLiteral("scope.serial"), r.scopeSerial);
    property(xml, QStringLiteral("scope.identification"), r.scopeIdentification);
    for (const RecordInstrument &i : r.instruments)
        property(xml, QStringLiteral("bench.%1.%2").arg(i.role).arg(i.address), i.name + QStringLiteral(": ") + i.identification);
    // A run without a sequence verdict gets no such property, just as casesOf adds no "Full
    // Sequence" case for it.
    if (r.sequenceVerdict != RunState::None)
        property(xml, QStringLiteral("sequenceVerdict"), RunStateName(r.sequenceVerdict));
    xml.writeEndElement();
}

// The report lines of the rows graded Fail, one per line; empty when no row failed, and writeCase
// then writes no text.
QString failingRows(const RecordTest &test)
{
    QStringList rows;
    for (const RecordMeasurement &m : test.measurements)
        if (m.verdict == RowVerdict::Fail)
            rows.append(m.line);
    return rows.join(QLatin1Char('\n'));
}

// Under guarded acceptance the rows that passed as graded but do not conform, and those not decided.
QStringList rowsWhose(const RecordTest &test, std::optional<bool> conforms)
{
    // The comparison is between optionals: false picks rows decided as not conforming, and nullopt
    // picks rows with no decision at all. Count rows are left out, so they cannot turn a passed
    // test into an error.
    QStringList rows;
    for (const RecordMeasurement &m : test.measurements)
        if (m.verdict == RowVerdict::Pass && m.kind != LimitKind::Count && m.conforms == conforms)
            rows.append(m.line);
    return rows;
}

// One case of the report: a test, the self calibration or the full sequence, with what went wrong.
struct Case
{
    QString name;
    QString seconds;
    QString outcome;   // "failure", "error", or "" for a pass
    QString message;
    QString text;
};

// A test without a verdict is no pass: an error, so no CI shows it green. Under guarded acceptance a
// test that passed as graded with a row that does not conform fails, one with a row not decided is an
// error. A test of an as-found and as-left run is named with its phase.
Case testCase(const RecordTest &test, DecisionRule rule)
{
    const QString name = test.title();
    // Starts as a pass, with an empty outcome; the branches below replace it for everything else.
    Case c{name, seconds(test.start, test.end), {}, {}, {}};
    // Only a passed test is examined here; one that failed or was stopped keeps that outcome under
    // every rule.
    if (test.verdict == TestVerdict::Pass && IsGuarded(rule)) {
        // Rows that do not conform are looked for before undecided ones. With one of the first and
        // two of the second the test is a failure, and its text lists only the one row.
        if (const QStringList rows = rowsWhose(test, false); !rows.isEmpty())
            return {name, c.seconds, QStringLiteral("failure"), QStringLiteral("does not conform under guarded acceptance"),
                    rows.join(QLatin1Char('\n'))};
        if (const QStringList rows = rowsWhose(test, std::nullopt); !rows.isEmpty())
            return {name, c.seconds, QStringLiteral("error"),
                    QStringLiteral("not decided under guarded acceptance: a row without U"), rows.join(QLatin1Char('\n'))};
    }
    if (test.verdict == TestVerdict::Fail)
        c = {name, c.seconds, QStringLiteral("failure"), QStringLiteral("Test Failed."), failingRows(test)};
    else if (test.verdict == TestVerdict::Stopped)
        c = {name, c.seconds, QStringLiteral("error"), QStringLiteral("Test Sequence Terminated by Operator."), {}};
    else if (test.verdict != TestVerdict::Pass)
        c = {name, c.seconds, QStringLiteral("error"), QStringLiteral("no verdict"), {}};
    return c;
}

// Collects the cases in report order: self calibration if it ran, then the tests, then the full
// sequence if it has a verdict handled below.
QList<Case> casesOf(const RunRecord &r)
{
    QList<Case> cases;
    if (r.selfCalibrationRan)
        cases.append({QStringLiteral("Self Calibration"), QString::number(r.selfCalibrationSeconds, 'f', 3),
                      r.selfCalibrationPassed ? QString() : QStringLiteral("failure"),
                      r.selfCalibrationPassed ? QString() : r.selfCalibrationResult, {}});
    for (const RecordTest &test : r.tests)
        cases.append(testCase(test, r.decisionRule));
    // The sequence case carries no duration of its own and reports "0"; the time of the whole run
    // stands in the totals.
    if (r.sequenceVerdict == RunState::Failed)
        cases.append({QStringLiteral("Full Sequence"), QStringLiteral("0"), QStringLiteral("failure"),
                      QStringLiteral("Full Sequence Failed."), {}});
    else if (r.sequenceVerdict == RunState::Incomplete)
        cases.append({QStringLiteral("Full Sequence"), QStringLiteral("0"), QStringLiteral("error"),
                      QStringLiteral("Full Sequence Incomplete."), {}});
    else if (r.sequenceVerdict == RunState::Passed)
        cases.append({QStringLiteral("Full Sequence"), QStringLiteral("0"), {}, {}, {}});
    return cases;
}

// Writes one testcase. A pass has no child element, which is how JUnit readers recognise it;
// otherwise the outcome becomes the name of the child.
void writeCase(QXmlStreamWriter &xml, const RunRecord &r, const Case &c)
{
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), c.name);
    xml.writeAttribute(QStringLiteral("classname"), r.scopeModel);
    xml.writeAttribute(QStringLiteral("time"), c.seconds);
    if (!c.outcome.isEmpty()) {
        xml.writeStartElement(c.outcome);
        xml.writeAttribute(QStringLiteral("message"), c.message);
        if (!c.text.isEmpty())
            xml.writeCharacters(c.text);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Matches the outcome exactly, so a new outcome string in testCase or casesOf has to be counted in
// totals as well.
qsizetype count(const QList<Case> &cases, const QString &outcome)
{
    return std::count_if(cases.begin(), cases.end(), [&outcome](const Case &c) { return c.outcome == outcome; });
}

// The totals, on the suite and again on the report: some readers look only at one of them.
void totals(QXmlStreamWriter &xml, const RunRecord &r, const QList<Case> &cases)
{
    // These are attributes of the element opened last, so totals has to be called straight after
    // writeStartElement and before a child is written.
    xml.writeAttribute(QStringLiteral("tests"), QString::number(cases.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(count(cases, QStringLiteral("failure"))));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(count(cases, QStringLiteral("error"))));
    xml.writeAttribute(QStringLiteral("time"), seconds(r.start, r.end));
}

} // namespace

QByteArray JunitReport(const RunRecord &r)
{
    // All cases are built before writing begins, because their totals stand in the opening tags
    // ahead of them.
    const QList<Case> cases = casesOf(r);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    totals(xml, r, cases);
    xml.writeStartElement(QStringLiteral("testsuite"));
    QString name = r.scopeModel;
    if (!r.scopeSerial.isEmpty())
        name += QLatin1Char(' ') + r.scopeSerial;
    xml.writeAttribute(QStringLiteral("name"), name);
    totals(xml, r, cases);
    // No case is ever given a skipped outcome, so the number is fixed.
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("timestamp"), r.start.toUTC().toString(Qt::ISODate));
    xml.writeAttribute(QStringLiteral("hostname"), r.host);
    properties(xml, r);
    for (const Case &c : cases)
        writeCase(xml, r, c);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
