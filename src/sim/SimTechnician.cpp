/*
 * Plays the person at the bench, doing by hand what the program's instruction texts ask. ask lets
 * the inner operator answer first; on OK or Yes, perform passes the text to carryOut, which
 * matches fixed phrases and changes the hand connections, the manual instruments' settings or the
 * scope's cursor. Actions are noted, and a text that cannot be matched or carried out goes to
 * m_notUnderstood. setDelayedTrigLevel is a separate way in: it clicks a dialog's buttons while
 * watching the scope's trigger state.
 */
#include "sim/SimTechnician.h"

#include "core/Clock.h"
#include "core/DelayedTrigControls.h"
#include "core/MessageFlags.h"
#include "sim/SimBench.h"
#include "sim/TdsScope.h"

#include <QRegularExpression>

namespace {

// Indexed by the value of ScopeInput, so the order has to follow that enum.
const char *const kInputNames[] = {"CH1", "CH2", "CH3", "CH4", "AUX"};

// "CH 2" or "CH2" to the input.
std::optional<ScopeInput> inputOf(const QString &label)
{
    static const QRegularExpression channel(QStringLiteral("^CH\\s?([1-4])$"));
    const QRegularExpressionMatch m = channel.match(label.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Labels count from 1 and the enum from 0: "CH 3" gives 2, the place of CH3 in kInputNames.
    // AUX or "CH 5" has already failed the pattern.
    return static_cast<ScopeInput>(m.captured(1).toInt() - 1);
}

QString nameOf(ScopeInput input)
{
    return QLatin1String(kInputNames[static_cast<int>(input)]);
}

// Messages that ask nothing of the bench: questions, notices, verdicts and the driver's reports.
const char *const kKnownMessages[] = {
    "A hint as you are doing this test manually",
    "Low amplitude",
    "Due to a F/W bug",
    "The following tests must have passed",
    "Do you wish to perform a Self Cal",
    "Self Calibration",
    "Test Passed.",
    "Test Failed.",
    "Test Sequence Terminated",
    "Full Sequence",
    "Do you wish to continue in Auto mode",
    "You have selected to do a Full Sequence",
    "Logging has not been selected",
    "Are you sure ?",
    "The frequency error is greater than 25% !",
    "The amplitude error is greater than 35% !",
    "Unable set the ",
    "Please wait",
    "GPIB ERROR",
    "Comp data file for",
    "Corrupt or faulty Comp data file",
    "SG Comp file error",
    "The Log Folder ",
    "The Log File ",
    "This will clear the error log in the scope.",
    "Click Yes to confirm.",
};

// Seconds a person takes to read an instruction before acting, and to click the button after it.
constexpr double kHandSeconds = 1.0;

} // namespace

// Only the address of inner is kept, so the caller's operator has to stay alive as long as this
// object is used.
SimTechnician::SimTechnician(Operator &inner, SimBench &bench)
    : m_inner(&inner)
    , m_bench(bench)
{
}

// Takes ownership. m_inner is read from m_owned, so m_owned has to be declared first in the class:
// members are initialised in the order of their declaration.
SimTechnician::SimTechnician(std::unique_ptr<Operator> inner, SimBench &bench)
    : m_owned(std::move(inner))
    , m_inner(m_owned.get())
    , m_bench(bench)
{
}

SimTechnician::~SimTechnician() = default;

int SimTechnician::ask(const QString &text, int flags, const QString &title)
{
    const int answer = m_inner->ask(text, flags, title);
    // With another answer, such as No or Cancel, the person does nothing and the bench stays as it
    // is.
    if (answer != MessageFlags::OK && answer != MessageFlags::Yes)
        return answer;
    // The result is not passed on: the program gets the same answer whether or not the text was
    // understood, and a failure shows only in m_notUnderstood.
    perform(text, title);
    return answer;
}

bool SimTechnician::perform(const QString &text, const QString &title)
{
    // A person reads the instruction and looks at the bench before acting, and clicks the button after.
    m_bench.clock().sleep(kHandSeconds);
    // An understood text takes 2 s of bench time and a failed one 1 s. The scope is told of its
    // inputs between the two pauses, so the second one passes with the new connections in place.
    if (carryOut(text, title)) {
        if (TdsScope *scope = m_bench.scope())
            scope->noticeInputs();
        m_bench.clock().sleep(kHandSeconds);
        return true;
    }
    m_notUnderstood.append(title + QStringLiteral(": ") + text);
    return false;
}

void SimTechnician::info(const QString &text)
{
    m_inner->info(text);
}

std::optional<double> SimTechnician::engineeringValue(const QString &text, const QString &unit)
{
    static const QRegularExpression number(
        QStringLiteral("([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[Ee][-+]?\\d+)?)\\s*([pnu\\x{00B5}mkMG]?)"));
    const QString t = text.trimmed();
    QRegularExpressionMatchIterator it = number.globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Numbers not followed by the wanted unit are passed over. In "CH 1 to 20 kHz" with unit
        // Hz, the 1 is followed by "to" and skipped; 20 with prefix k is followed by "Hz" and
        // gives 20000.
        if (!t.mid(m.capturedEnd()).trimmed().startsWith(unit))
            continue;
        double value = m.captured(1).toDouble();
        // A missing prefix becomes 0, as at(0) needs a string that is not empty, and leaves the
        // value unscaled. Case matters: 2 mHz is 0.002 but 2 MHz is 2000000.
        switch (m.captured(2).isEmpty() ? char16_t(0) : m.captured(2).at(0).unicode()) {
        case 'p': value *= 1e-12; break;
        case 'n': value *= 1e-9; break;
        case 'u':
        case 0x00B5: value *= 1e-6; break;
        case 'm': value *= 1e-3; break;
        case 'k': value *= 1e3; break;
        case 'M': value *= 1e6; break;
        case 'G': value *= 1e9; break;
        default: break;
        }
        return value;
    }
    return std::nullopt;
}

bool SimTechnician::isKnownMessage(const QString &text)
{
    // Only the start is compared, with case, so a message that continues with a file name or a
    // value is still recognised.
    for (const char *known : kKnownMessages) {
        if (text.startsWith(QLatin1String(known)))
            return true;
    }
    return false;
}

void SimTechnician::connect(ScopeInput input, BenchSource source)
{
    // Indexed by the value of BenchSource: a new source needs its name at the same position here,
    // or the note would read the wrong entry or run past the end.
    static const char *const sources[] = {"nothing", "Calibrator", "Generator", "CalGenOutput", "CalGenTrigger",
                                          "ProbeCompensator", "TimeMarkGenerator", "PG506", "SystemCable1"};
    m_bench.signalPath().connectByHand(input, source);
    note(nameOf(input) + QStringLiteral(" <- ") + QLatin1String(sources[static_cast<int>(source)]));
}

bool SimTechnician::carryOut(const QString &text, const QString &title)
{
    BenchSignalPath &path = m_bench.signalPath();

    // The first phrase that matches decides, and its result is final even when false. An
    // instruction that was recognised but could not be done therefore never reaches the list of
    // known messages at the end.
    if (text.contains(QLatin1String("Disconnect all input signals.")) || text == QLatin1String("Remove all input signals.")) {
        path.disconnectAllByHand();
        note(QStringLiteral("all inputs disconnected"));
        return true;
    }
    if (text.startsWith(QLatin1String("Connect the System Channel cables"))) {
        path.disconnectAllByHand();
        path.setSystemCablesConnected(true);
        note(QStringLiteral("system cables connected"));
        return true;
    }
    if (text.startsWith(QLatin1String("Connect a Dual-Input-Coupler to CH 1 and CH 2."))) {
        // A coupler feeds both inputs from one source: the system CH1 cable when the text names
        // it, otherwise the generator.
        const BenchSource source = text.contains(QLatin1String("Connect the system CH1 cable"))
                                       ? BenchSource::SystemCable1
                                       : BenchSource::Generator;
        path.disconnectAllByHand();
        connect(ScopeInput::CH1, source);
        connect(ScopeInput::CH2, source);
        return true;
    }
    if (text.startsWith(QLatin1String("Disconnect the ")) && text.contains(QLatin1String("connect a BNC-T to CH 1"))) {
        // The generator is shared between CH 1 and AUX. There is no disconnectAllByHand here, as
        // the text replaces one connection and does not ask for a cleared bench.
        connect(ScopeInput::CH1, BenchSource::Generator);
        connect(ScopeInput::AUX, BenchSource::Generator);
        return true;
    }
    if (text.startsWith(QLatin1String("Connect a BNC cable with a BNC-to-clips adapter to CH 1."))) {
        path.disconnectAllByHand();
        connect(ScopeInput::CH1, BenchSource::ProbeCompensator);
        return true;
    }
    if (text.contains(QLatin1String("Connect a PG506 set to 500 mV to CH1."))) {
        path.disconnectAllByHand();
        connect(ScopeInput::CH1, BenchSource::Pg506);
        return true;
    }
    if (text.startsWith(QLatin1String("Connect the a Time Mark Generator to CH 1."))) {
        // Reading starts at the phrase that holds the value, past the 1 of "CH 1"; "Set it to 5
        // ms" gives 0.005. It comes before any cable is touched, so a text without a usable period
        // leaves the connections alone.
        const std::optional<double> period = engineeringValue(text.mid(text.indexOf(QLatin1String("Set it to"))), QStringLiteral("s"));
        if (!period || *period <= 0)
            return false;
        path.manual().markerPeriod = *period;
        path.disconnectAllByHand();
        connect(ScopeInput::CH1, BenchSource::TimeMarkGenerator);
        note(QStringLiteral("time marks %1 s").arg(*period));
        return true;
    }
    // "Connect the Calibrator to CH 2." yields the name Calibrator and the input CH2. The pattern
    // accepts any digit; inputOf then refuses those outside 1 to 4, which makes the instruction
    // fail.
    static const QRegularExpression connectTo(QStringLiteral("^Connect the (.+) to (CH \\d)\\.$"));
    if (const QRegularExpressionMatch m = connectTo.match(text); m.hasMatch()) {
        const std::optional<ScopeInput> input = inputOf(m.captured(2));
        return input && connectNamed(m.captured(1), *input);
    }
    static const QRegularExpression moveTo(QStringLiteral("^Move the signal to (CH \\d)\\s*\\.$"));
    if (const QRegularExpressionMatch m = moveTo.match(text); m.hasMatch()) {
        const std::optional<ScopeInput> input = inputOf(m.captured(1));
        return input && moveSignalAnywhere(*input);
    }
    static const QRegularExpression moveFrom(QStringLiteral("^Move the signal from (CH \\d) to (CH \\d)\\.$"));
    if (const QRegularExpressionMatch m = moveFrom.match(text); m.hasMatch()) {
        const std::optional<ScopeInput> from = inputOf(m.captured(1));
        const std::optional<ScopeInput> to = inputOf(m.captured(2));
        return from && to && moveSignal(*from, *to);
    }
    if (title.startsWith(QLatin1String("Set the ")) && text.endsWith(QLatin1String(", DC")))
        return setCalibrator(text);
    if (text.startsWith(QLatin1String("Frequency: ")) || text.startsWith(QLatin1String("Dont Change the Frequency."))
        || text.startsWith(QLatin1String("Don't change the Frequency.")))
        return setGenerator(text);
    if (text.startsWith(QLatin1String("The frequency is out of limit!")))
        return correctFrequency(text);
    if (text.startsWith(QLatin1String("The amplitude is out of limit!")))
        return correctAmplitude(text);
    if (text.startsWith(QLatin1String("Use the General Purpose knob to move the active cursor"))
        || text.startsWith(QLatin1String("Turn the General Purpose knob to align the active cursor")))
        return turnKnob();
    // A message that asks for nothing counts as carried out, so perform does not list it as not
    // understood. Either its text or its title may identify it.
    return isKnownMessage(text) || isKnownMessage(title);
}

bool SimTechnician::connectNamed(const QString &name, ScopeInput input)
{
    BenchSource source = BenchSource::None;
    if (name == QLatin1String("Calibrator") || name == QLatin1String("Fluke 5100A/B"))
        source = BenchSource::Calibrator;
    else if (name == QLatin1String("Signal Generator") || (!m_bench.generatorName().isEmpty() && name == m_bench.generatorName()))
        source = BenchSource::Generator;
    // None stands for a name that was not recognised. Returning here, before anything is
    // disconnected, keeps the present connections.
    if (source == BenchSource::None)
        return false;
    m_bench.signalPath().disconnectAllByHand();
    connect(input, source);
    return true;
}

bool SimTechnician::moveSignal(ScopeInput from, ScopeInput to)
{
    BenchSignalPath &path = m_bench.signalPath();
    // The source is read before its input is cleared. Connecting comes last, so the signal is
    // still there afterwards even if both inputs are the same.
    const BenchSource source = path.handConnection(from);
    if (source == BenchSource::None)
        return false;
    path.connectByHand(from, BenchSource::None);
    connect(to, source);
    return true;
}

bool SimTechnician::moveSignalAnywhere(ScopeInput to)
{
    BenchSignalPath &path = m_bench.signalPath();
    for (int i = 0; i < kScopeInputCount; ++i) {
        const auto input = static_cast<ScopeInput>(i);
        // The lowest connected input is taken as the signal, as the text does not say where it is
        // now. If it is on the target already, nothing has to be moved; with no hand connection at
        // all the instruction fails.
        if (path.handConnection(input) != BenchSource::None)
            return input == to || moveSignal(input, to);
    }
    return false;
}

bool SimTechnician::setCalibrator(const QString &text)
{
    // The last four characters are the ", DC" that carryOut has checked: "500 mV, DC" gives 0.5.
    const std::optional<double> volts = engineeringValue(text.left(text.size() - 4), QStringLiteral("V"));
    // Where the bench has its own calibrator, setting one by hand is refused, and the request ends
    // up among the texts not understood.
    if (!volts || m_bench.signalPath().hasCalibrator())
        return false;
    ManualInstruments &manual = m_bench.signalPath().manual();
    manual.calibratorVolts = *volts;
    manual.calibratorOn = true;
    note(QStringLiteral("calibrator %1 V").arg(*volts));
    return true;
}

bool SimTechnician::setGenerator(const QString &text)
{
    if (m_bench.signalPath().hasGenerator())
        return false;
    ManualInstruments &manual = m_bench.signalPath().manual();
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return false;
    // The two lines "Frequency: 50 kHz" and "Amplitude: 600 mV pp" give 50000 and 0.6; 11 and 10
    // are the lengths of the labels cut off. When the first line says not to change the frequency,
    // the earlier value stays.
    if (lines.at(0).startsWith(QLatin1String("Frequency: "))) {
        const std::optional<double> hertz = engineeringValue(lines.at(0).mid(11), QStringLiteral("Hz"));
        if (!hertz)
            return false;
        manual.generatorFrequency = *hertz;
    }
    if (lines.at(1).startsWith(QLatin1String("Amplitude:"))) {
        const std::optional<double> volts = engineeringValue(lines.at(1).mid(10), QStringLiteral("V pp"));
        if (!volts)
            return false;
        manual.generatorAmplitude = *volts;
    }
    manual.generatorOn = true;
    note(QStringLiteral("generator %1 Hz %2 V pp").arg(manual.generatorFrequency).arg(manual.generatorAmplitude));
    return true;
}

bool SimTechnician::correctFrequency(const QString &text)
{
    // The last " to " is taken because the target ends the sentence, and earlier wording may hold
    // the same word; 4 is its length.
    const qsizetype to = text.lastIndexOf(QLatin1String(" to "));
    const std::optional<double> hertz = to < 0 ? std::nullopt : engineeringValue(text.mid(to + 4), QStringLiteral("Hz"));
    if (!hertz || *hertz <= 0)
        return false;
    BenchSignalPath &path = m_bench.signalPath();
    // A time mark generator is set by its period, so 1000 Hz becomes 0.001 s. It is tested first
    // because it is set by hand even on a bench that has a signal generator.
    if (path.handConnection(ScopeInput::CH1) == BenchSource::TimeMarkGenerator) {
        path.manual().markerPeriod = 1.0 / *hertz;
    } else if (!path.hasGenerator()) {
        path.manual().generatorFrequency = *hertz;
    } else {
        return false;
    }
    note(QStringLiteral("frequency corrected to %1 Hz").arg(*hertz));
    return true;
}

bool SimTechnician::correctAmplitude(const QString &text)
{
    const qsizetype to = text.lastIndexOf(QLatin1String(" amplitude to"));
    const std::optional<double> volts =
        to < 0 ? std::nullopt : engineeringValue(text.mid(to + 13), QStringLiteral("V"));
    BenchSignalPath &path = m_bench.signalPath();
    if (!volts || *volts <= 0 || path.hasGenerator())
        return false;
    // The amplitude asked for is the one on the screen: with the scope's reading in view the output
    // is turned until the reading shows it (a channel's roll-off at high frequency is made up for).
    double output = *volts;
    TdsScope *scope = m_bench.scope();
    // Without a scope or a positive reading the requested amplitude is set directly. Otherwise the
    // setting is scaled, taking the reading to follow the output in proportion: 0.5 V set, 0.4 V
    // shown and 0.6 V wanted give 0.5 * 0.6 / 0.4 = 0.75 V.
    const double shown = scope ? scope->shownPeakToPeak() : -1.0;
    if (shown > 0 && path.manual().generatorAmplitude > 0)
        output = path.manual().generatorAmplitude * *volts / shown;
    path.manual().generatorAmplitude = output;
    note(QStringLiteral("amplitude corrected to %1 V pp").arg(output));
    return true;
}

bool SimTechnician::turnKnob()
{
    TdsScope *scope = m_bench.scope();
    if (!scope)
        return false;
    scope->alignActiveCursorWithRisingEdge();
    note(QStringLiteral("knob turned to the rising edge"));
    return true;
}

void SimTechnician::setDelayedTrigLevel(DelayedTrigControls &dialog)
{
    TdsScope *scope = m_bench.scope();
    // With no trigger state to watch, the dialog is answered at once through wontTrig and not left
    // waiting.
    if (!scope) {
        m_notUnderstood.append(dialog.caption() + QStringLiteral(": no oscilloscope to watch"));
        dialog.wontTrig();
        return;
    }
    // The state is passed as a function, so that it is read from the scope again after each click.
    note(operateDelayedTrig(dialog, [scope] { return scope->triggered(); }));
}

// Looks for the level at which triggering only just begins. Coarse clicks find the edge from
// whichever side the search starts, the level is brought just outside, and fine clicks then go in
// again, so the final level is within about one fine step of the edge.
QString SimTechnician::operateDelayedTrig(DelayedTrigControls &dialog, const std::function<bool()> &triggered)
{
    const bool up = dialog.increasing();
    const int coarse = up ? DelayedTrigControls::CoarseUp : DelayedTrigControls::CoarseDown;
    const int coarseBack = up ? DelayedTrigControls::CoarseDown : DelayedTrigControls::CoarseUp;
    const int fine = up ? DelayedTrigControls::FineUp : DelayedTrigControls::FineDown;
    // Taken before the first click. Starting at -100 mV and going up, the search is given up once
    // the level is above 100 mV; going down from 100 mV, once it is below -100 mV.
    const int giveUpAt = -dialog.level();
    const auto swept = [&] { return up ? dialog.level() > giveUpAt : dialog.level() < giveUpAt; };
    // Every click moves the level at least 2 mV and the dialog closes beyond 400 mV either way.
    constexpr int kMostClicks = DelayedTrigControls::kLevelLimit;
    int clicks = 0;
    // One budget serves all three loops, and a check that ends a loop is counted too. It
    // guarantees an end even if the trigger state never changes.
    const auto more = [&] { return dialog.isOpen() && clicks++ < kMostClicks; };
    // A first small step towards the signal enables all the buttons.
    dialog.clickLevel(fine);
    if (triggered()) {
        // Already inside: out until it is lost.
        while (more() && triggered())
            dialog.clickLevel(coarseBack);
    } else {
        while (more() && !triggered() && !swept())
            dialog.clickLevel(coarse);
        // The coarse click that found the trigger may have gone well past the edge, so one is
        // taken back. After a sweep without a trigger this is skipped, and the fine loop below
        // does not run either.
        if (dialog.isOpen() && triggered())
            dialog.clickLevel(coarseBack);
    }
    // Just outside: in again in fine steps until it is barely triggered.
    while (more() && !triggered() && !swept())
        dialog.clickLevel(fine);
    // A closed dialog can no longer be answered, so this is tested before either closing button is
    // used.
    if (!dialog.isOpen())
        return QStringLiteral("delayed trigger level ran out of range at %1 mV").arg(dialog.level());
    if (triggered()) {
        // The text is made first, while the dialog is still open and its level is the one found.
        const QString done = QStringLiteral("delayed trigger level %1 mV").arg(dialog.level());
        dialog.trigd();
        return done;
    }
    // Reached when the sweep or the click budget ended without a trigger.
    dialog.wontTrig();
    return QStringLiteral("delayed trigger will not trigger");
}
