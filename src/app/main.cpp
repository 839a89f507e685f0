// Osvanti PV: the command line, the wiring of the back ends, and the window or console front end.
#include "app/CommandLine.h"
#include "app/RecordWiring.h"
#include "app/ServeBench.h"
#include "bus/LibraryDriver.h"
#include "bus/PrologixDriver.h"
#include "bus/Vxi11Driver.h"
#include "bus/ui/ResponsiveDriver.h"
#include "core/Clock.h"
#include "core/MessageFlags.h"
#include "program/Commands.h"
#include "core/DelayedTrigControls.h"
#include "program/ConsoleForms.h"
#include "program/ConsoleInput.h"
#include "program/ConsoleOperator.h"
#include "program/ConsoleView.h"
#include "station/EndProgram.h"
#include "program/ExitStatus.h"
#include "program/MainProgram.h"
#include "program/RunProgress.h"
#include "station/MessageBoxApi.h"
#include "core/RealClock.h"
#include "core/ScaledClock.h"
#include "core/Settings.h"
#include "station/Station.h"
#include "runner/TestFrame.h"
#include "core/VirtualClock.h"
#include "program/ui/ConsolePlatform.h"
#include "program/ui/GuiForms.h"
#include "program/ui/GuiOperator.h"
#include "program/ui/GuiPlatform.h"
#include "program/ui/MainForm.h"
#include "program/ui/ProgressLine.h"
#include "program/ui/StartUpWindow.h"
#include "core/ui/UnattendedClose.h"
#include "core/ui/WindowGuard.h"
#include "results/RunResults.h"
#include "report/LogFile.h"
#include "results/ui/HistoryForm.h"
#include "program/ui/LaboratoryDialog.h"
#include "program/ui/ReferenceStandardsDialog.h"
#include "sim/BenchProfile.h"
#include "sim/RemoteTechnician.h"
#include "sim/SimBench.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"
#include "terminal/LineTerminal.h"
#include "terminal/ui/ManualForm.h"
#include "verification/ProcedureRegistry.h"
#include "station/AppState.h"
#include "station/LogState.h"
#include "station/RunRecorder.h"

#include <QApplication>
#include <QStatusBar>
#include <QMetaObject>
#include <QTextStream>
#include <QTimer>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

const QString kApp = QStringLiteral("Osvanti PV");
const QString kSection = QStringLiteral("Settings");
constexpr double kWindowSpeed = 10.0;

void printError(const QString &text)
{
    QTextStream(stderr) << "osvanti-pv: " << text << '\n';
}

std::unique_ptr<Clock> makeClock(const CommandLine &line)
{
    // A served simulated bench keeps to the --speed it was given; real hardware runs in real time.
    if ((line.bench == CommandLine::Bench::Prologix || line.bench == CommandLine::Bench::Vxi11) && line.speed > 0)
        return std::make_unique<ScaledClock>(line.speed);
    if (line.bench != CommandLine::Bench::Simulated)
        return std::make_unique<RealClock>();
    const double speed = line.speed > 0 ? line.speed : (line.console ? 0.0 : kWindowSpeed);
    if (speed > 0)
        return std::make_unique<ScaledClock>(speed);
    return std::make_unique<VirtualClock>();
}

// A remote back end (an adapter or a gateway) at the command line's address; null, said on standard
// error, when the address is none. Faster time only for a served simulated bench: real instruments
// need the real pauses.
template <typename Driver>
std::unique_ptr<Driver> remoteDriver(const CommandLine &line, const QString &kind, const QString &what,
                                     const typename Driver::ProblemHandler &problemBox, std::unique_ptr<Clock> *clock,
                                     std::optional<RemoteTechnician::BenchLink> *servedBench)
{
    QString error;
    const auto target = Driver::parseTarget(line.benchArgument, &error);
    if (!target) {
        printError(QStringLiteral("%1:%2: %3").arg(kind, line.benchArgument, error));
        return nullptr;
    }
    auto remote = std::make_unique<Driver>(*target, problemBox);
    *servedBench = RemoteTechnician::through(*remote);
    if (line.speed > 0 && !(remote->open() && RemoteTechnician::isServedBench(*remote))) {
        printError(QStringLiteral("--speed is ignored: the %1 is not a served simulated bench.").arg(what));
        *clock = std::make_unique<RealClock>();
    }
    return remote;
}

// The parts of the station that depend on the bench chosen.
struct Wiring
{
    std::unique_ptr<Station> station;
    std::unique_ptr<SimBench> bench;
    SimTechnician *technician = nullptr;
    // Who operates the delayed-trigger dialog on the console (the technician of a simulated bench).
    std::function<void(DelayedTrigControls &)> delayedTrig;
};

bool wireStation(Wiring &wiring, const CommandLine &line, std::unique_ptr<Operator> op)
{
    auto clock = makeClock(line);
    Clock &clockRef = *clock;
    std::unique_ptr<GpibDriver> driver;
    SimulatedBus *simBus = nullptr;
    std::optional<RemoteTechnician::BenchLink> servedBench;
    auto stationPointer = std::make_shared<Station *>(nullptr);
    auto problemBox = [stationPointer](const QString &problem) {
        if (!*stationPointer)
            return;
        const auto show = [stationPointer, problem] {
            ShowMessage(**stationPointer, problem, MessageFlags::Critical, QStringLiteral("GPIB Driver"));
        };
        // In the window the bus calls run on a worker thread; the box belongs to the window thread.
        QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
        else
            show();
    };

    for (const QString &note : line.notes)
        printError(note);
    switch (line.bench) {
    case CommandLine::Bench::Simulated: {
        auto bus = std::make_unique<SimulatedBus>(clockRef);
        simBus = bus.get();
        driver = std::move(bus);
        break;
    }
    case CommandLine::Bench::Library: {
        const QString library =
            line.benchArgument.isEmpty() ? GetSetting(kApp, kSection, QStringLiteral("GpibLibrary")) : line.benchArgument;
        auto gpib = std::make_unique<LibraryDriver>(library, problemBox);
        gpib->useBoard(line.gpibBoard);
        driver = std::move(gpib);
        break;
    }
    case CommandLine::Bench::Prologix:
        driver = remoteDriver<PrologixDriver>(line, QStringLiteral("prologix"), QStringLiteral("adapter"), problemBox,
                                              &clock, &servedBench);
        if (!driver)
            return false;
        break;
    case CommandLine::Bench::Vxi11:
        driver = remoteDriver<Vxi11Driver>(line, QStringLiteral("vxi11"), QStringLiteral("gateway"), problemBox, &clock,
                                           &servedBench);
        if (!driver)
            return false;
        break;
    }

    // In the window a waiting bus call must not freeze it. Simulated time that does not pass in real
    // time (the console's default) has nothing to wait for and stays on this thread.
    if (!line.console && (line.bench != CommandLine::Bench::Simulated || dynamic_cast<ScaledClock *>(&clockRef)))
        driver = std::make_unique<ResponsiveDriver>(std::move(driver));
    wiring.station = std::make_unique<Station>(std::move(clock), std::move(driver), std::move(op));
    *stationPointer = wiring.station.get();
    RegisterTests(*wiring.station);
    wiring.station->results.record().bench = BenchText(line, GetSetting(kApp, kSection, QStringLiteral("GpibLibrary")));
    // The operator's entries name the scope and the run in its record, with or without a log.
    RunRecord &record = wiring.station->results.record();
    record.serial = line.logSerial;
    record.operatorName = line.logOperator;
    record.comments = line.logComments;
    record.details = line.details;
    wiring.station->app.ReferencesImport = line.referencesImport;
    wiring.station->app.ReferencesExport = line.referencesExport;

    if (simBus) {
        const QString profileName = line.benchArgument.isEmpty() ? QStringLiteral("auto") : line.benchArgument;
        QString error;
        auto profile = BenchProfile::load(profileName, &error);
        if (!profile) {
            printError(QStringLiteral("no bench profile \"%1\": %2").arg(profileName, error));
            return false;
        }
        wiring.bench = std::make_unique<SimBench>(*simBus, *profile);
        // The simulated technician stands between the program and the person answering.
        auto person = wiring.station->setOperator(nullptr);
        auto technician = std::make_unique<SimTechnician>(std::move(person), *wiring.bench);
        wiring.technician = technician.get();
        wiring.delayedTrig = [t = technician.get()](DelayedTrigControls &dialog) { t->setDelayedTrigLevel(dialog); };
        wiring.station->setOperator(std::move(technician));
    }
    if (servedBench) {
        // On a served simulated bench its technician carries out what the operator confirms.
        auto technician = std::make_unique<RemoteTechnician>(wiring.station->setOperator(nullptr), *servedBench);
        wiring.delayedTrig = [t = technician.get(), yes = line.answerYes](DelayedTrigControls &dialog) {
            if (!t->setDelayedTrigLevel(dialog) && yes)
                dialog.trigd();
        };
        wiring.station->setOperator(std::move(technician));
    }
    return true;
}

// The exit status of a run, the same in the console and in the window.
void installExitStatus(Station &station, const CommandLine &line)
{
    const bool running = !line.run.isEmpty();
    station.terminator = [&station, running, &line](int code) {
        if (code == 0 && running)
            code = station.app.CommandFailed ? 1 : RunExitStatus(station.tests, line.run);
        // A record that was kept nowhere outweighs a test's verdict: the run left nothing to show for it.
        if (station.app.RecordNotKept && (code == 0 || code == 1))
            code = kRecordNotKeptStatus;
        ExitProcess(station, code);
    };
}

// An unattended answer that kept stored results ends the run at once: what was asked for cannot be
// done, and nothing runs without it.
void endWhenResultsKept(Station &station, AutoAnswer *answers, bool overwrite)
{
    if (!answers)
        return;
    answers->setOverwrite(overwrite);
    answers->setKeptHandler([&station] {
        printError(QStringLiteral("--yes does not overwrite stored results, so the run ends here; "
                                  "give --overwrite to allow it."));
        EndProgram(station, 2);
    });
}

// --log: the log is created before anything runs; a run without the log it asked for does not start.
void createRequestedLog(Station &station, const CommandLine &line)
{
    if (line.logName.isEmpty())
        return;
    CreateLogFile(station, Forms::LogFileRequest{line.logSerial, line.logName, line.logOperator, line.logComments},
                  &PrintScreen);
    if (!station.log.LogActive) {
        printError(QStringLiteral("the log \"%1\" was not created.").arg(line.logName));
        EndProgram(station, 2);
    }
}

// The --run commands, known before anything starts.
bool checkRunCommands(const CommandLine &line)
{
    for (const QString &name : line.run) {
        if (!CommandNamed(name.trimmed())) {
            printError(QStringLiteral("unknown command \"%1\"; known: %2").arg(name, CommandNames().join(QStringLiteral(", "))));
            return false;
        }
    }
    return true;
}

// Simulated seconds per real second: what the time left is counted in (the virtual clock's runs show
// the time a real bench would take).
double clockSpeed(Station &station)
{
    const auto *scaled = dynamic_cast<const ScaledClock *>(&station.clock());
    return scaled ? scaled->factor() : 1.0;
}

// A command with its progress followed.
void runFollowed(Station &station, RunProgress &progress, const QString &name, const Command &command)
{
    // What verifies nothing (the panel's view switch among them, which reaches a running test) leaves
    // the progress of the running command alone.
    if (RunProgress::stepsOf(name).isEmpty()) {
        command(station);
        return;
    }
    progress.commandBegins(name);
    command(station);
    progress.commandEnds();
}

// afterEach runs after every command (the window keeps a run's record there).
void runCommands(Station &station, const CommandLine &line, RunProgress &progress,
                 const std::function<void(const QString &)> &afterEach = {})
{
    for (const QString &name : line.run) {
        runFollowed(station, progress, name.trimmed(), CommandNamed(name.trimmed()));
        if (afterEach)
            afterEach(name.trimmed());
    }
}

int runConsole(const CommandLine &line)
{
    Wiring wiring;
    auto console = std::make_unique<ConsoleOperator>(line.answerYes);
    ConsoleOperator *consoleOperator = console.get();
    if (!wireStation(wiring, line, std::move(console)))
        return 2;
    Station &station = *wiring.station;
    endWhenResultsKept(station, consoleOperator->autoAnswer(), line.overwrite);
    station.terminal.Open = [consoleOperator](Station &s) {
        LineTerminal(s, [consoleOperator](QString *text) { return consoleOperator->readLine(text); }).run();
    };
    ConsoleView view;
    station.setView(&view);
    consoleOperator->setAwaitFlag(&station.inputAwaited);
    auto forms = std::make_unique<ConsoleForms>(line.answerYes);
    forms->setAwaitFlag(&station.inputAwaited);
    if (wiring.delayedTrig)
        forms->setDelayedTrigHandler(wiring.delayedTrig);
    forms->setClearErrorLog(line.clearErrorLog);
    station.setForms(std::move(forms));
    station.setPlatform(std::make_unique<ConsolePlatform>(line.printer));
    const bool running = !line.run.isEmpty();
    installExitStatus(station, line);
    if (!checkRunCommands(line))
        return 2;
    InstallRunRecord(station, line, &printError);
    // Each step's start on standard error, so the display's lines on standard output stay as they are.
    RunProgress progress(station, clockSpeed(station));
    progress.install();
    progress.setReporter([](const RunProgress::Report &report) {
        QTextStream(stderr) << report.consoleLine() << '\n';
    });
    // Reading what is stored needs no bench: nothing is started, asked or written for it.
    if (line.logName.isEmpty() && ReadOnlyRun(line.run, station.app)) {
        FormLoadReadOnly(station, line.arguments);
        runCommands(station, line, progress);
        FormUnloadReadOnly(station);
    }

    FormLoad(station, line.arguments);
    FormActivate(station);
    createRequestedLog(station, line);
    if (running) {
        runCommands(station, line, progress);
        view.printStatusPanel();
        FormUnload(station);
    }

    // Interactive: one command name per line until FExit or the end of the input.
    ConsoleInput in;
    in.setAwaitFlag(&station.inputAwaited);
    QTextStream out(stdout);
    for (;;) {
        out << "\nCommand (" << CommandNames().join(QStringLiteral(", ")) << ")? ";
        out.flush();
        const std::optional<QString> read = in.readLine();
        if (!read)
            break;
        const QString name = read->trimmed();
        if (const Command command = CommandNamed(name))
            runFollowed(station, progress, name, command);
        else if (!name.isEmpty())
            out << "Unknown command " << name << '\n';
    }
    // Closing ends the program through the station's terminator with the run's status.
    FormUnload(station);
    return 0;
}

int runWindow(const CommandLine &line)
{
    auto gui = std::make_unique<GuiOperator>();
    GuiOperator *guiOperator = gui.get();
    Wiring wiring;
    if (!wireStation(wiring, line, std::move(gui)))
        return 2;
    Station &station = *wiring.station;
    const bool running = !line.run.isEmpty();
    if (running)
        installExitStatus(station, line);
    if (!checkRunCommands(line))
        return 2;

    // Every window, the platform's dialogs too, stays on its screen and shows its default button.
    WindowGuard guard;
    QCoreApplication::instance()->installEventFilter(&guard);
    // While a bus call keeps the windows from taking input, their menus show it.
    if (auto *responsive = dynamic_cast<ResponsiveDriver *>(&station.driver()))
        responsive->setWaitNotice(&WindowGuard::pauseMenus);
    MainForm form;
    station.setView(&form);
    guiOperator->setMainWindow(&form);
    station.terminal.Open = [&form, yes = line.answerYes](Station &s) {
        std::unique_ptr<UnattendedClose> closer;
        if (yes)
            closer = std::make_unique<UnattendedClose>("ManualForm", GuiForms::kAutoCloseMs);
        ManualForm::open(s, &form);
    };
    auto forms = std::make_unique<GuiForms>(station.app, QStringLiteral("Osvanti Performance Verification"), &form);
    // --yes in the window: a run the technician can watch, answered as the console answers it.
    if (line.answerYes) {
        guiOperator->setAutoAnswer(GuiOperator::kAutoAnswerDelayMs);
        endWhenResultsKept(station, guiOperator->autoAnswer(), line.overwrite);
        GuiForms::DelayedTrigHandler handler;
        if (SimTechnician *technician = wiring.technician)
            handler = [technician](DelayedTrigControls &dialog) { technician->setDelayedTrigLevel(dialog); };
        forms->setAutoAnswer(std::move(handler));
    }
    station.setForms(std::move(forms));
    // An unattended run prints as the console does, on --printer or the default destination, with no dialog.
    std::optional<QString> printer;
    if (line.answerYes || !line.printer.isEmpty())
        printer = line.printer;
    station.setPlatform(std::make_unique<GuiPlatform>(&form, printer));
    // Notes come from the records' courier thread too: the status bar hears them on its own thread.
    const RecordDestinations records = InstallRunRecord(station, line, [&form](const QString &text) {
        printError(text);
        QMetaObject::invokeMethod(&form, [&form, text] { form.statusBar()->showMessage(text); }, Qt::QueuedConnection);
    });
    // Each run's record is kept when the run ends, not when the program does.
    const auto keepRun = [&station, records](const QString &name) {
        if (VerifyingCommand(name))
            KeepRunRecord(station, records);
    };

    RunProgress progress(station, clockSpeed(station));
    progress.install();
    progress.setReporter([&form](const RunProgress::Report &) { form.Progress->refresh(); });
    form.Progress->follow(&progress);
    for (const QString &name : CommandNames()) {
        const Command command = CommandNamed(name);
        form.setCommand(name, [&station, &progress, command, keepRun, name] {
            runFollowed(station, progress, name, command);
            keepRun(name);
        });
    }
    // In the window the history is a window of its own (the console lists it).
    form.setCommand(QStringLiteral("History"), [&station, &form] { HistoryForm::open(station, &form); });
    form.setCommand(QStringLiteral("Laboratory"), [&station, &form] { LaboratoryDialog::edit(station, &form); });
    form.setCommand(QStringLiteral("ReferenceStandards"),
                    [&station, &form] { ReferenceStandardsDialog::edit(station, &form); });
    form.setCommand(QStringLiteral("ExitTest"), [&station] {
        station.tests.TestAborted = true;
        station.view().setItemEnabled(MainView::Item::ExitTestButton, false);
    });
    form.setFirstActivation([&station, &line, &form, &progress, running, keepRun] {
        FormActivate(station);
        createRequestedLog(station, line);
        // The commands of --run follow the start-up, from the event loop; then the window closes.
        if (running)
            QTimer::singleShot(0, &form, [&station, &line, &progress, keepRun] {
                runCommands(station, line, progress, keepRun);
                FormUnload(station);
            });
    });
    form.setCloseHandler([&station] { FormUnload(station); });
    // An unattended run is not asked: its closing is the run's own end.
    if (!line.answerYes)
        form.setCloseQuestion([&station] { return ConfirmClose(station); });

    {
        // The bus start-up can take minutes on a real bus: it says what it does and can be cancelled.
        StartUpWindow startUp(kStartUpSteps);
        startUp.show();
        FormLoad(station, line.arguments, [&startUp](const QString &what) { return startUp.step(what); });
    }
    form.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool console = arguments.contains(QStringLiteral("--console")) || arguments.contains(QStringLiteral("--help"))
                         || arguments.contains(QStringLiteral("--version"))
                         || arguments.contains(QStringLiteral("--serve"));

    // Help and version need no screen and no fonts: nothing is set up that could warn on standard error.
    const bool textOnly = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))
                          || arguments.contains(QStringLiteral("--version"));
    std::unique_ptr<QCoreApplication> app;
    if (textOnly) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else if (console) {
        // The console prints too, which needs fonts but no screen.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Osvanti"));
    QCoreApplication::setApplicationName(kApp);

    const CommandLine line =
        CommandLine::parse(arguments, GetSetting(kApp, kSection, QStringLiteral("Bench"), QStringLiteral("sim")));
    if (line.help || line.version) {
        QTextStream(stdout) << (line.help ? CommandLine::usage() : CommandLine::versionText());
        return 0;
    }
    // One line that names the misuse; the options are one --help away.
    if (!line.error.isEmpty()) {
        printError(line.error + (line.error.endsWith(QLatin1Char('.')) ? QStringLiteral(" See --help.")
                                                                         : QStringLiteral("; see --help")));
        return 2;
    }
    if (!line.serve.isEmpty())
        return ServeBench(line);
    return line.console ? runConsole(line) : runWindow(line);
}
