/*
 * Turns the program's arguments into a CommandLine and supplies the usage and version texts. parse
 * applies the default bench, then walks the arguments from left to right and stops at the first
 * error; the log name is checked once the walk is over. Bench values go through setBench, which
 * tries the VISA names before the plain KIND:REST form. Nothing is printed or thrown here: a
 * misuse ends up as text in the error field, which a caller has to look at before it relies on the
 * other fields.
 */
#include "app/CommandLine.h"

#include "about/AboutText.h"
#include "core/ProgramVersion.h"
#include "report/LogFile.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// VISA resource names, as VISA libraries and PyVISA spell them, for the back end they name and the
// address that back end takes (\N: the name's N-th part; {host} a host name, an address or [IPv6]).
struct VisaForm
{
    // A regular expression anchored at both ends; "{host}" in it stands for kVisaHost and counts
    // as one captured part.
    const char *pattern;
    CommandLine::Bench bench;
    // Left empty for the library form, whose name gives a board and no library, so that BenchText
    // falls back to the configured library.
    const char *argument;
};
// Either text without colons and square brackets, or anything in square brackets, so the colons of
// an IPv6 address are not taken for the "::" between the parts. It must keep exactly one capturing
// group: a second one would shift the part numbers that the argument templates and the note below
// count on.
constexpr const char *kVisaHost = "([^:\\[\\]]+|\\[[^\\]]+\\])";

// Tries each VISA form in turn and fills in the bench from the first that fits.
// "TCPIP0::scope::gpib0::INTFC" fits the second form with the parts "scope" and "gpib0", which
// gives Vxi11 and the argument "scope:gpib0". When it returns false the line is untouched, and
// setBench can go on to read the value in its own way.
bool setVisaBench(CommandLine &line, const QString &value)
{
    // The forms differ in their prefix or in their ending (INTFC or INSTR), so no name fits two of
    // them and their order doesn't matter. In the INSTR form the second number after the address,
    // as in "gpib0,7,2", is accepted but not captured; only the 7 reaches the note.
    static const std::array<VisaForm, 5> kForms{{
        {"^GPIB(\\d*)::INTFC$", CommandLine::Bench::Library, ""},
        {"^TCPIP\\d*::{host}::([A-Za-z]+\\d*)::INTFC$", CommandLine::Bench::Vxi11, "\\1:\\2"},
        {"^TCPIP\\d*::{host}::([A-Za-z]+\\d*),(\\d+)(?:,\\d+)?::INSTR$", CommandLine::Bench::Vxi11, "\\1:\\2"},
        {"^PRLGX-TCPIP\\d*::{host}::(\\d+)::INTFC$", CommandLine::Bench::Prologix, "\\1:\\2"},
        {"^PRLGX-ASRL(?:::)?(/[^:]+)::INTFC$", CommandLine::Bench::Prologix, "\\1"},
    }};
    for (const VisaForm &form : kForms) {
        // The pattern is put together here because "{host}" must be filled in first. Case is
        // ignored, so "gpib0::intfc" is taken like "GPIB0::INTFC".
        const QRegularExpression pattern(QString::fromLatin1(form.pattern).replace(QLatin1String("{host}"),
                                                                                    QLatin1String(kVisaHost)),
                                         QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = pattern.match(value.trimmed());
        if (!m.hasMatch())
            continue;
        line.bench = form.bench;
        line.benchArgument = QString::fromLatin1(form.argument);
        // Puts the captured parts in place of "\1" and "\2". A form with a single part has no "\2"
        // in its template, so the second round changes nothing there.
        for (int part = 1; part <= 2; ++part)
            line.benchArgument.replace(QStringLiteral("\\%1").arg(part), m.captured(part));
        // A name without a number, "GPIB::INTFC", captures an empty text, which toInt reads as 0:
        // the first board. "GPIB1::INTFC" gives board 1.
        if (form.bench == CommandLine::Bench::Library)
            line.gpibBoard = m.captured(1).toInt();
        // Only the INSTR form has a third part, the instrument's address. The three-argument arg
        // call fills all markers in one pass, so a percent sign within the user's text is not
        // taken for a marker.
        if (m.lastCapturedIndex() >= 3)
            line.notes << QStringLiteral("%1: the instrument's address %2 is ignored; the program uses the whole bus "
                                         "of %3 (its instruments at their own addresses).")
                              .arg(value.trimmed(), m.captured(3), m.captured(2));
        return true;
    }
    // Nothing fitted: not an error yet, as the value may still be a plain kind such as "sim".
    return false;
}

// Sets the bench and its argument from a --bench value or from the default. parse may call it
// twice, first for the default and then for --bench; the second call replaces both the bench and
// the argument, so a profile or address from the default does not linger.
void setBench(CommandLine &line, const QString &value)
{
    // The VISA names have to come first: split at its first colon, "GPIB0::INTFC" would give the
    // kind "gpib0" and be refused as unknown.
    if (setVisaBench(line, value))
        return;
    // Only the kind is trimmed and put in lower case; the rest keeps its spelling, since file,
    // device and host names may depend on it.
    const QString kind = value.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    // Everything after the first colon, later colons included: "prologix:adapter:1234" gives
    // "adapter:1234", and "vxi11:TCPIP0::HOST::gpib0::INTFC" hands on the whole VISA name. A bare
    // "sim" leaves it empty.
    const QString rest = value.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("sim"))
        line.bench = CommandLine::Bench::Simulated;
    else if (kind == QLatin1String("gpib"))
        line.bench = CommandLine::Bench::Library;
    else if (kind == QLatin1String("prologix"))
        line.bench = CommandLine::Bench::Prologix;
    else if (kind == QLatin1String("vxi11"))
        line.bench = CommandLine::Bench::Vxi11;
    else
        line.error = QStringLiteral("Unknown bench \"%1\": use sim[:PROFILE], gpib[:LIBRARY], prologix:ADDRESS, "
                                    "vxi11:HOST[:INTERFACE] or a VISA name (GPIB0::INTFC, TCPIP0::HOST::gpib0::INTFC, "
                                    "PRLGX-TCPIP0::HOST::PORT::INTFC, PRLGX-ASRL/dev/ttyUSB0::INTFC).")
                         .arg(value);
    line.benchArgument = rest;
}

// A log name is checked as the log-file dialog checks it, so a refused name stops the run before it starts.
QString logOptionsProblem(const CommandLine &line)
{
    // Without --log the entries still name the scope and the operator in the run's record.
    if (line.logName.isEmpty())
        return {};
    // A name of exactly the greatest length still passes. The text returned here becomes the
    // line's error, so an empty result means the name is accepted.
    if (line.logName.size() > kLogFileNameLength)
        return QStringLiteral("Logfile Name has at most %1 characters.").arg(kLogFileNameLength);
    return CheckLogFileName(line.logName);
}

// A number within bounds, or the error that names the option.
std::optional<double> boundedNumber(CommandLine &line, const QString &option, const QString &text, double low, double high)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && std::isfinite(value) && value >= low && value <= high)
        return value;
    // When the option had no value, the error already says so and the text is empty, which fails
    // the test above. Keeping the first message tells the user what is really missing.
    if (line.error.isEmpty())
        line.error = QStringLiteral("%1 needs a number from %2 to %3.").arg(option).arg(low).arg(high);
    return std::nullopt;
}

// The calibration's details; false when the option is none of them.
bool detailOption(CommandLine &line, const QString &option, const std::function<QString()> &value)
{
    // value is a function and not a text because calling it moves parse on to the next argument.
    // It may therefore be called only in the branch whose option matches, and once there; an
    // option that is none of these must leave the position alone for the branches that follow in
    // parse.
    CalibrationDetails &d = line.details;
    if (option == QLatin1String("--customer")) {
        d.customerName = value();
    } else if (option == QLatin1String("--customer-address")) {
        d.customerAddress = value();
    } else if (option == QLatin1String("--condition")) {
        d.condition = value();
    } else if (option == QLatin1String("--received")) {
        const QString text = value();
        d.received = QDate::fromString(text, Qt::ISODate);
        // The length test refuses a date followed by a time, which the ISO reading alone can
        // accept. A day that doesn't exist, such as 30 February, comes back as an invalid date. An
        // error already set, for a missing value, is kept.
        if (line.error.isEmpty() && (text.size() != 10 || !d.received.isValid()))
            line.error = QStringLiteral("--received needs a date as YYYY-MM-DD, not \"%1\".").arg(text);
    } else if (option == QLatin1String("--temperature")) {
        // A refused figure leaves the field without a value and sets the error, so no number
        // outside the bounds is stored.
        d.temperature = boundedNumber(line, option, value(), CommandLine::kColdestTemperature,
                                      CommandLine::kHottestTemperature);
    } else if (option == QLatin1String("--humidity")) {
        d.humidity = boundedNumber(line, option, value(), 0.0, 100.0);
    } else if (option == QLatin1String("--references-import")) {
        line.referencesImport = value();
    } else if (option == QLatin1String("--references-export")) {
        line.referencesExport = value();
    } else {
        // No value has been fetched on this path, so parse can go on comparing the same argument.
        return false;
    }
    return true;
}

} // namespace

// Reads the arguments in one pass. When an option is repeated, the last value given stands, except
// that notes add up. After an error the fields read so far stay filled, but the arguments behind
// it have not been looked at.
CommandLine CommandLine::parse(const QStringList &arguments, const QString &defaultBench)
{
    CommandLine line;
    // The full list is kept beside the parsed fields because an argument holding "?" is not
    // reported below and can be found only here.
    line.arguments = arguments;
    // The default goes in before the loop so that --bench can replace it. If setBench refuses the
    // default itself, the error is set already and the loop does not start.
    setBench(line, defaultBench);
    for (qsizetype i = 0; i < arguments.size() && line.error.isEmpty(); ++i) {
        // This reference stays on the option's name while value() moves i on, so the name can
        // still be used in messages afterwards.
        const QString &a = arguments[i];
        // Fetches the value behind an option and steps over it. With "--log A --yes" the option is
        // at 0, value() moves i to 1 and returns "A", and the loop's own step then reaches "--yes"
        // at 2. The next argument is taken whatever it begins with, which is what lets
        // "--temperature -5" work.
        auto value = [&](const QString &option) -> QString {
            if (i + 1 >= arguments.size()) {
                line.error = option + QStringLiteral(" needs a value.");
                return {};
            }
            return arguments[++i];
        };
        if (a == QLatin1String("--bench")) {
            const QString v = value(a);
            // Without this test the empty text of a missing value would go to setBench, and its
            // "Unknown bench" message would replace the one that says a value is needed.
            if (line.error.isEmpty())
                setBench(line, v);
        } else if (a == QLatin1String("--speed")) {
            bool ok = false;
            // Both limits, 0.01 and 1000000, are allowed. Zero is refused, so a speed of 0 after a
            // successful parse can only mean that the option was not given. The upper limit is
            // formatted without an exponent to read as 1000000 in the message.
            line.speed = value(a).toDouble(&ok);
            // Infinite, not a number or too slow to finish: refused rather than a frozen or failing run.
            if (line.error.isEmpty()
                && (!ok || !std::isfinite(line.speed) || line.speed < kSlowestSpeed || line.speed > kFastestSpeed))
                line.error = QStringLiteral("--speed needs a number from %1 to %2.")
                                 .arg(kSlowestSpeed)
                                 .arg(kFastestSpeed, 0, 'f', 0);
        } else if (a == QLatin1String("--console")) {
            line.console = true;
        } else if (a == QLatin1String("--yes")) {
            line.answerYes = true;
        } else if (a == QLatin1String("--overwrite")) {
            line.overwrite = true;
        } else if (a == QLatin1String("--run")) {
            // Empty parts are dropped, so "FSeq,,Gain" gives two commands. The names are not
            // checked here, and blanks around them are kept.
            line.run = value(a).split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (a == QLatin1String("--serve")) {
            line.serve = value(a);
        } else if (a == QLatin1String("--log")) {
            line.logName = value(a);
        } else if (a == QLatin1String("--serial")) {
            line.logSerial = value(a);
        } else if (a == QLatin1String("--operator")) {
            line.logOperator = value(a);
        } else if (a == QLatin1String("--comments")) {
            line.logComments = value(a);
        } else if (detailOption(line, a, [&] { return value(a); })) {
        } else if (a == QLatin1String("--record")) {
            line.recordFile = value(a);
        } else if (a == QLatin1String("--junit")) {
            line.junitFile = value(a);
        } else if (a == QLatin1String("--printer")) {
            line.printer = value(a);
        } else if (a == QLatin1String("--clear-errorlog")) {
            line.clearErrorLog = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Only sets a flag, as --version does; the walk goes on, so an unknown option further
            // along still leaves an error beside it.
            line.help = true;
        } else if (a == QLatin1String("--version")) {
            line.version = true;
        } else if (!a.contains(QLatin1Char('?')) && a.startsWith(QLatin1Char('-'))) {
            // Reached only after every known option has been compared, so a new option needs its
            // branch above this one. An argument with "?" such as "-?" gets past the test, as it
            // asks for the about box, and a word without a leading dash is not reported either.
            line.error = QStringLiteral("unknown option %1").arg(a);
        }
    }
    // Checked after the loop and only when there is no error yet, so the first misuse found is the
    // one the user reads.
    if (line.error.isEmpty())
        line.error = logOptionsProblem(line);
    return line;
}

// The text is written by hand and not derived from parse: a new option or a changed default has to
// be entered in both places.
QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: osvanti-pv [options]\n"
        "Performance verification of a Tektronix TDS 400-series oscilloscope over GPIB.\n"
        "\n"
        "  --bench sim[:PROFILE]   the built-in simulated bench (default; profiles: auto, manual,\n"
        "                          tds410, tds420, tds460, tds410a, tds420a, tds430a, tds460a, or an\n"
        "                          INI file)\n"
        "  --bench gpib[:LIBRARY]  a real bus through an NI-488.2-compatible library (default\n"
        "                          libgpib.so.0, then libgpibapi.so)\n"
        "  --bench prologix:HOST[:PORT]  a Prologix-style GPIB-ETHERNET adapter (port 1234)\n"
        "  --bench prologix:/dev/ttyUSB0[@BAUD]  a GPIB-USB or AR488 adapter (115200 baud)\n"
        "  --bench vxi11:HOST[:INTERFACE]  a VXI-11 LAN/GPIB gateway (E5810, ICS 8065, AD007, ...);\n"
        "                          INTERFACE gpib0 unless given; also vxi11:TCPIP0::HOST::gpib0::INTFC\n"
        "  --bench VISA-NAME       the same by their VISA names: GPIBn::INTFC (the library's board n),\n"
        "                          TCPIP0::HOST::gpib0::INTFC or TCPIP0::HOST::gpib0,N::INSTR (a\n"
        "                          gateway; N is ignored), PRLGX-TCPIP0::HOST::PORT::INTFC or\n"
        "                          PRLGX-ASRL/dev/ttyUSB0::INTFC (an adapter)\n"
        "  --serve prologix:[HOST:]PORT  serve the simulated bench (--bench sim[:PROFILE]) as a\n"
        "                          Prologix-style network adapter, on loopback unless HOST is given\n"
        "  --serve vxi11[:HOST]    serve the simulated bench as a VXI-11 gateway, its instruments\n"
        "                          TCPIP0::HOST::gpib0,N::INSTR, registered with the system's rpcbind,\n"
        "                          on loopback unless HOST is given\n"
        "  --speed X               on the simulated bench, simulated time runs X times faster than\n"
        "                          real time (default 10 in the window; the console runs it at once);\n"
        "                          against a served bench, give both sides the same X\n"
        "  --console               no window: display lines go to standard output, every message box\n"
        "                          is printed and answered from standard input\n"
        "  --run NAME[,NAME...]    run menu commands in order and exit (FSeq, AsFoundAsLeft, SPC,\n"
        "                          Offset, Gain, BandWidth, DelayChannels, DeltaTime, SampleRate,\n"
        "                          TrigLvl, TrigSensitivity, ProbeComp, CreateLogFile, ...). Exit\n"
        "                          status 0 only when at least one test ran, every test that ran\n"
        "                          recorded PASS, every full sequence ended \"Full Sequence Passed.\"\n"
        "                          and any self calibration succeeded; 1 otherwise (a failure, a stop,\n"
        "                          a test without a verdict, nothing verified); 2 for a bad command\n"
        "                          line; 3 when the run's record or a --record/--junit file could not\n"
        "                          be kept (also after a signal); 128 + the signal when SIGINT,\n"
        "                          SIGTERM or SIGHUP ended it\n"
        "  --run AsFoundAsLeft     as found and as left (ISO/IEC 17025): the nine tests, then the self\n"
        "                          calibration (the adjustment) and the nine tests again, in one run\n"
        "                          record with each test's phase (\"as found\", \"as left\"); its\n"
        "                          verdict and exit status are the as-left pass's, a stop ends it\n"
        "  --run Baltrix           with --console: the Baltrix GPIB terminal in line mode; each line of\n"
        "                          standard input is a message to the selected device, replies are\n"
        "                          printed with the device's address; its own commands: :address N,\n"
        "                          :idall, :syntax none|poll|registers, :capture FILE, :sendfile FILE,\n"
        "                          :help, :quit (the end of the input closes it too)\n"
        "  --yes                   answer every question with its affirmative button; a question that\n"
        "                          comes back 10 times in a row because its fault persists is then\n"
        "                          answered No or Cancel, so the run ends by itself (in the window too,\n"
        "                          where each box shows for a second first); a question whose Yes\n"
        "                          would overwrite stored results (an existing log) is answered No,\n"
        "                          and the run ends there with status 2\n"
        "  --overwrite             with --yes, answer Yes to overwriting stored results too\n"
        "  --log NAME              create the log NAME at start-up, without the dialog (with --serial S,\n"
        "                          --operator O, --comments C for its header); a refused name ends the\n"
        "                          program before anything runs\n"
        "  --serial S, --operator O, --comments C  the scope's serial, the operator and comments of\n"
        "                          the run's record, with or without a log; --serial S alone names the\n"
        "                          scope for History and Certificate\n"
        "  --customer NAME, --customer-address TEXT, --received YYYY-MM-DD, --condition TEXT,\n"
        "  --temperature C, --humidity PERCENT  the calibration's details for the certificate: the\n"
        "                          customer, the date the item was received and its condition then,\n"
        "                          the ambient temperature (degrees Celsius; one outside the\n"
        "                          Laboratory setting's range, default +20 to +30, is said and stated)\n"
        "                          and relative humidity; what is not given is left out\n"
        "  --run References        the register of reference standards in the results database;\n"
        "  --references-import FILE  with it, a CSV file merged into the register first (all lines or\n"
        "                          none; a bad line is named), --references-export FILE  the register\n"
        "                          written as CSV; columns: role, make_model, serial,\n"
        "                          calibration_date, due_date, certificate_number,\n"
        "                          calibrating_laboratory (dates YYYY-MM-DD), dc_percent,\n"
        "                          dc_floor_volts, frequency_ppm, amplitude_percent,\n"
        "                          flatness_percent (the accuracies: numbers, empty where not entered)\n"
        "  --record FILE           write the run's result record (every measurement with its\n"
        "                          limits, the instruments used) as JSON; see record.md (installed\n"
        "                          in /usr/share/doc/osvanti-pv)\n"
        "  --junit FILE            write the run's results as a JUnit XML report\n"
        "  --run History           the runs of the scope's serial in the results database, newest\n"
        "                          first (status 1 when there is no database or no run); run alone,\n"
        "                          as References and Certificate of a stored run, it needs no bench:\n"
        "                          the bus is not started and nothing is asked or written\n"
        "  --run Certificate       print the certificate of this run (or of the scope's last stored\n"
        "                          run) on the --printer, with a number from the results database\n"
        "                          (printed again: the same number, marked copy)\n"
        "  --printer NAME          the console prints (--run Print, Certificate) on this print queue,\n"
        "                          or with pdf:FILE into a PDF file; default: the default\n"
        "                          destination; in the window it chooses the printer without the\n"
        "                          print dialog\n"
        "  --clear-errorlog        with --yes, --run ErrorLog clears the scope's error log after\n"
        "                          listing it (otherwise --yes keeps it)\n"
        "  --help                  this text\n"
        "  --version               the program's name and version\n"
        "  ?                       an argument holding \"?\" shows the about box and ends\n"
        "\n"
        "Settings (Osvanti PV / Settings): Bench (as --bench), GpibLibrary, CalibrationFolder, SkipSplash,\n"
        "ServicePassword (the error log's, default HEMLOCK), ResultsDatabase (empty: SQLite in the data folder;\n"
        "postgresql://USER@HOST[:PORT]/DB[?host=SOCKETDIR]: a lab's server, password from ~/.pgpass or\n"
        "PGPASSWORD; none: no database).\n"
        "Laboratory (Osvanti PV / Laboratory): Name, Address, AccreditationBody, AccreditationNumber,\n"
        "CertificatePrefix, SignatoryName, SignatoryFunction, TemperatureLow, TemperatureHigh, DecisionRule,\n"
        "CMC (the lab's capability: entries \"function, low, high, accuracy\" separated by \";\", e.g.\n"
        "\"DC voltage, 0.001, 10, 0.005, 0.00002; frequency, 0, 1, 0.5\"; U is never stated below it).\n");
}

QString CommandLine::versionText()
{
    // Each arg call fills the lowest marker still left, so the order of the calls decides which
    // number goes where. The text ends with its own line break.
    return QStringLiteral("osvanti-pv (%1) %2.%3.%4\n")
        .arg(ProgramTitle())
        .arg(kProgramVersionMajor)
        .arg(kProgramVersionMinor)
        .arg(kProgramVersionRevision);
}
