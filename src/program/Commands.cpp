/*
 * Maps menu item names to the procedures they run, and sorts the names into kinds: tests,
 * sequences, verifying and read-only commands. CommandNamed looks first among the test items, then
 * at SPC, then in the command table, and hands back a callable that does nothing until it is given
 * a station. Names are compared exactly, including case, so callers have to pass them as the
 * tables spell them.
 */
#include "program/Commands.h"

#include "about/ModuleVersions.h"
#include "about/UpdateCheck.h"
#include "station/Forms.h"
#include "runner/AsFoundAsLeft.h"
#include "runner/FullSequence.h"
#include "program/MainProgram.h"
#include "results/RunResults.h"
#include "results/ReferenceCheck.h"
#include "results/ScopeHistory.h"
#include "core/MessageFlags.h"
#include "station/AppState.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "station/TestCatalogue.h"
#include "runner/TestFrame.h"
#include "report/CertificatePrint.h"
#include "report/LogFile.h"
#include "report/PrintModule.h"
#include "terminal/OpenTerminal.h"

#include <algorithm>
#include <array>

namespace {

// The menu items that run the catalogue's tests, by index.
constexpr std::array<const char *, TestState::kTestCount> kTestItems{{
    "Offset", "Gain", "BandWidth", "DelayChannels", "DeltaTime", "SampleRate", "TrigLvl", "TrigSensitivity", "ProbeComp",
}};

// A record is saved of what this run verified; with nothing verified there is none, and that is said.
void saveRecordOfRun(Station &station)
{
    // Asked before the file dialog opens, so the operator does not choose a file for a record that
    // cannot be saved.
    if (!station.results.record().verified()) {
        station.app.CommandFailed = true;
        ShowMessage(station, QStringLiteral("Nothing has been verified in this run: there is no result record to save."),
                    MessageFlags::Information, QStringLiteral("Save Result Record"));
        return;
    }
    SaveResultRecord(station);
}

// A plain function pointer, so a lambda in the table cannot capture anything; what it needs must
// come from the station.
struct Entry
{
    const char *name;
    void (*procedure)(Station &);
};

// Several names may share one procedure, as Print and PrintStart do. The size is written out and
// has to grow with each added row: too small does not compile, too large leaves a row without a
// name that CommandNames would still list.
const std::array<Entry, 26> kCommands{{
    {"CreateLogFile", [](Station &s) { CreateLogFile(s, &PrintScreen); }},
    {"AppendLogFile", &AppendLogFile},
    {"CloseLogFile", &CloseLogFile},
    {"PrintStart", &PrintStart},
    {"Print", &PrintStart},
    {"SaveResultRecord", &saveRecordOfRun},
    {"PrintCertificate", &PrintCertificate},
    {"Certificate", &PrintCertificate},
    {"FExit", [](Station &s) { FormUnload(s); }},
    {"FSeq", &FSeq},
    {"AsFoundAsLeft", &AsFoundAsLeft},
    {"DisableAuto", &DisableAuto},
    {"ShowTestStatus", &ShowTestStatus},
    {"HideStatus", &ShowTestStatus},
    {"ClearTests", &ClearTests},
    {"ClearTests2", &ClearTests},
    {"ViewErrorLog", [](Station &s) { s.forms().ErrorLogForm(s); }},
    {"ErrorLog", [](Station &s) { s.forms().ErrorLogForm(s); }},
    {"A", [](Station &s) { s.forms().showAbout(s); }},
    {"ShowVersions", &ShowVersions},
    {"History", &ListHistory},
    {"References", &ListReferences},
    {"About", [](Station &s) {
         s.forms().showAbout(s);
         ShowVersions(s);
     }},
    {"CheckUpdate", [](Station &s) { CheckForUpdate(s); }},
    {"FManual", &OpenTerminal},
    {"Baltrix", &OpenTerminal},
}};

} // namespace

// The position in kTestItems is the test's number less one: "Gain" stands at position 1 and gives
// 2. Reordering that list would therefore run the wrong procedures. 0 is free to mean "no test".
int TestIndexOfCommand(const QString &name)
{
    for (size_t i = 0; i < kTestItems.size(); ++i)
        if (name == QLatin1String(kTestItems[i]))
            return static_cast<int>(i) + 1;
    return 0;
}

bool SequenceCommand(const QString &name)
{
    return name == QLatin1String("FSeq") || name == QLatin1String("AsFoundAsLeft");
}

bool VerifyingCommand(const QString &name)
{
    // SPC stands in neither table. It is named here, in CommandNamed and in CommandNames, and the
    // three must stay in step.
    return TestIndexOfCommand(name) != 0 || SequenceCommand(name) || name == QLatin1String("SPC");
}

bool ReadOnlyCommand(const QString &name, const AppState &app)
{
    // An import changes the register: it writes, so it runs as any other command does.
    if (name == QLatin1String("References"))
        return app.ReferencesImport.isEmpty();
    return name == QLatin1String("History") || name == QLatin1String("Certificate")
           || name == QLatin1String("PrintCertificate");
}

bool ReadOnlyRun(const QStringList &names, const AppState &app)
{
    // all_of is true for an empty list, hence the separate test. Names are trimmed here because
    // ReadOnlyCommand compares exactly: "History, Certificate" split at the comma still counts as
    // read-only, while one "Offset" among them makes the run a verifying one.
    return !names.isEmpty()
           && std::all_of(names.begin(), names.end(), [&app](const QString &name) { return ReadOnlyCommand(name.trimmed(), app); });
}

Command CommandNamed(const QString &name)
{
    // Index 0 is false, so a name that is no test falls through to the lookups below.
    if (const int index = TestIndexOfCommand(name))
        return [index](Station &station) {
            // Looked up when the command runs, not when it is made, since only the index is
            // captured. A procedure set in between is found, and an empty one makes the command do
            // nothing.
            const auto &procedure = station.tests.TestProcedures[static_cast<size_t>(index)];
            if (procedure)
                procedure(station);
        };
    if (name == QLatin1String("SPC"))
        return [](Station &station) {
            if (station.tests.SelfCalProcedure)
                station.tests.SelfCalProcedure(station);
        };
    for (const Entry &entry : kCommands)
        if (name == QLatin1String(entry.name))
            return entry.procedure;
    // An empty function: the caller must test it, as calling it would throw
    // std::bad_function_call.
    return {};
}

QStringList CommandNames()
{
    QStringList names;
    for (const Entry &entry : kCommands)
        names.append(QString::fromLatin1(entry.name));
    names.append(QStringLiteral("SPC"));
    for (const char *item : kTestItems)
        names.append(QString::fromLatin1(item));
    return names;
}
