/*
 * Interprets the text commands of a simulated signal generator and turns its settings into the
 * signal at its output. A command is split into header and argument, the header is compared with
 * path patterns, and the matching branch either queues a reply or changes a setting. Levels are
 * converted to dBm on entry and back to the selected unit on query, so the stored level does not
 * depend on that unit. A refused value leaves the previous setting in place.
 */
#include "sim/SmeGenerator.h"

#include <cmath>

namespace {

// Volts rms into 50 ohms and dBm.
double dbmOfVolts(double rms)
{
    // The voltage must be above 0, since the logarithm of 0 is minus infinity. 1 V gives 20 mW, or
    // 13.01 dBm.
    return 10.0 * std::log10(rms * rms / 50.0 / 1e-3);
}

double voltsOfDbm(double dbm)
{
    // The inverse of the conversion above: -30 dBm is 1 uW, which is about 7.07 mV rms.
    return std::sqrt(std::pow(10.0, dbm / 10.0) * 1e-3 * 50.0);
}

// dBuV is referred to 1 uV rms.
constexpr double kDbMicroVoltsToDbm = -106.98970004336019;

const QList<SimSyntax::Unit> kFrequencyUnits = {
    {"HZ", 1.0}, {"KHZ", 1e3}, {"MHZ", 1e6}, {"GHZ", 1e9}, {"MAHZ", 1e6},
};

// One SCPI command path: nodes in order, "[x]" optional, "a|b" alternatives.
bool matchPath(const QList<QByteArray> &nodes, qsizetype n, const QList<QByteArray> &pattern, qsizetype p)
{
    // A match needs both lists used up together; nodes left over make the header unknown.
    if (p == pattern.size())
        return n == nodes.size();
    QByteArray element = pattern.at(p);
    const bool optional = element.startsWith('[');
    if (optional)
        element = element.mid(1, element.size() - 2);
    if (n < nodes.size()) {
        // Taking the node is tried before skipping an optional element. "FREQ" fails against
        // "[SOURce]", skips it, matches "FREQuency" and then skips "[CW|FIXed]" because no node is
        // left.
        for (const QByteArray &alternative : element.split('|')) {
            if (SimSyntax::matchesNode(nodes.at(n), alternative) && matchPath(nodes, n + 1, pattern, p + 1))
                return true;
        }
    }
    return optional && matchPath(nodes, n, pattern, p + 1);
}

bool matches(const QByteArray &header, const char *pattern)
{
    QByteArray h = header;
    // One leading colon is allowed. Any other empty node, as in "SOUR::FREQ" or "OUTP:", rejects
    // the header.
    if (h.startsWith(':'))
        h.remove(0, 1);
    if (h.isEmpty())
        return false;
    const QList<QByteArray> nodes = h.split(':');
    for (const QByteArray &node : nodes) {
        if (node.isEmpty())
            return false;
    }
    return matchPath(nodes, 0, QByteArray(pattern).split(':'), 0);
}

const char *const kFrequencyPath = "[SOURce]:FREQuency:[CW|FIXed]";
const char *const kPowerPath = "[SOURce]:POWer:[LEVel]:[IMMediate]:[AMPLitude]";
const char *const kOutputPath = "OUTPut:[STATe]";
const char *const kUnitPath = "UNIT:POWer";
const char *const kErrorPath = "SYSTem:ERRor";

} // namespace

// The base class is initialised before the members, so the suffix is read for the name before it
// is moved from.
SmeGenerator::SmeGenerator(QByteArray modelSuffix)
    : SimSignalGenerator(QStringLiteral("R&S SME") + QString::fromLatin1(modelSuffix), StatusModel::Ieee4882, "\n")
    , m_modelSuffix(std::move(modelSuffix))
{
    if (m_modelSuffix == "02")
        m_maxFrequency = 2.2e9;
    else if (m_modelSuffix == "06")
        m_maxFrequency = 6e9;
    refuseEmptyCommands();
    reset();
}

// Shared by the constructor and *RST. The frequency limit belongs to the model and is left alone.
void SmeGenerator::reset()
{
    m_frequency = 100e6;
    m_levelDbm = -30.0;
    m_outputOn = false;
    m_powerUnit = PowerUnit::Dbm;
}

double SmeGenerator::levelVoltsRms() const
{
    return voltsOfDbm(m_levelDbm);
}

Signal SmeGenerator::outputSignal() const
{
    Signal s;
    if (!m_outputOn)
        return s;
    s.waveform = Waveform::Sine;
    s.frequency = trueFrequency(m_frequency);
    // A sine's peak-to-peak value is 2 * sqrt(2) times its rms value: -30 dBm gives 0.02 V before
    // the gain is applied. The gain is looked up at the set frequency, not at the true one.
    s.amplitude = levelVoltsRms() * 2.0 * std::sqrt(2.0) * gainAt(m_frequency);
    return s;
}

QByteArray SmeGenerator::levelText() const
{
    // Replies carry no unit. A level of -30 dBm reads "7.071068E-03" in volts, "76.99" in dBuV and
    // "-30.00" in dBm.
    switch (m_powerUnit) {
    case PowerUnit::Volts: return QByteArray::number(levelVoltsRms(), 'E', 6);
    case PowerUnit::DbMicroVolts: return QByteArray::number(m_levelDbm - kDbMicroVoltsToDbm, 'f', 2);
    case PowerUnit::Dbm: break;
    }
    return QByteArray::number(m_levelDbm, 'f', 2);
}

void SmeGenerator::setFrequency(const QByteArray &command, const QByteArray &argument)
{
    const std::optional<double> hertz = SimSyntax::numberWithUnit(argument, kFrequencyUnits);
    if (!hertz)
        return commandError(command, QStringLiteral("frequency expected"));
    // Both limits are themselves allowed. Text that is no frequency is a command error, while a
    // readable value out of range is an execution error.
    if (*hertz < kMinFrequency || *hertz > m_maxFrequency)
        return executionError(command, QStringLiteral("frequency outside the generator's range"));
    m_frequency = *hertz;
}

void SmeGenerator::setLevel(const QByteArray &command, const QByteArray &argument)
{
    // The logarithmic units have factor 1 because no multiplication turns them into dBm; the
    // branches below convert by unit name.
    static const QList<SimSyntax::Unit> units = {
        {"V", 1.0}, {"MV", 1e-3}, {"UV", 1e-6}, {"NV", 1e-9}, {"DBM", 1.0}, {"DBUV", 1.0},
    };
    QByteArray unit;
    const std::optional<double> number = SimSyntax::numberWithUnit(argument, units, false, &unit);
    if (!number)
        return commandError(command, QStringLiteral("level expected"));
    double dbm = 0.0;
    // "DBUV" also ends in V, so the DB prefix has to be excluded. A number without a unit is taken
    // in the unit chosen by UNIT:POWer.
    const bool volts = unit.endsWith('V') && !unit.startsWith("DB");
    if (volts || (unit.isEmpty() && m_powerUnit == PowerUnit::Volts)) {
        if (*number <= 0)
            return executionError(command, QStringLiteral("a voltage level must be above 0"));
        dbm = dbmOfVolts(*number);
    } else if (unit == "DBUV" || (unit.isEmpty() && m_powerUnit == PowerUnit::DbMicroVolts)) {
        dbm = *number + kDbMicroVoltsToDbm;
    } else {
        dbm = *number;
    }
    // The range is checked after conversion, so it holds for every unit: 1.41 V (15.99 dBm) is
    // accepted and 1.42 V (16.06 dBm) is refused.
    if (dbm < kMinLevelDbm || dbm > kMaxLevelDbm)
        return executionError(command, QStringLiteral("level outside the generator's range"));
    m_levelDbm = dbm;
}

void SmeGenerator::handleCommand(const QByteArray &command)
{
    if (command.startsWith('*')) {
        const SimSyntax::Command c = SimSyntax::headerAndArgument(command);
        const QByteArray header = c.header.toUpper();
        if (header == "*IDN?" && c.argument.isEmpty())
            addReply("ROHDE&SCHWARZ,SME" + m_modelSuffix + ",831842/021,1.45");
        else if (header == "*RST" && c.argument.isEmpty())
            reset();
        else
            handleCommonCommand(command);
        return;
    }
    const SimSyntax::Command c = SimSyntax::headerAndArgument(command);
    const bool query = c.header.endsWith('?');
    // Without the question mark, one pattern serves both the setting and its query.
    const QByteArray header = query ? c.header.left(c.header.size() - 1) : c.header;
    if (query && !c.argument.isEmpty())
        return commandError(command, QStringLiteral("a query takes no argument here"));
    if (matches(header, kFrequencyPath)) {
        if (query)
            addReply(QByteArray::number(m_frequency, 'f', 1));
        else
            setFrequency(command, c.argument);
    } else if (matches(header, kPowerPath)) {
        if (query)
            addReply(levelText());
        else
            setLevel(command, c.argument);
    } else if (matches(header, kOutputPath)) {
        const QByteArray arg = c.argument.toUpper();
        if (query)
            addReply(m_outputOn ? "1" : "0");
        else if (arg == "ON" || arg == "1")
            m_outputOn = true;
        else if (arg == "OFF" || arg == "0")
            m_outputOn = false;
        else
            commandError(command, QStringLiteral("ON or OFF expected"));
    } else if (matches(header, kUnitPath)) {
        // Changing the unit does not alter the level, only how bare numbers are read and replies
        // written. After "UNIT:POW V", "POW 0.1" stores -6.99 dBm.
        const QByteArray arg = c.argument.toUpper();
        if (query)
            addReply(m_powerUnit == PowerUnit::Volts ? "V" : m_powerUnit == PowerUnit::Dbm ? "DBM" : "DBUV");
        else if (arg == "V")
            m_powerUnit = PowerUnit::Volts;
        else if (arg == "DBM")
            m_powerUnit = PowerUnit::Dbm;
        else if (arg == "DBUV")
            m_powerUnit = PowerUnit::DbMicroVolts;
        else
            commandError(command, QStringLiteral("V, DBM or DBUV expected"));
    } else if (query && matches(header, kErrorPath)) {
        addReply(takeScpiError());
    } else {
        commandError(command, QStringLiteral("undefined header"));
    }
}
