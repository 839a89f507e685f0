/*
 * Takes the program from loading through its first activation to shutdown, with the state kept in
 * the Station passed along. FormLoad names the program, searches the bus and identifies the scope;
 * FormActivate then offers automatic mode and resets the bench; FormUnload closes the log and
 * resets the equipment before ending. The read-only pair shares the naming step and the laboratory
 * data but leaves the bus alone. Loading has to come before activation, which uses the short name
 * and the instrument roster.
 */
#include "program/MainProgram.h"

#include "runner/CalibrationConditions.h"

#include "bus/BusStartup.h"
#include "bus/DeviceMessaging.h"
#include "equipment/CompensationFiles.h"
#include "equipment/EquipmentDiscovery.h"
#include "core/DataFolders.h"
#include "core/DoEvents.h"
#include "station/EndProgram.h"
#include "station/Forms.h"
#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "core/ProgramVersion.h"
#include "runner/ResetAll.h"
#include "results/ReferenceCheck.h"
#include "results/ResultSessions.h"
#include "results/RunRecording.h"
#include "core/Settings.h"
#include "station/Station.h"
#include "runner/SystemCabling.h"
#include "station/TestCatalogue.h"
#include "runner/TestFrame.h"
#include "report/LogFile.h"
#include "scope/ScopeControl.h"
#include "station/AppState.h"
#include "station/BusState.h"
#include "station/Laboratory.h"
#include "station/LogState.h"
#include "station/Roster.h"
#include "station/ScopeState.h"

#include <QDir>

namespace {

const QString kProgramTitle = QStringLiteral("Osvanti Performance Verification");
const QString kReleaseText = QStringLiteral("Feb 2025");

// The caption is stored in the app state and not only shown, because enterAutoMode later appends
// to it.
void buildTitle(Station &station)
{
    AppState &app = station.app;
    app.AppVersion = AppVersionText(kProgramVersionMajor, kProgramVersionMinor, kProgramVersionRevision);
    app.ReleaseText = kReleaseText;
    app.MainCaption = kProgramTitle + QStringLiteral(", v") + app.AppVersion + QStringLiteral(" - ")
                      + app.ReleaseText + QStringLiteral(" / QX");
    ShowMainCaption(station);
}

// A device number of 0 counts as absent, and a single absent instrument among these five is enough
// to withhold the automatic-mode offer.
bool allAutoModeInstruments(const Roster &roster)
{
    return roster.AttDevice != 0 && roster.SGDevice != 0 && roster.CalGenDevice != 0
           && roster.CalibratorDevice != 0 && roster.RouterDevice2 != 0;
}

// The suffix is appended to the stored caption, so this is meant to run once per loading; a second
// call would show "(Auto)" twice.
void enterAutoMode(Station &station)
{
    station.tests.AutoMode = true;
    LoadCompFiles(station);
    station.app.MainCaption += QStringLiteral("  (Auto)");
    ShowMainCaption(station);
    station.view().setItemEnabled(MainView::Item::DisableAuto, true);
}

// The version as a record gives it to other tools ("2.0.4").
QString dottedVersion()
{
    return QStringLiteral("%1.%2.%3").arg(kProgramVersionMajor).arg(kProgramVersionMinor).arg(kProgramVersionRevision);
}

// What every loading does before the bus: the names, the about box an argument asks for, the catalogue.
void loadNames(Station &station, const QStringList &arguments)
{
    buildTitle(station);
    for (const QString &argument : arguments) {
        // A question mark anywhere in an argument is enough. The check sits before all bus work,
        // so the about box can be had without instruments; at this point the title and version are
        // built, but the short name and test names are not yet set.
        if (argument.contains(QLatin1Char('?'))) {
            station.forms().showAbout(station);
            EndProgram(station, 0);
        }
    }

    station.app.MainVersionText = QLatin1String(kProgramReleaseDate) + QStringLiteral(" - v") + station.app.AppVersion;
    station.app.AppShortName = QStringLiteral("Osvanti PV");
    SetMenusEnabled(station, false);
    station.roster.SkewFileName = QStringLiteral("SysSkew.dat");
    NameTests(station);
    TestStatusUpdate(station);
}

// One connection per database for the program's commands, made when the first one needs it.
void keepDatabaseSessions(Station &station)
{
    // An existing set is kept, so calling this again does not drop connections that are already
    // open.
    if (!station.databaseSessions)
        station.databaseSessions = std::make_unique<ResultSessions>();
}

} // namespace

QString AppVersionText(int major, int minor, int revision)
{
    // Version 2, 0, 4 gives "2.04", and 2, 1, 0 gives "2.10", cut to "2.1". Only one zero is
    // dropped, so 2, 0, 0 ends as "2.0".
    QString text = QString::number(major) + QLatin1Char('.') + QString::number(minor) + QString::number(revision);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

void FormLoadReadOnly(Station &station, const QStringList &arguments)
{
    loadNames(station, arguments);
    // The laboratory is looked up under the short name, so loadNames has to run first.
    station.lab = Laboratory::load(station.app.AppShortName);
    keepDatabaseSessions(station);
}

void FormUnloadReadOnly(Station &station)
{
    EndProgram(station, 0);
}

void FormLoad(Station &station, const QStringList &arguments, const StartUpStep &step)
{
    loadNames(station, arguments);
    QDir().mkpath(DataFolder());
    // Announces a step before it starts, which lets a cancel take effect before the next search.
    // With no step function nothing is told and nothing can be cancelled. The number of calls
    // below has to match kStartUpSteps.
    const auto next = [&station, &step](const char *what) {
        if (step && !step(QString::fromLatin1(what)))
            EndProgram(station);
    };

    // Set ahead of InitBus, so the value is already in place when the bus starts.
    station.bus.GpibTimeout = 12;
    next("Looking for instruments: listeners at addresses 0 to 30");
    InitBus(station);
    next("Looking for the oscilloscope");
    station.scope.ScopeDevice = static_cast<int16_t>(FindDevice(station, QStringLiteral("ID?"), QStringLiteral("TDS 4")));
    next("Looking for the attenuator");
    FindAttenuator(station);
    next("Looking for the calibration generator");
    FindCalGenerator(station);
    next("Looking for the calibrator");
    FindCalibrator(station);
    next("Looking for the signal generator");
    FindSignalGenerator(station);
    next("Looking for the scanners");
    FindRouter(station);
    next("Identifying the oscilloscope");
    IdentifyScope(station);
    station.scope.ScopeFirmware = ReadScopeFirmware(station);
    // The label joins the model and the firmware, so it waits until the scope has been identified
    // and its firmware read.
    station.view().setScopeLabel(station.scope.ScopeModel + QStringLiteral(", F/W: v") + station.scope.ScopeFirmware);
    station.lab = Laboratory::load(station.app.AppShortName);
    keepDatabaseSessions(station);
    RecordStartUp(station, dottedVersion());
    CheckAmbientTemperature(station);
    CheckLaboratoryCmc(station);
}

void FormActivate(Station &station)
{
    DoEvents();
    // The register is read once the window shows: a stalled server holds the start-up only to its bound,
    // never the window's first appearance.
    CheckReferenceStandards(station);
    const QString skip = GetSetting(station.app.AppShortName, QStringLiteral("Settings"),
                                    QStringLiteral("SkipSplash"), QStringLiteral("0"));
    // Text that is not a number converts to 0, so a damaged setting shows the splash; only a
    // nonzero number skips it.
    if (skip.trimmed().toDouble() == 0)
        station.forms().Intro(3);

    // Yes switches to automatic mode, No carries on in manual mode, and Cancel closes the program
    // through FormUnload, which does not return, so the reset below is not reached.
    if (allAutoModeInstruments(station.roster)) {
        const int answer = ShowMessage(station,
                                       QStringLiteral("Do you wish to continue in Auto mode ?\n") + station.roster.SGName
                                           + QStringLiteral(" will be used for SG.\n\nCancel terminates this application."),
                                       MessageFlags::YesNoCancel | MessageFlags::Question,
                                       QStringLiteral("Auto mode possible"));
        if (answer == MessageFlags::Yes)
            enterAutoMode(station);
        else if (answer == MessageFlags::Cancel)
            FormUnload(station);
    }

    ResetAll(station);
    InitScope(station);
    if (station.tests.AutoMode)
        ShowSystemCabling(station);

    SetMenusEnabled(station, true);
    // Comes after the menus are enabled as a whole, so this item's state is settled last. An
    // absolute LogFolder is used as it stands; a relative one is taken below the data folder.
    if (!QDir(QDir(DataFolder()).filePath(station.scope.LogFolder)).exists())
        station.view().setItemEnabled(MainView::Item::AppendLogFile, false);
}

void FormUnload(Station &station)
{
    // EndProgram does not return, so closing the log and resetting the equipment must all be done
    // before it.
    if (station.log.LogActive)
        ShutLogFile(station);
    ShowInfo(station, QStringLiteral("Please wait while the program shuts down."));
    ResetAll(station);
    ResetScope(station);
    EndProgram(station, 0);
}

bool ConfirmClose(Station &station)
{
    // An enabled exit-test button serves as the sign that a single test is running, since
    // SequenceActive speaks only for sequences.
    const bool testRunning =
        station.tests.SequenceActive || station.view().itemEnabled(MainView::Item::ExitTestButton);
    if (!testRunning)
        return true;
    const int answer = ShowMessage(station, QStringLiteral("A test is running. Stop it and close?"),
                                   MessageFlags::YesNo | MessageFlags::Question, station.app.AppShortName);
    if (answer != MessageFlags::Yes)
        return false;
    // This only raises the flag and returns at once; the test may still be running when the caller
    // goes on to close.
    station.tests.TestAborted = true;
    return true;
}
