// Osvanti PV: the command line, the wiring of the back ends, and the window or console front end.
#include "app/CommandLine.h"
#include "bus/LibraryDriver.h"
#include "framework/Clock.h"
#include "framework/Commands.h"
#include "framework/ConsoleForms.h"
#include "framework/ConsoleOperator.h"
#include "framework/ConsoleView.h"
#include "framework/ExitStatus.h"
#include "framework/MainProgram.h"
#include "framework/MessageBoxApi.h"
#include "framework/RealClock.h"
#include "framework/ScaledClock.h"
#include "framework/Settings.h"
#include "framework/Station.h"
#include "framework/VirtualClock.h"
#include "framework/ui/ConsolePlatform.h"
#include "framework/ui/GuiForms.h"
#include "framework/ui/GuiPlatform.h"
#include "framework/ui/GuiOperator.h"
#include "framework/ui/MainForm.h"
#include "sim/BenchProfile.h"
#include "sim/SimBench.h"
#include "sim/SimTechnician.h"
#include "sim/SimulatedBus.h"
#include "terminal/LineTerminal.h"
#include "terminal/ui/ManualForm.h"
#include "verification/TestRegistry.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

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
    if (line.bench != CommandLine::Bench::Simulated)
        return std::make_unique<RealClock>();
    const double speed = line.speed > 0 ? line.speed : (line.console ? 0.0 : kWindowSpeed);
    if (speed > 0)
        return std::make_unique<ScaledClock>(speed);
    return std::make_unique<VirtualClock>();
}

// The parts of the station that depend on the bench chosen.
struct Wiring
{
    std::unique_ptr<Station> station;
    std::unique_ptr<SimBench> bench;
    SimTechnician *technician = nullptr;
};

bool wireStation(Wiring &wiring, const CommandLine &line, std::unique_ptr<Operator> op)
{
    auto clock = makeClock(line);
    Clock &clockRef = *clock;
    std::unique_ptr<GpibDriver> driver;
    SimulatedBus *simBus = nullptr;
    auto stationPointer = std::make_shared<Station *>(nullptr);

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
        driver = std::make_unique<LibraryDriver>(library, [stationPointer](const QString &problem) {
            if (*stationPointer)
                ShowMessage(**stationPointer, problem, 16, QStringLiteral("GPIB Driver"));
        });
        break;
    }
    case CommandLine::Bench::Prologix:
        printError(QStringLiteral("the Prologix adapter back end is not part of this build."));
        return false;
    }

    wiring.station = std::make_unique<Station>(std::move(clock), std::move(driver), std::move(op));
    *stationPointer = wiring.station.get();
    RegisterTests(*wiring.station);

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
        wiring.station->setOperator(std::move(technician));
    }
    return true;
}

int runConsole(const CommandLine &line)
{
    Wiring wiring;
    auto console = std::make_unique<ConsoleOperator>(line.answerYes);
    ConsoleOperator *consoleOperator = console.get();
    if (!wireStation(wiring, line, std::move(console)))
        return 2;
    Station &station = *wiring.station;
    station.terminal.Open = [consoleOperator](Station &s) {
        LineTerminal(s, [consoleOperator](QString *text) { return consoleOperator->readLine(text); }).run();
    };
    ConsoleView view;
    station.setView(&view);
    auto forms = std::make_unique<ConsoleForms>(line.answerYes);
    if (SimTechnician *technician = wiring.technician)
        forms->setDelayedTrigHandler([technician](DelayedTrigDialog &dialog) { technician->setDelayedTrigLevel(dialog); });
    forms->setClearErrorLog(line.clearErrorLog);
    station.setForms(std::move(forms));
    station.setPlatform(std::make_unique<ConsolePlatform>(line.printer));
    const bool running = !line.run.isEmpty();
    station.terminator = [&station, running, &line](int code) {
        QTextStream(stdout).flush();
        if (code == 0 && running)
            code = station.app.CommandFailed ? 1 : RunExitStatus(station.tests, line.run);
        std::exit(code);
    };

    for (const QString &name : line.run) {
        if (!CommandNamed(name.trimmed())) {
            printError(QStringLiteral("unknown command \"%1\"; known: %2").arg(name, CommandNames().join(QStringLiteral(", "))));
            return 2;
        }
    }

    FormLoad(station, line.arguments);
    FormActivate(station);
    if (running) {
        for (const QString &name : line.run)
            CommandNamed(name.trimmed())(station);
        FormUnload(station);
    }

    // Interactive: one command name per line until FExit or the end of the input.
    QTextStream in(stdin);
    QTextStream out(stdout);
    for (;;) {
        out << "\nCommand (" << CommandNames().join(QStringLiteral(", ")) << ")? ";
        out.flush();
        QString name;
        if (!in.readLineInto(&name))
            break;
        name = name.trimmed();
        if (const Command command = CommandNamed(name))
            command(station);
        else if (!name.isEmpty())
            out << "Unknown command " << name << '\n';
    }
    FormUnload(station);
}

int runWindow(const CommandLine &line)
{
    auto gui = std::make_unique<GuiOperator>();
    GuiOperator *guiOperator = gui.get();
    Wiring wiring;
    if (!wireStation(wiring, line, std::move(gui)))
        return 2;
    Station &station = *wiring.station;

    MainForm form;
    station.setView(&form);
    guiOperator->setMainWindow(&form);
    station.terminal.Open = [&form](Station &s) { ManualForm::open(s, &form); };
    station.setForms(std::make_unique<GuiForms>(station.app, QStringLiteral("Osvanti Performance Verification"), &form));
    station.setPlatform(std::make_unique<GuiPlatform>(&form));

    for (const QString &name : CommandNames()) {
        const Command command = CommandNamed(name);
        form.setCommand(name, [&station, command] { command(station); });
    }
    form.setCommand(QStringLiteral("ExitTest"), [&station] {
        station.tests.TestAborted = true;
        station.view().setItemEnabled(MainView::Item::ExitTestButton, false);
    });
    form.setFirstActivation([&station] { FormActivate(station); });
    form.setCloseHandler([&station] { FormUnload(station); });

    FormLoad(station, line.arguments);
    form.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool console = arguments.contains(QStringLiteral("--console")) || arguments.contains(QStringLiteral("--help"));

    std::unique_ptr<QCoreApplication> app;
    if (console) {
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
    if (line.help) {
        QTextStream(stdout) << CommandLine::usage();
        return 0;
    }
    if (!line.error.isEmpty()) {
        printError(line.error);
        QTextStream(stderr) << CommandLine::usage();
        return 2;
    }
    return line.console ? runConsole(line) : runWindow(line);
}
