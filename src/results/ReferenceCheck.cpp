/*
 * Ties the instruments of a run to the register of reference standards and reports what is wrong
 * with them. For a run, the record first gets plain entries made from the instruments alone, which
 * are replaced by register entries if a register can be read; problems are shown in a message but
 * do not stop the run. For the command that manages the register, an import comes first, then the
 * register is read, exported if asked for and listed. Both paths judge a standard with the same
 * function, so they use the same wording.
 */
#include "results/ReferenceCheck.h"

#include "core/ConsoleText.h"
#include "core/Format.h"
#include "core/MessageFlags.h"
#include "results/ReferenceRegister.h"
#include "results/ResultStore.h"
#include "results/RunRecording.h"
#include "results/RunResults.h"
#include "results/ScopeHistory.h"
#include "results/StandardsCsv.h"
#include "results/WholeFile.h"
#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "station/AppState.h"
#include "station/RunRecorder.h"
#include "core/Calendar.h"

namespace {

// Compares model names regardless of case and spacing, so " DMM  100" equals "dmm 100"; one name
// was typed into a register, the other comes from the bench.
bool sameModel(const QString &a, const QString &b)
{
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

// An entry made from what the instrument says of itself. The certificate, dates and accuracy stay
// at their defaults, as the register has none to give.
RecordStandard unregistered(const RecordInstrument &instrument)
{
    RecordStandard s;
    s.role = instrument.role;
    s.makeModel = instrument.name;
    s.serial = IdentificationSerial(instrument.identification);
    return s;
}

// Finds the register entry for one instrument. The model has to match, and so does the serial if
// the instrument reports one: a unit with serial 123 is never matched to an entry with serial 456
// of the same model.
RecordStandard matchOne(const RecordInstrument &instrument, const QList<RecordStandard> &registered,
                        const QHash<QString, QString> &chosen)
{
    const QString serial = IdentificationSerial(instrument.identification);
    QList<RecordStandard> candidates;
    for (const RecordStandard &s : registered)
        if (sameModel(s.makeModel, instrument.name) && (serial.isEmpty() || s.serial == serial))
            candidates.append(s);
    if (candidates.isEmpty())
        return unregistered(instrument);
    // Several candidates usually mean that the instrument reports no serial. The first in register
    // order is taken unless an earlier choice for the model names another candidate.
    RecordStandard match = candidates.first();
    // The choices are walked through rather than looked up by key, because the model names are
    // compared loosely by sameModel.
    for (auto choice = chosen.constBegin(); choice != chosen.constEnd(); ++choice)
        for (const RecordStandard &s : candidates)
            if (sameModel(choice.key(), s.makeModel) && choice.value() == s.serial)
                match = s;
    // The role is the one it served in this run.
    match.role = instrument.role;
    return match;
}

void say(Station &station, const QString &line)
{
    station.view().appendDisplayLine(line);
}

// Shows the line and marks the command as failed; it does not end the caller, which has to return
// by itself.
void fail(Station &station, const QString &line)
{
    say(station, line);
    station.app.CommandFailed = true;
}

// Reads, parses and merges the file, stopping at the first step that fails. The size is bounded
// before parsing, and the register is touched only once the whole file has been parsed.
bool importCsv(Station &station, ReferenceRegister &reg, const QString &path)
{
    QString error;
    const std::optional<QByteArray> bytes = ReadBoundedFile(path, StandardsCsv::kMaxBytes, &error);
    const std::optional<QList<RecordStandard>> standards =
        bytes ? StandardsCsv::read(*bytes, &error) : std::nullopt;
    // The reason comes from two places: reading and parsing fill the local error, while a failed
    // merge leaves its text in the register.
    if (!standards || !reg.merge(*standards)) {
        fail(station, QStringLiteral("References: nothing was imported from %1: %2")
                          .arg(path, standards ? reg.error() : error));
        return false;
    }
    say(station, QStringLiteral("References: %1 standard(s) imported from %2.").arg(standards->size()).arg(path));
    return true;
}

// Writes the given standards in the CSV form of StandardsCsv, the class importCsv reads with; a
// failed write is reported and returns false.
bool exportCsv(Station &station, const QList<RecordStandard> &standards, const QString &path)
{
    QString error;
    if (!WriteWholeFile(path, StandardsCsv::write(standards), &error)) {
        fail(station, QStringLiteral("References: %1 was not written: %2").arg(path, error));
        return false;
    }
    say(station, QStringLiteral("References: %1 standard(s) exported to %2.").arg(standards.size()).arg(path));
    return true;
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("-");
}

} // namespace

// Gives exactly one standard per instrument, in the same order. With an empty register every entry
// is an unregistered one.
QList<RecordStandard> MatchStandards(const QList<RecordInstrument> &instruments, const QList<RecordStandard> &registered,
                                     const QHash<QString, QString> &chosen)
{
    QList<RecordStandard> standards;
    for (const RecordInstrument &instrument : instruments)
        standards.append(matchOne(instrument, registered, chosen));
    return standards;
}

// Returns the first problem that applies, or an empty text for none. Registration is tested first,
// since the dates of an unregistered entry say nothing.
QString StandardProblem(const RecordStandard &standard, const QDate &day)
{
    if (!standard.registered)
        return QStringLiteral("not in the register of reference standards");
    if (standard.overdueOn(day))
        return QStringLiteral("calibration overdue since %1").arg(standard.due.toString(Qt::ISODate));
    if (!standard.due.isValid())
        return QStringLiteral("due date not in the register");
    return {};
}

void CheckReferenceStandards(Station &station)
{
    RunRecord &record = station.results.record();
    QList<RecordStandard> none;
    // Matching against an empty list gives the record its plain entries, so each early return
    // below still leaves one standard per instrument.
    record.standards = MatchStandards(record.instruments, none, {});
    const DatabaseTarget target = ResultsDatabaseTarget();
    // No database yet: no register, and none is made by looking.
    if (!ResultsReadProblem(target).isEmpty() || record.instruments.isEmpty())
        return;
    ResultStore store(target, station.databaseSessions.get());
    ReferenceRegister reg(store);
    const auto registered = reg.standards();
    // The choices are kept per host, and they are only asked for if the register itself could be
    // read.
    const auto chosen = registered ? reg.choices(record.host) : std::nullopt;
    // A lab that keeps no register is not told at every start that its instruments are not in it.
    if (!registered || !chosen || registered->isEmpty())
        return;
    record.standards = MatchStandards(record.instruments, *registered, *chosen);
    QStringList problems;
    const QDate today = station.calendar().today();
    // Only a choice that changed is written: a start that only reads the register writes nothing.
    QHash<QString, QString> changed;
    for (const RecordStandard &s : record.standards) {
        // A model without a stored choice looks up as an empty string, so a first match with a
        // serial counts as changed and is written.
        if (s.registered && chosen->value(s.makeModel) != s.serial)
            changed.insert(s.makeModel, s.serial);
        if (const QString problem = StandardProblem(s, today); !problem.isEmpty())
            problems.append(QStringLiteral("%1 %2%3: %4")
                                .arg(s.role, s.makeModel,
                                     s.serial.isEmpty() ? QString() : QStringLiteral(" serial ") + s.serial, problem));
    }
    if (!changed.isEmpty())
        reg.choose(record.host, changed);
    if (problems.isEmpty())
        return;
    // The message only informs: nothing here marks the run as failed, and the record already holds
    // the standards as matched.
    ShowMessage(station,
                QStringLiteral("Reference standards:\n") + problems.join(QLatin1Char('\n'))
                    + QStringLiteral("\nThe run goes on; the certificate states it against each standard."),
                MessageFlags::OkOnly | MessageFlags::Exclamation, QStringLiteral("Reference Standards"));
}

// Joins the stated accuracies with commas and skips those not given, so the text is empty when
// none is known.
QString AccuracyText(const StandardAccuracy &accuracy)
{
    const auto plain = [](double value, const QString &unit) {
        return StandardsCsv::accuracyText(value) + QLatin1Char(' ') + unit;
    };
    QString dc;
    if (accuracy.dcPercent)
        dc = plain(*accuracy.dcPercent, QStringLiteral("%"));
    // The floor is added to the percentage with a plus sign; standing alone it is introduced by
    // the word "floor", so it is not read as a full specification.
    if (accuracy.dcFloor) {
        const QString floor = FormatEng(static_cast<float>(*accuracy.dcFloor), QStringLiteral("V"), 0).trimmed();
        dc += dc.isEmpty() ? QStringLiteral("floor ") + floor : QStringLiteral(" + ") + floor;
    }
    QStringList parts;
    if (!dc.isEmpty())
        parts.append(QStringLiteral("DC ") + dc);
    if (accuracy.frequencyPpm)
        parts.append(QStringLiteral("frequency ") + plain(*accuracy.frequencyPpm, QStringLiteral("ppm")));
    if (accuracy.amplitudePercent)
        parts.append(QStringLiteral("amplitude ") + plain(*accuracy.amplitudePercent, QStringLiteral("%")));
    if (accuracy.flatnessPercent)
        parts.append(QStringLiteral("flatness ") + plain(*accuracy.flatnessPercent, QStringLiteral("%")));
    return parts.join(QStringLiteral(", "));
}

// A heading with the count, then for each standard one line and, indented below it, its accuracy
// and its problem on the given day, if there are any.
QStringList ReferenceLines(const QList<RecordStandard> &standards, const QDate &day)
{
    QStringList lines{QStringLiteral("Register of reference standards: %1 standard(s)").arg(standards.size())};
    for (const RecordStandard &s : standards) {
        // The register was typed elsewhere: its control bytes are shown, not obeyed.
        lines.append(QStringLiteral("%1  %2  serial %3  calibrated %4  due %5  certificate %6  by %7")
                         .arg(ConsoleText(s.role.isEmpty() ? QStringLiteral("-") : s.role), ConsoleText(s.makeModel),
                              ConsoleText(s.serial), dateText(s.calibrated), dateText(s.due),
                              ConsoleText(s.certificate.isEmpty() ? QStringLiteral("-") : s.certificate),
                              ConsoleText(s.calibratingLab.isEmpty() ? QStringLiteral("-") : s.calibratingLab)));
        if (const QString accuracy = AccuracyText(s.accuracy); !accuracy.isEmpty())
            lines.append(QStringLiteral("    accuracy ") + accuracy);
        if (const QString problem = StandardProblem(s, day); !problem.isEmpty())
            lines.append(QStringLiteral("    ") + problem);
    }
    return lines;
}

// Runs the register command: import if a path is set, export if one is set, then the listing. Any
// failure ends it and marks the command as failed.
void ListReferences(Station &station)
{
    const DatabaseTarget target = ResultsDatabaseTarget();
    const QString importPath = station.app.ReferencesImport;
    // An import makes the database where there is none yet; a listing only reads.
    const QString problem = ResultsReadProblem(target);
    if (!target.valid() || target.kind == DatabaseTarget::Kind::None || (importPath.isEmpty() && !problem.isEmpty())) {
        fail(station, QStringLiteral("References: ") + problem);
        return;
    }
    ResultStore store(target, station.databaseSessions.get());
    ReferenceRegister reg(store);
    // Comes before the register is read, so that the export and the listing include what was just
    // imported.
    if (!importPath.isEmpty() && !importCsv(station, reg, importPath))
        return;
    const auto standards = reg.standards();
    if (!standards) {
        fail(station, QStringLiteral("References: the results database %1 could not be read: %2")
                          .arg(target.displayName(), reg.error()));
        return;
    }
    // A failed export also skips the listing, which leaves its error as the last line shown.
    if (!station.app.ReferencesExport.isEmpty() && !exportCsv(station, *standards, station.app.ReferencesExport))
        return;
    for (const QString &line : ReferenceLines(*standards, station.calendar().today()))
        say(station, line);
}
