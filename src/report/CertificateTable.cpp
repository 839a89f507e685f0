/*
 * Turns one test's graded measurements into blocks of positioned text lines for a certificate.
 * blocks walks the rows as left, has partnerOf find each one's row as found, and hands both to
 * rowBlock, which sets the table row from rowLine above the notes worded by uncertaintyText. The
 * result column and the note both follow the same decision rule. A list of used rows made in
 * blocks links the steps: partnerOf marks rows in it, and those still unmarked at the end are
 * printed as found only.
 */
#include "report/CertificateTable.h"

#include "results/Coverage.h"
#include "results/MarginUsed.h"
#include "results/RecordDecimal.h"
#include "results/Uncertainty.h"

#include <algorithm>
#include <cmath>

namespace {

// Either limit may be absent, so the pair is tested first; otherwise a two-sided row would show
// just its lower bound.
QString limitsText(const RecordMeasurement &m)
{
    if (m.low && m.high)
        return m.valueText(*m.low) + QStringLiteral(" .. ") + m.valueText(*m.high);
    if (m.low)
        return QStringLiteral(">= ") + m.valueText(*m.low);
    if (m.high)
        return QStringLiteral("<= ") + m.valueText(*m.high);
    return QStringLiteral("-");
}

// The mark for no verdict begins with a space, which callers trim when they set it inside a
// sentence.
QString verdictText(TestVerdict verdict)
{
    return verdict == TestVerdict::None ? QStringLiteral(" ????") : TestVerdictName(verdict);
}

QString verdictText(RowVerdict verdict)
{
    return verdict == RowVerdict::None ? QStringLiteral(" ????") : RowVerdictName(verdict);
}

// The rows of a record that keeps no uncertainty (written before it was kept) show none.
bool keepsUncertainty(const RecordMeasurement &m)
{
    return m.uncertainty || !m.noUncertainty.isEmpty();
}

// The common statement of the certificate's note: k = 2 for about 95 %. Records written before k was
// kept used it.
bool commonCoverage(const RecordMeasurement &m)
{
    // A missing factor counts as common, so once this returns false the factor is surely set and
    // coverageText may dereference it.
    return !m.coverageFactor || (*m.coverageFactor == 2.0 && (m.coverage.isEmpty() || m.coverage == QLatin1String("about 95 %")));
}

QString coverageText(const RecordMeasurement &m)
{
    if (commonCoverage(m))
        return QStringLiteral("k = 2");
    QString text = QStringLiteral("k = %1, %2").arg(QString::number(*m.coverageFactor, 'g', 3), m.coverage);
    if (m.degreesOfFreedom)
        text += QStringLiteral(", %1 degrees of freedom").arg(QString::number(*m.degreesOfFreedom, 'g', 3));
    return text;
}

QString percentText(double probability)
{
    // Two significant digits: 0.034 becomes "3.4 %".
    return QString::number(probability * 100.0, 'g', 2) + QStringLiteral(" %");
}

// Under simple acceptance, the probability that the decision is wrong, where it is above 2 %: for a
// pass that the true value lies outside the limits, for a fail that it lies within them.
QString riskText(const RecordMeasurement &m)
{
    if (!m.risk || m.verdict == RowVerdict::None)
        return {};
    if (m.verdict == RowVerdict::Pass && *m.risk > kGuardedRisk)
        return QStringLiteral("; %1 probability outside the limits").arg(percentText(*m.risk));
    // The risk is the probability of lying outside the limits, so a fail is judged by its
    // complement: a risk of 0.9 leaves 10 % within them.
    if (m.verdict == RowVerdict::Fail && 1.0 - *m.risk > kGuardedRisk)
        return QStringLiteral("; %1 probability within the limits").arg(percentText(1.0 - *m.risk));
    return {};
}

} // namespace

QString CertificateTable::readingShown(const RecordMeasurement &row)
{
    // The place comes from the logarithm of U, so U must be positive and finite; written as !(U >
    // 0), the test turns away NaN too.
    if (!row.measured || row.kind == LimitKind::Count || !row.uncertainty || !(*row.uncertainty > 0)
        || !std::isfinite(*row.uncertainty))
        return row.readingText();
    // U has two significant digits: its last one is the place the reading is rounded to (ILAC-P14).
    const int place = static_cast<int>(std::floor(std::log10(*row.uncertainty))) - 1;
    const double scale = std::pow(10.0, -place);
    const double rounded = RecordDecimal(std::round(*row.measured * scale) / scale);
    RecordMeasurement shown = row;
    // Zero has no logarithm, so a reading that rounds to zero takes one digit.
    shown.digits = rounded == 0 ? 1 : std::max(1, static_cast<int>(std::floor(std::log10(std::fabs(rounded)))) - place + 1);
    return shown.valueText(rounded);
}

// Rounds down so that a ratio is not overstated: 3.99 gives "3.9:1", which still agrees with a
// "(below 4:1)" beside it. From 10 upwards the decimal is dropped, so 190.7 gives "190:1".
QString CertificateTable::ratioText(double tur)
{
    const QString ratio = tur >= 10 ? QString::number(std::floor(tur), 'f', 0) : QString::number(std::floor(tur * 10) / 10, 'f', 1);
    return ratio + QStringLiteral(":1");
}

QString CertificateTable::uncertaintyValue(const RecordMeasurement &row)
{
    if (!row.uncertainty)
        return {};
    // Below a picounit the prefixes end: the number in exponent form, never a rounded zero.
    if (*row.uncertainty > 0 && *row.uncertainty < 1e-12)
        return QString::number(*row.uncertainty, 'e', 1) + QLatin1Char(' ') + row.unit;
    // Just the digits change in the copy, so U goes through the same valueText as the limits and
    // the reading.
    RecordMeasurement twoDigits = row;
    twoDigits.digits = 2;
    return twoDigits.valueText(*row.uncertainty);
}

QString CertificateTable::resultText(const RecordMeasurement &row, DecisionRule rule)
{
    // These rows have no conformity to state, so they show the verdict as graded; past this point
    // conforms decides.
    if (!IsGuarded(rule) || row.verdict == RowVerdict::None || row.kind == LimitKind::Count
        || !keepsUncertainty(row))
        return verdictText(row.verdict);
    // An empty conforms means undecided and must be caught before it is dereferenced below.
    if (!row.conforms)
        return QStringLiteral(" ????");
    if (*row.conforms)
        return QStringLiteral("PASS");
    return row.verdict == RowVerdict::Pass ? QStringLiteral("NONCONFORM") : QStringLiteral("FAIL");
}

QString CertificateTable::uncertaintyText(const RecordMeasurement &row, DecisionRule rule)
{
    // An empty text tells rowBlock to leave the note out.
    if (row.verdict == RowVerdict::None || row.kind == LimitKind::Count || !keepsUncertainty(row))
        return {};
    QString text;
    if (row.uncertainty) {
        text = QStringLiteral("U = %1 (%2)").arg(uncertaintyValue(row), coverageText(row));
        if (row.tur)
            text += QStringLiteral(", TUR %1%2").arg(ratioText(*row.tur), *row.tur < kLowestTur ? QStringLiteral(" (below 4:1)")
                                                                                                : QString());
        // The risk belongs to simple acceptance; under a guarded rule the conformity added at the
        // end takes its place.
        if (!IsGuarded(rule))
            text += riskText(row);
    } else {
        text = QStringLiteral("no U: ") + row.noUncertainty;
    }
    // This follows both branches above, so a row without U reads "no U: " with its reason and then
    // "; not decided without U".
    if (IsGuarded(rule)) {
        if (!row.conforms)
            text += QStringLiteral("; not decided without U");
        else if (*row.conforms)
            text += QStringLiteral("; conforms");
        else if (row.verdict == RowVerdict::Pass)
            text += QStringLiteral("; passed as graded, does not conform: within U of a limit");
        else
            text += QStringLiteral("; does not conform");
    }
    return text;
}

// The widths count characters, which line up because the font is fixed-pitch. The share used is
// padded on the left so that its percent signs stand in one column; the result is set as it comes,
// uncut.
CertificateLine CertificateTable::tableLine(const QString &labels, const QString &limits, const QString &measured,
                                            const QString &used, const QString &result)
{
    return CertificateLine::of(CertificateLine::monoFont(), 8, 4.2,
                               {{kLabels.x, CertificateLine::fitted(labels, kLabels.width)},
                                {kLimits.x, CertificateLine::fitted(limits, kLimits.width)},
                                {kMeasured.x, CertificateLine::fitted(measured, kMeasured.width)},
                                {kUsed.x, used.rightJustified(kUsed.width)},
                                {kResult.x, result}});
}

CertificateLine CertificateTable::rowLine(const RecordMeasurement &m, DecisionRule rule)
{
    const std::optional<double> used = m.used();
    CertificateLine line = tableLine(m.labels.join(QLatin1Char(' ')), limitsText(m),
                                     m.measured ? readingShown(m) : QStringLiteral("-"),
                                     used ? QString::number(std::lround(*used)) + QStringLiteral(" %") : QStringLiteral("-"),
                                     resultText(m, rule));
    // The bar keeps the unrounded share: 84.6 prints as "85 %" but is drawn as 84.6.
    line.barPercent = used;
    line.warning = MarginWarning(m);
    return line;
}

CertificateLine CertificateTable::noteLine(const QString &text)
{
    return CertificateLine::of(CertificateLine::sansFont(), 7, 3.6, {{kLabels.x + 4.0, text}});
}

// The used list runs parallel to the as-found rows, and a match is marked so that it is not given
// out twice: with repeated labels the first row pairs with the first, the second with the second.
// The pointer returned points into asFound, which must outlive its use.
const RecordMeasurement *CertificateTable::partnerOf(const RecordMeasurement &row, const RecordTest *asFound,
                                                     QList<bool> &used)
{
    if (!asFound)
        return nullptr;
    for (qsizetype i = 0; i < asFound->measurements.size(); ++i)
        if (!used[i] && asFound->measurements[i].labels == row.labels) {
            used[i] = true;
            return &asFound->measurements[i];
        }
    return nullptr;
}

// phased says whether the run has an as-found pass at all, which a null asFound alone cannot tell:
// with phased set, null means this row was not measured before; without it, nothing is said about
// as found.
CertificateBlock CertificateTable::rowBlock(const RecordMeasurement &row, const RecordMeasurement *asFound, bool phased,
                                            DecisionRule rule)
{
    CertificateBlock block{rowLine(row, rule)};
    if (const QString u = uncertaintyText(row, rule); !u.isEmpty())
        block.append(noteLine((phased ? QStringLiteral("As left: ") : QString()) + u));
    if (!phased)
        return block;
    if (!asFound) {
        block.append(noteLine(QStringLiteral("As found: not measured")));
        return block;
    }
    QString found = QStringLiteral("As found: %1 %2")
                        .arg(asFound->measured ? readingShown(*asFound) : QStringLiteral("-"), resultText(*asFound, rule).trimmed());
    if (const QString u = uncertaintyText(*asFound, rule); !u.isEmpty())
        found += QStringLiteral(", ") + u;
    block.append(noteLine(found));
    return block;
}

QList<CertificateBlock> CertificateTable::blocks(const RecordTest &test, const RecordTest *asFound, DecisionRule rule)
{
    const QString verdict = QStringLiteral("Test: ") + verdictText(test.verdict);
    const QString heading = asFound ? QStringLiteral("As found: %1   As left: %2").arg(verdictText(asFound->verdict).trimmed(),
                                                                                  verdictText(test.verdict).trimmed())
                                    : verdict;
    // The heading with two verdicts is longer, so it starts further left, at the Measured column.
    const double headingX = asFound ? kMeasured.x : kResult.x - 7.0;
    // The test's heading and the table's head stay with its first row.
    CertificateBlock head{CertificateLine::of(CertificateLine::sansFont(), 11, 6.0, {{kLabels.x, test.name}, {headingX, heading}}),
                          tableLine(QLatin1String(kLabels.title), QLatin1String(kLimits.title),
                                    QLatin1String(kMeasured.title), QLatin1String(kUsed.title), QLatin1String(kResult.title))};
    QList<CertificateBlock> blocks;
    // Without an as-found test the list is empty, so the loop over leftover rows does not run and
    // asFound is not dereferenced there.
    QList<bool> used(asFound ? asFound->measurements.size() : 0, false);
    for (const RecordMeasurement &row : test.measurements) {
        // partnerOf marks the list here, so this loop must finish before the leftover rows are
        // picked out.
        CertificateBlock block = rowBlock(row, partnerOf(row, asFound, used), asFound != nullptr, rule);
        if (blocks.isEmpty())
            block = head + block;
        blocks.append(block);
    }
    // Rows found before the adjustment that the pass after it did not measure again.
    for (qsizetype i = 0; i < used.size(); ++i) {
        if (used[i])
            continue;
        // Passed as not phased, since the row itself is the one as found: it gets neither an "As
        // left: " prefix nor an "As found" line, and its own note follows.
        CertificateBlock block = rowBlock(asFound->measurements[i], nullptr, false, rule);
        block.append(noteLine(QStringLiteral("As found only: not measured as left")));
        // When nothing was measured as left, the first leftover row carries the head instead.
        blocks.append(blocks.isEmpty() ? head + block : block);
    }
    // A test without rows still prints its heading and head. This check must come before the gap
    // is appended, after which the list is no longer empty.
    if (blocks.isEmpty())
        blocks.append(head + CertificateBlock{tableLine(QStringLiteral("no row recorded"), QString(), QString(), QString(), QString())});
    blocks.append({CertificateLine::gap()});
    return blocks;
}

// The words start where a single verdict would stand in a test's heading.
CertificateBlock CertificateTable::notPerformed(const QString &name)
{
    return {CertificateLine::of(CertificateLine::sansFont(), 11, 6.0, {{kLabels.x, name}, {kResult.x - 7.0, QStringLiteral("not performed")}}),
            CertificateLine::gap()};
}
