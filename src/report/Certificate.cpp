/*
 * Turns a run record into a certificate held as a list of blocks, each a group of lines that stays
 * together on a page. The constructor appends the blocks in the order they appear on paper, and
 * pages, text and print read that one list, so the plain text and the printout agree. Verdict,
 * conformity, statement and deviations are worked out by functions that need only the record, the
 * catalogue and, for deviations, the laboratory. Positions and heights are in millimetres until a
 * box is filled, which takes twips.
 */
#include "report/Certificate.h"

#include "core/Format.h"
#include "report/PageGeometry.h"
#include "report/PrintModule.h"
#include "station/PrinterObject.h"
#include "report/CertificateTable.h"
#include "results/MarginUsed.h"
#include "results/Uncertainty.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kTwipsPerMm = PageGeometry::kTwipsPerMm;
// Characters of a field's value that fit beside its name on one line.
constexpr qsizetype kNamesPerLine = 80;

constexpr double kLeft = kCertificatePage.left;
constexpr double kTop = kCertificatePage.top;
constexpr double kBottom = kCertificatePage.bottom;
constexpr double kNumberY = 10.0;   // the certificate's number, above the text of every page

const QString kSans = CertificateLine::sansFont();
const QString kMono = CertificateLine::monoFont();

constexpr uint32_t kScaleColour = 0xE0E0E0;   // the bar's 100 %
constexpr uint32_t kBarColour = 0x606060;
constexpr uint32_t kWarningColour = 0xC00000;
// Text is coloured by palette index through PrintAt, while the boxes above take a colour value
// through FillBox; the two kinds are not interchangeable.
constexpr int kRed = 12;   // palette

using Line = Certificate::Line;
using Block = Certificate::Block;
using Table = CertificateTable;

Line textLine(const QString &font, double points, double height, QList<Line::Cell> cells)
{
    return CertificateLine::of(font, points, height, std::move(cells));
}

Line sans(const QString &text, double points = 10, double height = 5.0)
{
    return CertificateLine::sans(text, points, height);
}

Line field(const QString &name, const QString &value)
{
    // The value starts 35 mm right of the name. An empty value prints as a dash, so the reader
    // sees that the field was considered; an empty name makes the line a continuation of the one
    // above.
    return textLine(kSans, 10, 5.0, {{kLeft, name}, {kLeft + 35.0, value.isEmpty() ? QStringLiteral("-") : value}});
}

Line gap(double height = 3.0)
{
    return CertificateLine::gap(height);
}

QString fitted(const QString &text, int width)
{
    return CertificateLine::fitted(text, width);
}

// Local time with its offset from UTC, so a certificate read elsewhere names the moment.
QString dateTime(const QDateTime &t)
{
    if (!t.isValid())
        return QStringLiteral("-");
    const QDateTime local = t.toLocalTime();
    // The offset is in seconds and can be negative. 7200 gives "UTC+02:00" and -12600 gives
    // "UTC-03:30"; the sign is added by hand because the time of day is built from the absolute
    // value. Zero leaves plain "UTC".
    const int offset = local.offsetFromUtc();
    QString zone = QStringLiteral("UTC");
    if (offset != 0)
        zone += (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                + QTime(0, 0).addSecs(std::abs(offset)).toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + zone;
}

// A test as found stands in the result only beside the same test as left.
bool asFound(const RecordTest &test)
{
    return test.asFound();
}

// The test of the catalogue as it last ran in the record (as left, where it ran before and after the
// self calibration); none when it did not run.
const RecordTest *lastRunOf(const RunRecord &r, const QString &name)
{
    // The search runs from the end, so a repeated test is represented by its latest run.
    for (auto test = r.tests.crbegin(); test != r.tests.crend(); ++test)
        if (test->name == name)
            return &*test;
    return nullptr;
}

// The same test as found before an as-left test (index into the record's tests); none when it has none.
const RecordTest *asFoundBefore(const RunRecord &r, qsizetype index)
{
    if (!r.tests[index].asLeft())
        return nullptr;
    // The nearest earlier run of the same name decides. If that run is not an as-found one the
    // result is null, and older runs are not searched.
    for (qsizetype i = index - 1; i >= 0; --i)
        if (r.tests[i].name == r.tests[index].name)
            return asFound(r.tests[i]) ? &r.tests[i] : nullptr;
    return nullptr;
}

// An as-found test that an as-left run of the same test follows is shown beside it, not alone.
bool shownWithAsLeft(const RunRecord &r, qsizetype index)
{
    // Mirrors asFoundBefore from the other side: the next run of the same name must point back to
    // this very entry. With a test recorded as found at index 0 and as left at index 1, index 0
    // gives true and is printed within the table of index 1.
    for (qsizetype i = index + 1; i < r.tests.size(); ++i)
        if (r.tests[i].name == r.tests[index].name)
            return asFound(r.tests[index]) && asFoundBefore(r, i) == &r.tests[index];
    return false;
}

bool selfCalibrationPassed(const RunRecord &r)
{
    return r.selfCalibrationRan && r.selfCalibrationPassed;
}

bool printLine(PrinterObject &printer, const Line &line, double y)
{
    printer.SetFont(line.font, line.points);
    for (const Line::Cell &cell : line.cells) {
        // A cell turns red for the exact texts FAIL and NONCONFORM, the overall verdict included,
        // or when it stands in the Used column of a line with a warning. That column is recognised
        // by its exact x, so its cells must be placed with Table::kUsed.x itself.
        const bool red = cell.text == QLatin1String("FAIL") || cell.text == QLatin1String("NONCONFORM")
                         || (line.warning && cell.x == Table::kUsed.x);
        if (!PrintAt(printer, cell.text, cell.x, y, red ? kRed : 0))
            return false;
    }
    if (!line.barPercent)
        return true;
    // The share is held to 0 to 120 %, so an extreme reading cannot run the bar across the page:
    // 150 % is drawn at 1.2 times the scale's width, still visibly past 100 %.
    const double share = std::clamp(*line.barPercent, 0.0, 120.0) / 100.0;
    // FillBox takes a size and a colour but no place, so an empty text is printed first to bring
    // the printer to the bar's corner.
    PrintAt(printer, QString(), Table::kBarX, y + 0.8, 0);
    // The scale is filled first and the bar over it. A share of zero leaves just the scale and
    // counts as success.
    return printer.FillBox(Table::kBarWidth * kTwipsPerMm, Table::kBarHeight * kTwipsPerMm, kScaleColour)
           && (share <= 0
               || printer.FillBox(Table::kBarWidth * share * kTwipsPerMm, Table::kBarHeight * kTwipsPerMm,
                                  line.warning ? kWarningColour : kBarColour));
}

// The certificate's number as every page carries it.
QString numberLine(const IssuedCertificate &c)
{
    return QStringLiteral("Certificate %1%2").arg(c.number, c.copy ? QStringLiteral(" (copy)") : QString());
}

double heightOf(const Block &block)
{
    double height = 0;
    for (const Line &line : block)
        height += line.height;
    return height;
}

QStringList wrapped(const QString &text, qsizetype width)
{
    return CertificateLine::wrapped(text, width);
}

QString stated(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("not stated") : text;
}

// The columns of the reference standards' table, at 8 points.
using Column = CertificateTable::Column;
constexpr Column kStdRole{20.0, 21, "Role"};
constexpr Column kStdModel{57.0, 17, "Make and model"};
constexpr Column kStdSerial{89.0, 12, "Serial"};
constexpr Column kStdCertificate{111.0, 13, "Certificate"};
constexpr Column kStdDue{135.0, 10, "Due"};
constexpr Column kStdStatus{154.0, 20, "Status"};

Line standardLine(const QStringList &cells)
{
    // Cells are matched to columns by position, so a caller passes at most six in this order. An
    // empty cell prints as a dash, and longer text is fitted to the column's width in characters.
    const Column columns[] = {kStdRole, kStdModel, kStdSerial, kStdCertificate, kStdDue, kStdStatus};
    Line line = textLine(kMono, 8, 4.2, {});
    for (qsizetype i = 0; i < cells.size(); ++i)
        line.cells.append({columns[i].x, fitted(cells[i].isEmpty() ? QStringLiteral("-") : cells[i], columns[i].width)});
    return line;
}

// What the table's status column says of a standard on the day of the calibration.
QString standardStatus(const RecordStandard &s, const QDate &day)
{
    // The order matters: a standard missing from the register says so even if its due date has
    // passed, because its date was not confirmed by the register.
    if (!s.registered)
        return QStringLiteral("not in register");
    if (s.overdueOn(day))
        return QStringLiteral("OVERDUE");
    return s.due.isValid() ? QStringLiteral("in date") : QStringLiteral("due date unknown");
}

QString standardName(const RecordStandard &s)
{
    // Trimming covers an empty role: make and model X with serial 12 gives "X serial 12". Without
    // a serial the word itself is left out.
    return (s.role + QLatin1Char(' ') + s.makeModel + (s.serial.isEmpty() ? QString() : QStringLiteral(" serial ") + s.serial))
        .trimmed();
}

QString numberText(double value)
{
    // One decimal in plain notation, so 23.46 prints as 23.5 and 23 as 23.0.
    return QString::number(value, 'f', 1);
}

} // namespace

Certificate::Certificate(const RunRecord &record, const QStringList &catalogue, const Issue &issue)
    : m_issue(issue)
{
    addHeader(record);
    addCustomer(record);
    addScope(record);
    addBench(record);
    addStandards(record);
    addMethod(record);
    // Tests appear in catalogue order, not in the order they ran, and repeated runs of one test
    // stand together. A name that matches no run gets its own block saying so.
    for (const QString &name : catalogue) {
        bool ran = false;
        for (qsizetype i = 0; i < record.tests.size(); ++i)
            if (record.tests[i].name == name) {
                addTest(record, i);
                // Set even when addTest prints nothing because the as-found run is shown with its
                // as-left one; the test did run.
                ran = true;
            }
        if (!ran)
            addNotPerformed(name);
    }
    // A test the catalogue does not name still belongs to the run.
    for (qsizetype i = 0; i < record.tests.size(); ++i)
        if (!catalogue.contains(record.tests[i].name))
            addTest(record, i);
    // The end comes last because it carries the verdict, the rule, the deviations and the
    // signature for all that stands above.
    addEnd(record, catalogue);
}

QStringList Certificate::notPerformed(const RunRecord &r, const QStringList &catalogue)
{
    QStringList names;
    // Catalogue order is kept, and one run is enough for a test to count as performed, whatever
    // its verdict.
    for (const QString &name : catalogue)
        if (!lastRunOf(r, name))
            names.append(name);
    return names;
}

QString Certificate::overallVerdict(const RunRecord &r, const QStringList &catalogue)
{
    // The item is certified as it left: a test as found that failed before the adjustment does not fail it.
    const auto failed = [](const RecordTest &t) { return !asFound(t) && t.verdict == TestVerdict::Fail; };
    // A failure counts from any recorded run that is not as found, including earlier repeats and
    // tests outside the catalogue. The pass below looks at the last run of each catalogue test
    // instead.
    if (r.sequenceVerdict == RunState::Failed || std::any_of(r.tests.begin(), r.tests.end(), failed))
        return QStringLiteral("FAIL");
    const Conformance rows = conformance(r, catalogue);
    // A row can pass as graded and still not conform under a guarded rule; one such row fails the
    // whole item.
    if (rows.nonconforming > 0)
        return QStringLiteral("FAIL");
    // A pass is a whole verification: the self calibration and every test of the catalogue, each passed.
    const bool sequenceOk = r.sequenceVerdict == RunState::None || r.sequenceVerdict == RunState::Passed;
    // The check for an empty catalogue is needed because all_of is true for an empty range, which
    // would let a run without tests pass.
    const bool everyTestPassed = !catalogue.isEmpty() && std::all_of(catalogue.begin(), catalogue.end(), [&r](const QString &name) {
        const RecordTest *test = lastRunOf(r, name);
        return test && test->verdict == TestVerdict::Pass;
    });
    if (sequenceOk && everyTestPassed && selfCalibrationPassed(r) && rows.undecided == 0)
        return QStringLiteral("PASS");
    // Neither failed nor fully passed. With eight of nine catalogue tests passed and the ninth not
    // run, lastRunOf gives null for the ninth and the result is this text. Callers compare with
    // PASS and FAIL and treat the rest as undecided.
    return QStringLiteral(" ????");
}

Certificate::Conformance Certificate::conformance(const RunRecord &r, const QStringList &catalogue)
{
    Conformance c;
    // Under simple acceptance both counts stay zero, so neither can change the verdict or the
    // statement.
    if (!IsGuarded(r.decisionRule))
        return c;
    for (const QString &name : catalogue) {
        const RecordTest *test = lastRunOf(r, name);
        if (!test)
            continue;
        for (const RecordMeasurement &m : test->measurements) {
            // Rows that were not graded and counts are left out of the guarded decision.
            if (m.verdict == RowVerdict::None || m.kind == LimitKind::Count)
                continue;
            // conforms has three states. Of three graded rows, one passed with no decision, one
            // passed but not conforming and one failed and not conforming, the counts become one
            // undecided and one nonconforming; the failed row is left to its own verdict.
            if (!m.conforms)
                ++c.undecided;
            else if (!*m.conforms && m.verdict == RowVerdict::Pass)
                ++c.nonconforming;
        }
    }
    return c;
}

QString Certificate::overallStatement(const RunRecord &r, const QStringList &catalogue)
{
    const QString verdict = overallVerdict(r, catalogue);
    const qsizetype missing = notPerformed(r, catalogue).size();
    const qsizetype performed = catalogue.size() - missing;
    // A pass needs no reservations: overallVerdict has already required the self calibration and
    // each catalogue test.
    if (verdict == QLatin1String("PASS"))
        return QStringLiteral("The oscilloscope passed the self calibration and all %1 tests of the performance "
                              "verification.").arg(catalogue.size());
    QString partial;
    // With nine tests in the catalogue and two missing, this reads 7 of 9 performed and 3
    // arguments are filled: 7, 9 and 2. Missing tests take precedence over the self calibration,
    // which is mentioned only when the tests are complete.
    if (missing > 0)
        partial = QStringLiteral("Partial verification: %1 of %2 tests performed; no statement is made for the %3 "
                                 "not performed.").arg(performed).arg(catalogue.size()).arg(missing);
    else if (!selfCalibrationPassed(r))
        partial = QStringLiteral("Partial verification: the self calibration did not pass in this run.");
    const Conformance rows = conformance(r, catalogue);
    // Rows that do not conform explain a failure, so they go in front of any partial text.
    // Undecided rows are mentioned only when no other reason has been found.
    if (rows.nonconforming > 0 && verdict == QLatin1String("FAIL"))
        partial = (QStringLiteral("Under guarded acceptance %1 rows that passed as graded do not conform. ")
                       .arg(rows.nonconforming)
                   + partial)
                      .trimmed();
    else if (rows.undecided > 0 && partial.isEmpty())
        partial = QStringLiteral("Under guarded acceptance %1 rows without an expanded uncertainty are not decided.")
                      .arg(rows.undecided);
    if (verdict == QLatin1String("FAIL"))
        return (QStringLiteral("The oscilloscope failed the performance verification. ") + partial).trimmed();
    // Reached with an empty text when all tests ran, the self calibration passed and no row is
    // undecided, so the cause has to be a verdict that is still open.
    return partial.isEmpty() ? QStringLiteral("A test ended without a verdict: no statement of conformity is made.")
                             : partial;
}

void Certificate::addHeader(const RunRecord &r)
{
    Block title{sans(QStringLiteral("Certificate of Performance Verification"), 16, 10.0)};
    const IssuedCertificate &c = m_issue.certificate;
    // Without a number the title stands alone, and the copy line is left out as well. The copy
    // line has an empty name, so it reads as a continuation of the number.
    if (!c.number.isEmpty()) {
        title.append(field(QStringLiteral("Certificate"), c.number));
        if (c.copy)
            title.append(field(QString(), QStringLiteral("Copy, printed %1").arg(m_issue.printed.toString(Qt::ISODate))));
    }
    m_blocks.append(title);
    addLaboratory();
    Block fields{field(QStringLiteral("Program"), (r.programName + QLatin1Char(' ') + r.programVersion).trimmed()),
                 field(QStringLiteral("Date and time"), dateTime(r.start)),
                 field(QStringLiteral("Station"), r.host),
                 field(QStringLiteral("Operator"), r.operatorName),
                 field(QStringLiteral("Comments"), r.comments)};
    // The date of issue is printed only where there is one; unlike the fields above, it gets no
    // dash when absent.
    if (c.issued.isValid())
        fields.append(field(QStringLiteral("Date of issue"), c.issued.toString(Qt::ISODate)));
    fields.append(gap());
    m_blocks.append(fields);
}

void Certificate::addLaboratory()
{
    // Only what the lab stated: an empty field is left out, never printed as a placeholder.
    const Laboratory &lab = m_issue.lab;
    Block block;
    if (!lab.name.isEmpty())
        block.append(sans(lab.name, 12, 6.0));
    for (const QString &line : lab.address.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        block.append(sans(line.trimmed(), 9, 4.5));
    // The filter drops parts that are empty or only spaces before joining, so a body without a
    // number prints alone, with no stray comma.
    const QString accreditation =
        QStringList{lab.accreditationBody, lab.accreditationNumber}.filter(QRegularExpression(QStringLiteral("\\S"))).join(QStringLiteral(", "));
    if (!accreditation.isEmpty())
        block.append(sans(QStringLiteral("Accredited: ") + accreditation, 9, 4.5));
    // With nothing stated the block is dropped whole; its closing gap would otherwise leave a hole
    // below the title.
    if (block.isEmpty())
        return;
    block.append(gap());
    m_blocks.append(block);
}

void Certificate::addCustomer(const RunRecord &r)
{
    const CalibrationDetails &d = r.details;
    Block block{sans(QStringLiteral("Customer"), 12, 6.5), field(QStringLiteral("Name"), stated(d.customerName))};
    const QStringList address = d.customerAddress.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line of the address carries the field's name and the others align below it. An
    // address without lines prints no field, while a missing name prints as "not stated".
    for (qsizetype i = 0; i < address.size(); ++i)
        block.append(field(i == 0 ? QStringLiteral("Address") : QString(), address[i].trimmed()));
    block.append(gap());
    m_blocks.append(block);
}

void Certificate::addStandards(const RunRecord &r)
{
    // Traceability: each reference standard with its serial, calibration certificate and due date.
    Block block{sans(QStringLiteral("Reference standards"), 12, 6.5),
                standardLine({QLatin1String(kStdRole.title), QLatin1String(kStdModel.title), QLatin1String(kStdSerial.title),
                              QLatin1String(kStdCertificate.title), QLatin1String(kStdDue.title),
                              QLatin1String(kStdStatus.title)})};
    // Standards are judged on the local date the run started, not on the day of printing, so a
    // later copy shows the same status. The printing date stands in only when the record has no
    // valid start.
    const QDate day = r.start.isValid() ? r.start.toLocalTime().date() : m_issue.printed;
    for (const RecordStandard &s : r.standards)
        block.append(standardLine({s.role, s.makeModel, s.serial, s.certificate,
                                   s.due.isValid() ? s.due.toString(Qt::ISODate) : QString(), standardStatus(s, day)}));
    if (r.standards.isEmpty())
        block.append(sans(QStringLiteral("none recorded"), 9, 4.5));
    block.append(gap());
    m_blocks.append(block);
}

void Certificate::addMethod(const RunRecord &r)
{
    const CalibrationDetails &d = r.details;
    const QString mode = r.mode.isEmpty() ? QStringLiteral("mode not recorded") : r.mode + QStringLiteral(" mode");
    QString temperature = d.temperature ? numberText(*d.temperature) + QStringLiteral(" °C") : QStringLiteral("not stated");
    // A temperature outside the laboratory's range is still printed, with the range after it;
    // deviations takes up the same temperature through the laboratory's own check.
    if (d.temperature && !m_issue.lab.temperatureValid(*d.temperature))
        temperature += QStringLiteral(", outside the valid range ") + m_issue.lab.temperatureRange();
    m_blocks.append({sans(QStringLiteral("Method and conditions"), 12, 6.5),
                     field(QStringLiteral("Procedure"), QStringLiteral("Performance verification of the TDS 400 series")),
                     field(QStringLiteral("Software"), QStringLiteral("%1 %2, %3").arg(r.programName, r.programVersion, mode).trimmed()),
                     field(QStringLiteral("Temperature"), temperature),
                     field(QStringLiteral("Humidity"),
                           d.humidity ? numberText(*d.humidity) + QStringLiteral(" % RH") : QStringLiteral("not stated")),
                     gap()});
}

QStringList Certificate::deviations(const RunRecord &r, const QStringList &catalogue, const Laboratory &lab)
{
    // The lines are gathered in a fixed order, from missing tests to details not stated. An empty
    // list means there is nothing to report, and addDeviations then prints "None."
    QStringList lines;
    const QStringList missing = notPerformed(r, catalogue);
    if (!missing.isEmpty())
        lines.append(QStringLiteral("Tests not performed: ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.'));
    if (!r.selfCalibrationRan)
        lines.append(QStringLiteral("The self calibration was not run."));
    // Rows without a verdict are named one by one, with the test and the row's labels, since such
    // a row supports no statement. The graded rows below are only counted.
    for (const RecordTest &test : r.tests)
        for (const RecordMeasurement &m : test.measurements)
            if (m.verdict == RowVerdict::None)
                lines.append(QStringLiteral("Without a verdict: %1, %2.").arg(test.name, m.labels.join(QLatin1Char(' '))));
    // Graded rows (not counts) of a record that keeps uncertainty, without U or with a low TUR.
    int withoutU = 0;
    int lowTur = 0;
    // All recorded runs are counted here, as found and repeated ones too, whereas conformance
    // looks at last runs only; the two counts can therefore differ.
    for (const RecordTest &test : r.tests)
        for (const RecordMeasurement &m : test.measurements) {
            if (m.verdict == RowVerdict::None || m.kind == LimitKind::Count)
                continue;
            // A true condition adds one and a false one adds nothing. A row without U counts only
            // if it carries a reason, so a record that kept no uncertainty at all adds no line.
            withoutU += !m.uncertainty && !m.noUncertainty.isEmpty();
            lowTur += m.tur && *m.tur < kLowestTur;
        }
    if (withoutU > 0)
        lines.append(QStringLiteral("No measurement uncertainty is stated for %1 graded rows; the reason stands beneath "
                                    "each.").arg(withoutU));
    if (lowTur > 0)
        lines.append(QStringLiteral("%1 graded rows have a test uncertainty ratio below 4:1.").arg(lowTur));
    if (r.mode == QLatin1String("manual"))
        lines.append(QStringLiteral("Manual mode: the operator set up the sources by hand in place of the automatic bench."));
    const QDate day = r.start.toLocalTime().date();
    if (r.standards.isEmpty())
        lines.append(QStringLiteral("No reference standard was identified on the bus: the standards used are not stated."));
    for (const RecordStandard &s : r.standards) {
        // At most one line for each standard: one missing from the register is reported as that,
        // even if it would be overdue too.
        if (!s.registered)
            lines.append(QStringLiteral("Reference standard %1 is not in the register.").arg(standardName(s)));
        else if (s.overdueOn(day))
            lines.append(QStringLiteral("Reference standard %1 was overdue for calibration (due %2).")
                             .arg(standardName(s), s.due.toString(Qt::ISODate)));
    }
    // The laboratory judges the temperature and returns a text; an empty one means there is no
    // problem to print.
    if (const QString problem = lab.temperatureProblem(r.details.temperature); !problem.isEmpty())
        lines.append(problem);
    const CalibrationDetails &d = r.details;
    QStringList unstated;
    // Each pair tells whether a detail was given and how it is called in the sentence. With only
    // the two climate values missing, the line reads "Not stated: ambient temperature, relative
    // humidity." A new detail needs just another pair.
    const std::pair<bool, const char *> given[] = {{!d.customerName.isEmpty(), "customer"},
                                                   {d.received.isValid(), "date received"},
                                                   {!d.condition.isEmpty(), "condition as received"},
                                                   {d.temperature.has_value(), "ambient temperature"},
                                                   {d.humidity.has_value(), "relative humidity"}};
    for (const auto &[isGiven, name] : given)
        if (!isGiven)
            unstated.append(QLatin1String(name));
    if (!unstated.isEmpty())
        lines.append(QStringLiteral("Not stated: ") + unstated.join(QStringLiteral(", ")) + QLatin1Char('.'));
    return lines;
}

void Certificate::addDeviations(const RunRecord &r, const QStringList &catalogue)
{
    Block block{gap(2.0), sans(QStringLiteral("Deviations and exclusions"), 11, 6.0)};
    const QStringList lines = deviations(r, catalogue, m_issue.lab);
    for (const QString &line : lines) {
        // At 9 points a line is allowed 95 characters, against 80 for a value at 10 points.
        // Continuation lines are indented by four spaces, so that each deviation can be told from
        // the next.
        const QStringList parts = wrapped(line, kNamesPerLine + 15);
        for (qsizetype i = 0; i < parts.size(); ++i)
            block.append(sans((i == 0 ? QString() : QStringLiteral("    ")) + parts[i], 9, 4.5));
    }
    if (lines.isEmpty())
        block.append(sans(QStringLiteral("None."), 9, 4.5));
    m_blocks.append(block);
}

void Certificate::addScope(const RunRecord &r)
{
    // An address of zero or less counts as unknown and prints as a dash through field. The date
    // received and the condition say "not stated" instead, matching the wording in the deviations.
    m_blocks.append({sans(QStringLiteral("Oscilloscope"), 12, 6.5),
                     field(QStringLiteral("Make"), QStringLiteral("Tektronix")),
                     field(QStringLiteral("Model"), r.scopeModel),
                     field(QStringLiteral("Firmware"), r.scopeFirmware),
                     field(QStringLiteral("Serial"), r.scopeSerial),
                     field(QStringLiteral("GPIB address"), r.scopeAddress > 0 ? QString::number(r.scopeAddress) : QString()),
                     field(QStringLiteral("Date received"),
                           stated(r.details.received.isValid() ? r.details.received.toString(Qt::ISODate) : QString())),
                     field(QStringLiteral("Condition"), stated(r.details.condition)),
                     gap()});
}

void Certificate::addBench(const RunRecord &r)
{
    Block block{sans(QStringLiteral("Reference instruments"), 12, 6.5)};
    for (const RecordInstrument &i : r.instruments) {
        // An instrument takes two lines: role, name and address first, then its identification in
        // the fixed-width font, starting beneath the name.
        block.append(textLine(kSans, 9, 4.5,
                              {{kLeft, i.role},
                               {kLeft + 35.0, i.name.isEmpty() ? QStringLiteral("-") : i.name},
                               {kLeft + 85.0, QStringLiteral("GPIB address %1").arg(i.address)}}));
        // The reply as the instrument gave it, so the very unit can be told.
        block.append(textLine(kMono, 8, 4.2,
                              {{kLeft + 35.0, i.identification.isEmpty() ? QStringLiteral("-") : i.identification}}));
    }
    if (r.instruments.isEmpty())
        block.append(sans(QStringLiteral("none recorded"), 9, 4.5));
    block.append(sans(QStringLiteral("Compensation files"), 10, 5.5));
    // The file's modification time is printed beside its name, which tells apart two versions of a
    // compensation file with the same name.
    for (const RecordFile &f : r.compensationFiles)
        block.append(textLine(kSans, 9, 4.5, {{kLeft, f.name}, {kLeft + 45.0, dateTime(f.modified)}}));
    if (r.compensationFiles.isEmpty())
        block.append(sans(QStringLiteral("none used"), 9, 4.5));
    // The recorded result is printed only when the self calibration ran; otherwise "not run"
    // replaces it.
    block.append(field(QStringLiteral("Self calibration"),
                       r.selfCalibrationRan ? r.selfCalibrationResult : QStringLiteral("not run")));
    block.append(gap());
    m_blocks.append(block);
}

void Certificate::addTest(const RunRecord &r, qsizetype index)
{
    // The as-found run is skipped here because the later as-left run prints both. A run without an
    // as-found partner passes null and is printed alone.
    if (shownWithAsLeft(r, index))
        return;
    m_blocks.append(Table::blocks(r.tests[index], asFoundBefore(r, index), r.decisionRule));
}

void Certificate::addNotPerformed(const QString &name)
{
    m_blocks.append(Table::notPerformed(name));
}

QStringList Certificate::decisionRuleText(const RunRecord &r)
{
    QStringList lines;
    // With limits 9 and 11 and U = 0.2, readings from 9.2 to 10.8 conform, so 10.9 passes as
    // graded but is NONCONFORM. At k = 2 the band is two standard uncertainties wide, and the
    // normal tail beyond that is about 2.28 %, which gives the 2.3 % in the text.
    if (r.decisionRule == DecisionRule::GuardedAcceptance)
        lines << QStringLiteral("Decision rule: guarded acceptance (ILAC-G8:09/2019) with a guard band w = U: a reading "
                                "conforms only within its limits narrowed on each side by its expanded uncertainty U. A row "
                                "that passed as graded but lies within U of a limit does not conform and is shown "
                                "NONCONFORM; a row without U is not decided. The specific risk of a false accept is "
                                "then at most 2.3 % at k = 2 (JCGM 106:2012).");
    else if (r.decisionRule == DecisionRule::GuardedAtRisk)
        lines << QStringLiteral("Decision rule: guarded acceptance at 2 % risk (JCGM 106:2012, ANSI/NCSL Z540.3 5.3 b): a "
                                "reading conforms only where the probability that its true value lies outside its limits "
                                "(normal about the reading, u = U / k) is at most 2 %; the guard band is about 2.05u from "
                                "a single limit. A row that passed as graded but carries more risk does not conform and is "
                                "shown NONCONFORM; a row without U is not decided.");
    else
        lines << QStringLiteral("Decision rule: simple acceptance (ILAC-G8:09/2019): a reading on or within its limits "
                                "conforms; the uncertainty is stated beside it and not taken into account. The risk of a "
                                "false decision is up to 50 % for a reading at a limit (JCGM 106:2012); where the "
                                "probability that the true value lies on the other side of a limit exceeds 2 %, it is "
                                "stated beneath the row.");
    // A recorded reason for a missing U counts as well, since the certificate then still speaks of
    // uncertainty. If no row has either, the long explanation below is left out.
    const bool anyUncertainty = std::any_of(r.tests.begin(), r.tests.end(), [](const RecordTest &t) {
        return std::any_of(t.measurements.begin(), t.measurements.end(),
                           [](const RecordMeasurement &m) { return m.uncertainty || !m.noUncertainty.isEmpty(); });
    });
    // Whether any row's U was held up by the lab's CMC: its budget in the record says so.
    const bool cmcHeld = std::any_of(r.tests.begin(), r.tests.end(), [](const RecordTest &t) {
        return std::any_of(t.measurements.begin(), t.measurements.end(), [](const RecordMeasurement &m) {
            return std::any_of(m.budget.begin(), m.budget.end(), [](const UncertaintyComponent &c) {
                return c.distribution == QLatin1String(kCmcDistribution);
            });
        });
    });
    const QString cmcText = cmcHeld ? QStringLiteral("The laboratory's CMC is applied: where U from the budget is below "
                                                     "the CMC for the row's function and nominal value, U is the CMC, "
                                                     "and the row's budget in the record says so.")
                                    : QStringLiteral("No laboratory CMC is applied.");
    // The CMC sentence replaces %1. Other percent signs in the text, as in "95 %", are followed by
    // a space and not by a digit, so arg leaves them alone.
    if (anyUncertainty)
        lines << QStringLiteral(
            "U: the expanded uncertainty (JCGM 100:2008, EA-4/02 M:2022) with a coverage factor k = 2 for a coverage "
            "probability of about 95 % unless the row states another, rounded up to two significant digits, the result "
            "rounded to its last digit (ILAC-P14:09/2020). Its parts: the reference standard's specified accuracy "
            "(rectangular, infinite degrees of freedom); where a row is the difference of one output's levels, its gain "
            "part fully correlated and its offset cancelled; the oscilloscope's digitizer step at the reading's set-up "
            "(rectangular, half a step, once per reading; averaging does not shrink it); the spread of repeated readings "
            "(normal, n - 1 degrees of freedom). Others are independent. k comes from Student's t at the "
            "Welch-Satterthwaite degrees of freedom; where one rectangular part dominates, k = 2 covers at least 95 %. "
            "%1 Risk: the probability that the true value lies outside the limits given the "
            "reading, normal with u = U / k (JCGM 106:2012). TUR: the span of the tolerance over 2U (ANSI/NCSL Z540.3); "
            "a TUR below 4:1 is marked.")
                     .arg(cmcText);
    return lines;
}

void Certificate::addDecisionRule(const RunRecord &r)
{
    Block block{gap(1.0)};
    // At 8 points a line holds 110 characters. The paragraphs go into one block, so they stay
    // together on a page.
    for (const QString &text : decisionRuleText(r))
        for (const QString &line : wrapped(text, kNamesPerLine + 30))
            block.append(sans(line, 8, 4.0));
    m_blocks.append(block);
}

void Certificate::addEnd(const RunRecord &r, const QStringList &catalogue)
{
    Block end{gap(4.0),
              textLine(kSans, 12, 7.0,
                       {{kLeft, QStringLiteral("Overall verdict:")}, {kLeft + 45.0, overallVerdict(r, catalogue)}}),
              sans(overallStatement(r, catalogue), 9, 5.0)};
    // The names not performed, as many to a line as its width holds.
    QStringList lines;
    for (const QString &name : notPerformed(r, catalogue)) {
        // The 2 stands for the comma and space. A line of 70 characters takes a name of 8, making
        // exactly 80, but a name of 9 would make 81 and starts a new line. A name longer than 80
        // gets a line to itself.
        if (lines.isEmpty() || lines.last().size() + name.size() + 2 > kNamesPerLine)
            lines.append(name);
        else
            lines.last() += QStringLiteral(", ") + name;
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        end.append(field(i == 0 ? QStringLiteral("Not performed") : QString(), lines[i]));
    // The sequence's state is printed only if the record has one; single tests run on their own
    // leave it at None.
    if (r.sequenceVerdict != RunState::None)
        end.append(field(QStringLiteral("Full sequence"), RunStateName(r.sequenceVerdict)));
    // For a nominal of 10, a limit of 10.5 and a reading of 10.4 this is 0.4 / 0.5, or 80 %. A
    // reading past its limit gives more than 100 %.
    end.append(sans(QStringLiteral("Used: the share of the tolerance a reading used, |reading - nominal| / |limit - nominal|,"),
                    8, 4.0));
    end.append(sans(QStringLiteral("shown only where a row has a nominal (not for counts); above %1 % it is marked.")
                        .arg(kMarginWarningPercent),
                    8, 6.0));
    m_blocks.append(end);
    addDecisionRule(r);
    addDeviations(r, catalogue);
    // The closing lines form one block, so the signature, the date and the end mark cannot be
    // split over two pages.
    Block close{gap(3.0), sans(QStringLiteral("The results relate only to the item calibrated."), 9, 5.0), gap(10.0)};
    // The authorised signatory by name and function stands beside the line to sign.
    const QString signatory = QStringList{m_issue.lab.signatoryName, m_issue.lab.signatoryFunction}
                                  .filter(QRegularExpression(QStringLiteral("\\S")))
                                  .join(QStringLiteral(", "));
    close.append(textLine(kSans, 10, 7.0,
                          {{kLeft, QStringLiteral("Signature: ______________________________")},
                           {kLeft + 82.0, signatory}}));
    close.append(textLine(kSans, 10, 5.0, {{kLeft, QStringLiteral("Date: __________________")}}));
    // The hash ties the paper to one record; the line is left out when the issue carries none.
    if (!m_issue.certificate.sha256.isEmpty())
        close.append(textLine(kMono, 7, 5.0, {{kLeft, QStringLiteral("Record SHA-256: ") + m_issue.certificate.sha256}}));
    close.append(sans(QStringLiteral("End of certificate"), 10, 6.0));
    m_blocks.append(close);
}

QList<QList<Block>> Certificate::pages() const
{
    // Starting with one empty page means that even an empty certificate has a page to count and
    // print.
    QList<QList<Block>> pages(1);
    double y = kTop;
    for (const Block &block : m_blocks) {
        const double height = heightOf(block);
        // A block that does not fit moves whole to the next page: if the bottom were at 280, a
        // block of 12 at 270 would reach 282 and move. The second condition stops a block taller
        // than a page from leaving a blank page before it.
        if (y + height > kBottom && !pages.last().isEmpty()) {
            pages.append(QList<Block>());
            y = kTop;
        }
        pages.last().append(block);
        y += height;
    }
    return pages;
}

QStringList Certificate::text() const
{
    QStringList lines;
    for (const Block &block : m_blocks)
        for (const Line &line : block) {
            QStringList cells;
            // Cells are trimmed and joined by one space, so column positions are lost. Bars, fonts
            // and colours do not appear, and a line without cells gives an empty string.
            for (const Line::Cell &cell : line.cells)
                cells.append(cell.text.trimmed());
            lines.append(cells.join(QLatin1Char(' ')));
        }
    return lines;
}

bool Certificate::print(PrinterObject &printer) const
{
    // The pages are laid out before anything is printed, because each footer needs the total
    // count.
    const QList<QList<Block>> all = pages();
    const int count = static_cast<int>(all.size());
    for (int page = 1; page <= count; ++page) {
        // The first page is open already, so a new one is asked for only from the second on. Any
        // failed step ends the printing with false.
        if (page > 1 && !printer.NewPage())
            return false;
        double y = kTop;
        for (const Block &block : all[page - 1])
            for (const Line &line : block) {
                if (!printLine(printer, line, y))
                    return false;
                // Adds the same heights that pages summed up, starting from the same top, so the
                // lines end where the layout expected them.
                y += line.height;
            }
        // The last line may have left another font set; this one serves the footer and the
        // certificate's number after it.
        printer.SetFont(kSans, 9);
        if (!PrintFooter(printer, kCertificatePage, page, count))
            return false;
        if (!m_issue.certificate.number.isEmpty()
            && !PrintAt(printer, numberLine(m_issue.certificate), kLeft, kNumberY, 0))
            return false;
    }
    // The document is closed only after all pages went through, and closing it can still fail, so
    // its result is the result of the whole print.
    return printer.EndDoc();
}
