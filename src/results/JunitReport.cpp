#include "results/JunitReport.h"

#include <QXmlStreamWriter>

namespace {

QString seconds(const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() || !end.isValid())
        return QStringLiteral("0");
    return QString::number(start.msecsTo(end) / 1000.0, 'f', 3);
}

void property(QXmlStreamWriter &xml, const QString &name, const QString &value)
{
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("value"), value);
    xml.writeEndElement();
}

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
        property(xml, QStringLiteral("bench.%1.%2").arg(i.role).arg(i.address), i.identification);
    if (!r.sequenceVerdict.isEmpty())
        property(xml, QStringLiteral("sequenceVerdict"), r.sequenceVerdict);
    xml.writeEndElement();
}

QString failingRows(const RecordTest &test)
{
    QStringList rows;
    for (const RecordMeasurement &m : test.measurements)
        if (m.verdict == QLatin1String("FAIL"))
            rows.append(m.line);
    return rows.join(QLatin1Char('\n'));
}

void testCase(QXmlStreamWriter &xml, const RunRecord &r, const RecordTest &test)
{
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), test.name);
    xml.writeAttribute(QStringLiteral("classname"), r.scopeModel);
    xml.writeAttribute(QStringLiteral("time"), seconds(test.start, test.end));
    if (test.verdict == QLatin1String("FAIL")) {
        xml.writeStartElement(QStringLiteral("failure"));
        xml.writeAttribute(QStringLiteral("message"), QStringLiteral("Test Failed."));
        xml.writeCharacters(failingRows(test));
        xml.writeEndElement();
    } else if (test.verdict == QLatin1String("STOPPED")) {
        xml.writeStartElement(QStringLiteral("error"));
        xml.writeAttribute(QStringLiteral("message"), QStringLiteral("Test Sequence Terminated by Operator."));
        xml.writeEndElement();
    } else if (test.verdict != QLatin1String("PASS")) {
        xml.writeStartElement(QStringLiteral("skipped"));
        xml.writeAttribute(QStringLiteral("message"), QStringLiteral("no verdict"));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

int count(const RunRecord &r, const QString &verdict)
{
    int n = 0;
    for (const RecordTest &test : r.tests)
        n += test.verdict == verdict ? 1 : 0;
    return n;
}

} // namespace

QByteArray JunitReport(const RunRecord &r)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeStartElement(QStringLiteral("testsuite"));
    QString name = r.scopeModel;
    if (!r.scopeSerial.isEmpty())
        name += QLatin1Char(' ') + r.scopeSerial;
    const int tests = static_cast<int>(r.tests.size());
    const int failures = count(r, QStringLiteral("FAIL"));
    const int errors = count(r, QStringLiteral("STOPPED"));
    const int passed = count(r, QStringLiteral("PASS"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("skipped"), QString::number(tests - failures - errors - passed));
    xml.writeAttribute(QStringLiteral("timestamp"), r.start.toUTC().toString(Qt::ISODate));
    xml.writeAttribute(QStringLiteral("hostname"), r.host);
    xml.writeAttribute(QStringLiteral("time"), seconds(r.start, r.end));
    properties(xml, r);
    for (const RecordTest &test : r.tests)
        testCase(xml, r, test);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
