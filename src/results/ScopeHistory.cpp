/*
 * Prints the stored runs of one scope on the station's display. ListHistory leads: it settles the
 * serial, checks that the database setting can be read from, reads the runs, looks up their
 * certificates and has HistoryLines turn both into text, which goes out line by line. Each step
 * that yields nothing to list ends the command with one line saying why and marks it as failed.
 * The formatting functions touch neither station nor database.
 */
#include "results/ScopeHistory.h"

#include "core/ConsoleText.h"
#include "station/MainView.h"
#include "results/RunRecording.h"
#include "results/RunResults.h"
#include "station/Station.h"
#include "results/ResultStore.h"
#include "station/AppState.h"
#include "station/RunRecorder.h"

#include <QDir>
#include <QFileInfo>

namespace {

void say(Station &station, const QString &line)
{
    station.view().appendDisplayLine(line);
}

// Only reports and sets the flag; the caller still has to return by itself.
void fail(Station &station, const QString &line)
{
    say(station, line);
    station.app.CommandFailed = true;
}

} // namespace

// Looks at the setting and, for SQLite, at the file's presence, but opens no connection. A target
// that passes here can still fail when ListHistory reads from it.
QString ResultsReadProblem(const DatabaseTarget &target)
{
    if (!target.valid())
        return QStringLiteral("there is no results database (%1).").arg(target.problem);
    if (target.kind == DatabaseTarget::Kind::None)
        return QStringLiteral("there is no results database (ResultsDatabase is none).");
    // Reading never makes a database: a missing file is no history.
    if (target.kind == DatabaseTarget::Kind::Sqlite && !QFileInfo::exists(target.sqlitePath))
        return QStringLiteral("there is no results database (%1 does not exist).")
            .arg(QDir::toNativeSeparators(target.sqlitePath));
    return {};
}

QString HistorySerial(Station &station)
{
    // Asking for the serial also refreshes the run's record: the log's entries are copied in
    // first, so a serial just typed there wins over the one in the identification reply.
    RecordUpdate(station);
    return station.results.record().scopeSerial;
}

QString VerdictText(TestVerdict verdict)
{
    return verdict == TestVerdict::None ? QStringLiteral(" ????") : TestVerdictName(verdict);
}

QString VerdictText(RowVerdict verdict)
{
    return verdict == RowVerdict::None ? QStringLiteral(" ????") : RowVerdictName(verdict);
}

QString SequenceText(RunState verdict)
{
    return verdict == RunState::None ? QStringLiteral("no full sequence")
                                     : QStringLiteral("Full Sequence ") + RunStateName(verdict);
}

// Nothing is sorted here: the heading says newest first, so the caller must hand over the runs in
// that order.
QStringList HistoryLines(const QString &serial, const QList<RunSummary> &runs,
                         const QHash<QString, IssuedCertificate> &certificates)
{
    QStringList lines;
    // What the database holds was typed or received elsewhere: its control bytes are shown, not obeyed.
    lines.append(QStringLiteral("History of the scope %1: %2 run(s), newest first").arg(ConsoleText(serial)).arg(runs.size()));
    for (const RunSummary &run : runs) {
        lines.append(QString());
        // All four values go in with one arg call, so a "%1" typed as an operator's name is
        // printed and not taken for a place marker.
        lines.append(QStringLiteral("%1  %2  Operator: %3  %4")
                         .arg(run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              ConsoleText(run.scopeModel),
                              run.operatorName.isEmpty() ? QStringLiteral("-") : ConsoleText(run.operatorName),
                              ConsoleText(SequenceText(run.sequenceVerdict))));
        // Certificates are matched by run id; a run without one simply gets no such line.
        if (const auto c = certificates.constFind(run.runId); c != certificates.constEnd())
            lines.append(QStringLiteral("    Certificate %1 issued %2, record SHA-256 %3")
                             .arg(ConsoleText(c->number), c->issued.toString(Qt::ISODate), ConsoleText(c->sha256)));
        if (run.tests.isEmpty())
            lines.append(QStringLiteral("    no test"));
        for (const RunSummary::Test &test : run.tests)
            lines.append(QStringLiteral("    %1  %2").arg(ConsoleText(VerdictText(test.verdict)).leftJustified(7),
                                                       ConsoleText(RecordTest::TitleOf(test.name, test.phase))));
    }
    return lines;
}

void ListHistory(Station &station)
{
    const QString serial = HistorySerial(station);
    if (serial.isEmpty()) {
        fail(station, QStringLiteral("History: the scope's serial is not known; give it with --serial or in the log."));
        return;
    }
    const DatabaseTarget target = ResultsDatabaseTarget();
    if (const QString problem = ResultsReadProblem(target); !problem.isEmpty()) {
        fail(station, QStringLiteral("History: ") + problem);
        return;
    }
    ResultStore store(target, station.databaseSessions.get());
    ResultReader reader(store);
    const auto runs = reader.historyOfSerial(serial);
    // No value means that the read failed and the reader holds the reason; an empty list means
    // that the read worked but found no run of this serial.
    if (!runs) {
        fail(station, QStringLiteral("History: the results database %1 could not be read: %2")
                          .arg(target.displayName(), reader.error()));
        return;
    }
    if (runs->isEmpty()) {
        fail(station, QStringLiteral("History: no run of the scope %1 in the results database %2.")
                          .arg(serial, target.displayName()));
        return;
    }
    // The certificates in one statement whatever the number of runs; a history without them still shows.
    const auto certificates = CertificateNumbers(store).ofSerial(serial);
    // A failed certificate lookup becomes an empty hash here, so the runs are listed without
    // certificates and the command still succeeds.
    for (const QString &line : HistoryLines(serial, *runs, certificates.value_or(QHash<QString, IssuedCertificate>())))
        say(station, line);
}
