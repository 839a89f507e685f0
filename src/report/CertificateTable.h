#pragma once

#include "report/CertificateLine.h"
#include "station/RunRecord.h"

#include <QList>
#include <QString>

// The table of one test on a certificate: a row per graded measurement with its limits, reading, the
// share of the tolerance used and its result, and beneath it the row's expanded uncertainty, TUR and
// conformity; in an as-found and as-left run, each row as left with the same row as found beneath it.
class CertificateTable
{
public:
    // Where the table's columns stand (millimetres) and how many characters each holds at 8 points.
    struct Column
    {
        double x;
        int width;
        const char *title;
    };
    static constexpr Column kLabels{20.0, 30, "Row"};
    static constexpr Column kLimits{73.0, 25, "Limits"};
    static constexpr Column kMeasured{118.0, 13, "Measured"};
    static constexpr Column kUsed{142.0, 6, "Used"};
    static constexpr double kBarX = 154.0;
    static constexpr double kBarWidth = 14.0;   // 100 % of the tolerance; a row beyond it overflows to 120 %
    static constexpr double kBarHeight = 2.4;
    static constexpr Column kResult{172.0, 10, "Result"};

    // The blocks of a test: its heading and head with the first row, then a block per row. asFound is
    // the same test before the self calibration, or none.
    static QList<CertificateBlock> blocks(const RecordTest &test, const RecordTest *asFound, DecisionRule rule);
    static CertificateBlock notPerformed(const QString &name);
    // What a row's result column says: its verdict; under guarded acceptance its conformity, so a row that
    // passed as graded but lies within U of a limit is "NONCONFORM", one without U " ????".
    static QString resultText(const RecordMeasurement &row, DecisionRule rule);
    // The line beneath a row: U with its k (and coverage where it differs from k = 2 for about 95 %), TUR,
    // or why it has none; under simple acceptance the risk of the decision above 2 %, under guarded
    // acceptance the row's conformity;
    // empty for a row without a verdict, a count, or a record that keeps no uncertainty.
    static QString uncertaintyText(const RecordMeasurement &row, DecisionRule rule);
    // The expanded uncertainty as the row shows its numbers, with two significant digits ("110 µV").
    static QString uncertaintyValue(const RecordMeasurement &row);
    // The reading as the certificate shows it: rounded to the decimal place of U's last digit where the
    // row has U, else as the row shows it.
    static QString readingShown(const RecordMeasurement &row);
    // "190:1", "3.6:1".
    static QString ratioText(double tur);

private:
    static CertificateLine tableLine(const QString &labels, const QString &limits, const QString &measured,
                                     const QString &used, const QString &result);
    static CertificateLine rowLine(const RecordMeasurement &row, DecisionRule rule);
    static CertificateLine noteLine(const QString &text);
    static CertificateBlock rowBlock(const RecordMeasurement &row, const RecordMeasurement *asFound, bool phased,
                                     DecisionRule rule);
    // The row as found that answers a row as left: the first unused one with the same labels.
    static const RecordMeasurement *partnerOf(const RecordMeasurement &row, const RecordTest *asFound, QList<bool> &used);
};
