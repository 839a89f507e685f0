#pragma once

#include "report/CertificateLine.h"
#include "results/CertificateNumbers.h"
#include "station/Laboratory.h"
#include "station/RunRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class PrinterObject;

// The certificate of one run, as a lab files it: who verified which scope on which bench, every row
// with its limits, reading and the share of its tolerance used, the verdicts, and lines to sign. It is
// laid out on A4 pages first, so every page knows the page count and no row is split across pages.
class Certificate
{
public:
    using Line = CertificateLine;
    using Block = CertificateBlock;

    // Who issues it and under which number; a certificate without a number is a draft of the layout.
    struct Issue
    {
        Laboratory lab;
        IssuedCertificate certificate;
        QDate printed;   // the day this print is made (a copy's differs from the issue)
    };

    // catalogue: the names of every test of a verification, in order; a test that did not run is
    // listed "not performed".
    Certificate(const RunRecord &record, const QStringList &catalogue, const Issue &issue = {});

    const Issue &issue() const { return m_issue; }
    // The certificate's blocks in order; each page holds whole blocks.
    const QList<Block> &blocks() const { return m_blocks; }
    // The blocks of each page.
    QList<QList<Block>> pages() const;
    // The whole text, line by line, cells joined with blanks (what the page shows, for tests and logs).
    QStringList text() const;
    // Prints the certificate as one document; false when the printer failed.
    bool print(PrinterObject &printer) const;
    // "PASS" only when the self calibration and every test of the catalogue ran and passed (and a full
    // sequence, if one ran, passed); "FAIL" when one failed; " ????" otherwise.
    static QString overallVerdict(const RunRecord &record, const QStringList &catalogue);
    // The overall verdict in words; a partial verification says so.
    static QString overallStatement(const RunRecord &record, const QStringList &catalogue);
    // Under guarded acceptance, the graded rows of the tests as last run that passed as graded but do
    // not conform, and those without U (not decided); none under simple acceptance.
    struct Conformance
    {
        int nonconforming = 0;
        int undecided = 0;
    };
    static Conformance conformance(const RunRecord &record, const QStringList &catalogue);
    // The decision rule in words with its reference, and what U and TUR are where the rows state them.
    static QStringList decisionRuleText(const RunRecord &record);
    // The tests of the catalogue that did not run.
    static QStringList notPerformed(const RunRecord &record, const QStringList &catalogue);
    // Where the calibration departed from the procedure or left something out, one line each.
    static QStringList deviations(const RunRecord &record, const QStringList &catalogue, const Laboratory &lab);

private:
    void addLaboratory();
    void addCustomer(const RunRecord &r);
    void addMethod(const RunRecord &r);
    void addStandards(const RunRecord &r);
    void addDeviations(const RunRecord &r, const QStringList &catalogue);
    void addHeader(const RunRecord &r);
    void addScope(const RunRecord &r);
    void addBench(const RunRecord &r);
    // The test at index in the record, beside its run as found where it has one.
    void addTest(const RunRecord &r, qsizetype index);
    void addNotPerformed(const QString &name);
    void addEnd(const RunRecord &r, const QStringList &catalogue);
    void addDecisionRule(const RunRecord &r);

    QList<Block> m_blocks;
    Issue m_issue;
};
