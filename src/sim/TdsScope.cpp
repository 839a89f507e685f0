/*
 * Carries out TDS command messages against a simulated oscilloscope's settings, status registers
 * and acquisition clock. Each message brings the inputs and the acquisition up to date, then its
 * commands run in order through execute and a handler looked up by header, and their replies leave
 * together as one line. A handler that calls restartAcquisition makes execute hand the former
 * settings to recordChanged, so readings can lag the change. Nothing here sleeps: slow operations
 * move m_busyUntil, m_sequenceDoneAt or m_replyReadyAt forward, and later calls compare these
 * times with now().
 */
#include "sim/TdsScope.h"

#include "sim/SignalPath.h"
#include "sim/SimErrorLog.h"
#include "sim/TdsScopeTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kAcquisitionOverhead = 0.02;  // seconds of processing per acquisition
constexpr double kFactorySeconds = 5.0;
constexpr double kResetSeconds = 0.5;
// Seconds added to now() for a sequence whose trigger does not come; being finite, it still works
// in the comparisons and std::max calls on m_sequenceDoneAt.
constexpr double kNever = 1e9;

} // namespace

using namespace TdsTables;

// The error log and the random generator read m_params, not params, which has been moved from by
// then. This relies on m_params being declared before them in the class.
TdsScope::TdsScope(TdsParams params)
    : m_params(std::move(params))
    , m_parser({
          "ID", "HEADer", "VERBose", "FACtory", "CLEARMenu", "DESE", "EVENT", "EVMsg", "ALLEv", "BUSY",
          "PASSWORD", "ERRLOG", "ERRLOG:NEXT", "SET",
          "SELect", "SELect:CH<n>", "SELect:MATH<n>", "SELect:REF<n>", "SELect:CONTROl",
          "ACQuire", "ACQuire:MODe", "ACQuire:NUMAVg", "ACQuire:NUMEnv", "ACQuire:NUMACq", "ACQuire:STATE",
          "ACQuire:STOPAfter",
          "CH<n>", "CH<n>:BANdwidth", "CH<n>:COUPling", "CH<n>:IMPedance", "CH<n>:OFFSet", "CH<n>:POSition",
          "CH<n>:SCAle", "CH<n>:VOLts",
          "CURSor:FUNCtion", "CURSor:VBArs:POSITION<n>", "CURSor:VBArs:SELect", "CURSor:VBArs:DELTa",
          "CURSor:PAIred:POSITION<n>", "CURSor:PAIred:HPOS<n>", "CURSor:PAIred:SELect", "CURSor:PAIred:DELTa",
          "CURSor:PAIred:HDELta", "CURSor:HBArs:POSITION<n>", "CURSor:HBArs:SELect", "CURSor:HBArs:DELTa",
          "DISplay:GRAticule", "DISplay:TRIGBar",
          "HORizontal:MAIn:SCAle", "HORizontal:MAIn:SECdiv", "HORizontal:SCAle", "HORizontal:SECdiv",
          "HORizontal:DELay:SCAle", "HORizontal:DELay:SECdiv", "HORizontal:DELay:TIMe", "HORizontal:DELay:MODe",
          "HORizontal:MODe", "HORizontal:POSition", "HORizontal:RECOrdlength", "HORizontal:TRIGger:POSition",
          "MEASUrement:METHod",
          "MEASUrement:IMMed", "MEASUrement:IMMed:TYPe", "MEASUrement:IMMed:SOUrce[n]", "MEASUrement:IMMed:VALue",
          "MEASUrement:IMMed:UNIts", "MEASUrement:IMMed:DELay:DIRection", "MEASUrement:IMMed:DELay:EDGE<n>",
          "MEASUrement:MEAS<n>", "MEASUrement:MEAS<n>:TYPe", "MEASUrement:MEAS<n>:SOUrce[n]",
          "MEASUrement:MEAS<n>:VALue", "MEASUrement:MEAS<n>:UNIts", "MEASUrement:MEAS<n>:STATE",
          "MEASUrement:MEAS<n>:DELay:DIRection", "MEASUrement:MEAS<n>:DELay:EDGE<n>",
          "SAVe:WAVEform",
          "TRIGger", "TRIGger:MAIn", "TRIGger:MAIn:LEVel", "TRIGger:MAIn:MODe", "TRIGger:MAIn:TYPe",
          "TRIGger:MAIn:EDGE:SOUrce", "TRIGger:MAIn:EDGE:SLOpe", "TRIGger:MAIn:EDGE:COUPling",
          "TRIGger:DELay", "TRIGger:DELay:LEVel", "TRIGger:DELay:EDGE:SOUrce", "TRIGger:DELay:EDGE:SLOpe",
          "TRIGger:DELay:EDGE:COUPling", "TRIGger:STATE",
      })
    , m_errorLog(m_params.errorLog, m_params.servicePassword, m_params.errorLogEndsWithZero)
    , m_random(m_params.noiseSeed)
{
    buildHandlers();
    resetSettings();
    // resetSettings has just raised this flag through restartAcquisition, but power-on is not a
    // change that the readings have to catch up with.
    m_acquisitionRestarted = false;
}

// Fills one map with two kinds of key: full headers in the parser's short form, and first header
// levels that stand for a whole family. handlerFor tries the full key first, so a full entry takes
// precedence over its family's.
void TdsScope::buildHandlers()
{
    const QList<QPair<QByteArray, Handler>> table = {
        {"ID", &TdsScope::cmdIdentify},     {"HEAD", &TdsScope::cmdHeader},
        {"VERB", &TdsScope::cmdVerbose},    {"FAC", &TdsScope::cmdFactory},
        {"CLEARM", &TdsScope::cmdClearMenu}, {"DESE", &TdsScope::cmdDese},
        {"EVENT", &TdsScope::cmdEvent},     {"EVM", &TdsScope::cmdEvent},
        {"ALLE", &TdsScope::cmdEvent},      {"BUSY", &TdsScope::cmdBusy},
        {"PASSWORD", &TdsScope::cmdErrorLog}, {"ERRLOG", &TdsScope::cmdErrorLog},
        {"ERRLOG:NEXT", &TdsScope::cmdErrorLog}, {"SAV:WAVE", &TdsScope::cmdSave},
        {"MEASU:METH", &TdsScope::cmdMeasurement}, {"SET", &TdsScope::cmdSetup},
    };
    for (const auto &entry : table)
        m_handlers.insert(entry.first, entry.second);
    const QList<QPair<QByteArray, Handler>> prefixes = {
        {"SEL", &TdsScope::cmdSelect},   {"ACQ", &TdsScope::cmdAcquire},   {"CH", &TdsScope::cmdChannel},
        {"CURS", &TdsScope::cmdCursor},  {"DIS", &TdsScope::cmdDisplay},   {"HOR", &TdsScope::cmdHorizontal},
        {"MEASU", &TdsScope::cmdMeasurement}, {"TRIG", &TdsScope::cmdTrigger},
    };
    for (const auto &entry : prefixes)
        m_handlers.insert(entry.first, entry.second);
}

QString TdsScope::name() const
{
    return QStringLiteral("TDS ") + m_params.model;
}

int TdsScope::channelCount() const
{
    return modelInfo(m_params.model).channels;
}

Signal TdsScope::probeCompensatorOutput() const
{
    Signal signal;
    signal.waveform = Waveform::Square;
    signal.amplitude = m_params.probeCompAmplitude;
    signal.offset = m_params.probeCompAmplitude / 2;
    signal.frequency = m_params.probeCompFrequency;
    signal.riseTime = 1e-6;
    return signal;
}

// ---------------------------------------------------------------------------------------------
// Messages and status

void TdsScope::receive(const QByteArray &bytes)
{
    // One write may carry several program messages, each ended by LF; they are taken one after the other.
    for (const QByteArray &message : TekCommandParser::splitMessages(bytes))
        receiveMessage(message);
}

void TdsScope::receiveMessage(const QByteArray &message)
{
    // Both calls come before any command runs, so that a single sequence whose time is up has
    // already stopped and been frozen when a command asks about it or changes the settings.
    noticeInputs();
    advanceAcquisition();
    m_lastMessage = message.left(SimErrorLog::kMaxCommandBytes).trimmed();
    // A query in error gives no reply and a read after it simply times out; only a read that no
    // query asked for is unterminated.
    m_lastHadQuery = message.contains('?');
    if (hasOutput()) {
        // A new message before the last reply was read: the reply is lost, as IEEE 488.2 says.
        clearOutput();
        setEvent(0x04, 410, QStringLiteral("Query INTERRUPTED"));
    }
    // Replies are ready at once unless a command of this message, such as *OPC? or *CAL?, moves
    // the time later.
    m_replyReadyAt = now();
    QByteArrayList replies;
    for (const Command &command : m_parser.parse(message)) {
        bool ok = true;
        if (!command.known)
            commandError(command, 113, QStringLiteral("Undefined header"));
        else
            execute(command, replies, &ok);
        // The first command in error ends the message: the ones after it are not run, while
        // replies collected before it are still sent.
        if (!command.known || !ok)
            break;
    }
    // Queued before the service request is worked out, because waiting output sets bit 0x10 of the
    // status byte and may itself be enabled in m_sre.
    queueReplies(replies);
    updateServiceRequest();
}

void TdsScope::readWithNothingToSay()
{
    // Addressed to talk with no reply queued: a program that reads after a command.
    if (m_lastHadQuery)
        return;
    setEvent(0x04, 420, QStringLiteral("Query UNTERMINATED"));
    recordCommandError(m_lastMessage, QStringLiteral("Query UNTERMINATED: read with nothing to say"));
    updateServiceRequest();
}

// ACQ:MOD, for example, has no entry of its own and falls back to ACQ. A key found neither way
// gives a null handler, which execute treats as a refused command.
TdsScope::Handler TdsScope::handlerFor(const Command &command) const
{
    if (command.common)
        return &TdsScope::cmdCommon;
    const Handler handler = m_handlers.value(command.key);
    return handler ? handler : m_handlers.value(command.key.left(command.key.indexOf(':')));
}

void TdsScope::execute(const Command &command, QByteArrayList &replies, bool *ok)
{
    const Handler handler = handlerFor(command);
    // Copied before the handler runs, since the handler writes straight into m_settings and
    // recordChanged needs the state that the readings were computed from.
    const Settings before = m_settings;
    // Cleared for each command, so that a restart caused by an earlier one is not reported a
    // second time.
    m_acquisitionRestarted = false;
    *ok = handler && (this->*handler)(command, replies);
    if (m_acquisitionRestarted)
        recordChanged(now(), before, m_inputs);
    if (!*ok)
        commandError(command, command.common ? 113 : 102,
                     command.common ? QStringLiteral("Undefined header")
                                    : QStringLiteral("Syntax error: argument not accepted"));
}

void TdsScope::commandError(const Command &command, int code, const QString &reason)
{
    setEvent(0x20, code, reason);
    recordCommandError(command.text, reason);
}

// m_dese gates the register and the queue alike: an event whose bit is not enabled there leaves no
// trace in either. With m_dese at 0xDF, for instance, command errors (0x20) are dropped. When the
// queue exceeds 20 entries the oldest go first.
void TdsScope::setEvent(uint8_t bit, int code, const QString &message)
{
    if (!(m_dese & bit))
        return;
    m_sesr |= bit;
    m_events.append({code, message});
    constexpr int kEventQueueSize = 20;
    while (m_events.size() > kEventQueueSize)
        m_events.removeFirst();
}

// Computed afresh on each call from the waiting output (0x10) and the enabled standard events
// (0x20). The request bit 0x40 is not included; serialPoll and *STB? add it, each by its own rule.
uint8_t TdsScope::statusByte() const
{
    uint8_t sb = 0;
    if (hasOutput())
        sb |= 0x10;
    if (m_sesr & m_ese)
        sb |= 0x20;
    return sb;
}

// Requests service only when the enabled summary goes from false to true. A condition that
// persists after a serial poll therefore does not request again until it has gone away and come
// back. The mask 0xBF leaves out bit 0x40, which is the request itself and cannot be a cause of
// one.
void TdsScope::updateServiceRequest()
{
    const bool summary = (statusByte() & m_sre & 0xBF) != 0;
    if (summary && !m_summary)
        m_rqs = true;
    m_summary = summary;
}

// Polling withdraws the request but leaves the conditions behind it: the event register and the
// waiting output keep their state.
uint8_t TdsScope::serialPoll()
{
    uint8_t sb = statusByte();
    if (m_rqs) {
        sb |= 0x40;
        if (m_params.olderFirmware)
            sb |= 0x01;
    }
    m_rqs = false;
    return sb;
}

bool TdsScope::requestingService() const
{
    return m_rqs;
}

void TdsScope::deviceClear()
{
    SimDevice::deviceClear();
    // Waiting output counts in the summary, so the summary is worked out again once the base class
    // has done its clearing.
    updateServiceRequest();
}

// Joins the replies of one message with semicolons and ends them with a single LF. With no replies
// nothing is queued, so a plain command does not leave an empty line to be read.
void TdsScope::queueReplies(const QByteArrayList &replies)
{
    if (replies.isEmpty())
        return;
    const QByteArray text = replies.join(';') + '\n';
    // The bus lets a reply be read once the device's ready time has come; a slow operation such as
    // the self calibration holds its reply back by the time it takes.
    const double wait = m_replyReadyAt - now();
    // The wait is added to the configured fault delay only for the reply call and then taken off
    // again. With a fault delay of 0.1 s and 12 s still to wait, this reply gets 12.1 s and later
    // ones go back to 0.1 s.
    const double saved = faults().replyDelay;
    if (wait > 0)
        faults().replyDelay = saved + wait;
    reply(text);
    faults().replyDelay = saved;
}

// ---------------------------------------------------------------------------------------------
// Settings and acquisition

void TdsScope::resetSettings()
{
    // Only the settings go back to their defaults; header mode, status registers and saved
    // references are left alone. The restart comes last because it reads the new settings, and the
    // frozen records are dropped because they belong to the old ones.
    m_settings = Settings{};
    m_settings.displayed[0] = true;
    m_settings.selected = 0;
    m_frozenValid = false;
    restartAcquisition();
}

// Time for one acquisition: the sweep, the processing and, for a channel trigger, one signal
// period of waiting. With the defaults, 500 points are 10 divisions of 500 us, so 5 ms plus 20 ms
// of overhead; a 1 kHz trigger signal adds 1 ms, giving 26 ms.
double TdsScope::acquisitionSeconds() const
{
    const Settings &s = m_settings;
    // The record spans 50 points a division.
    const double divisions = s.recordLength / 50.0;
    double seconds = divisions * s.mainScale + kAcquisitionOverhead;
    if (s.delayedMode)
        seconds += s.delayTime + divisions * s.delayScale;
    // AUX and LINE come after CH4 in Source and add no waiting time. The cast needs the channels
    // to have the same order in Source and ScopeInput.
    if (s.mainTrigger.source <= Source::CH4) {
        const Signal signal = inputSignal(static_cast<ScopeInput>(s.mainTrigger.source));
        if (signal.frequency > 0)
            seconds += 1.0 / signal.frequency;
    }
    return seconds;
}

// Acquisitions since the last restart, with a fraction for the one under way. It uses the present
// settings for the whole span, so a change of timing has to restart the acquisition to keep the
// count meaningful.
double TdsScope::acquisitionsDone() const
{
    return (now() - m_acqStart) / acquisitionSeconds();
}

// Starts the count again and raises the flag that execute looks at. In single-sequence mode it
// also sets the completion time: 16 averages at 26 ms each are done after 0.416 s. A completion
// time of 0 means that no sequence is under way.
void TdsScope::restartAcquisition()
{
    m_acquisitionRestarted = true;
    m_acqStart = now();
    if (!m_settings.running || !m_settings.stopAfterSequence) {
        m_sequenceDoneAt = 0.0;
        return;
    }
    int count = 1;
    if (m_settings.acqMode == AcqMode::Average)
        count = m_settings.numAverages;
    else if (m_settings.acqMode == AcqMode::Envelope)
        count = m_settings.numEnvelopes;
    // In normal trigger mode a sequence without a trigger does not complete, whereas in auto mode
    // it runs to its end regardless.
    const bool waits = m_settings.normalTrigger && !mainTriggered();
    m_sequenceDoneAt = waits ? now() + kNever : now() + count * acquisitionSeconds();
}

// No timer ends a single sequence; its end is noticed when this is called. The records are frozen
// while the scope still counts as running, and only then is it stopped.
void TdsScope::advanceAcquisition()
{
    if (m_settings.running && m_settings.stopAfterSequence && m_sequenceDoneAt > 0
        && now() >= m_sequenceDoneAt) {
        freeze();
        m_settings.running = false;
    }
}

void TdsScope::freeze()
{
    for (int ch = 0; ch < 4; ++ch)
        m_frozen[ch] = liveWaveform(ch);
    m_frozenValid = true;
}

// Averaging lowers noise with the square root of the number of records averaged, so 16 finished
// acquisitions leave a quarter of it.
double TdsScope::effectiveNoise(int channel) const
{
    const double noise = m_params.channels[channel].noise;
    switch (m_settings.acqMode) {
    case AcqMode::HiRes: return noise / 4;
    case AcqMode::Average: {
        // At least 1, so that the noise is not divided by zero before the first acquisition is
        // done; at most the set number, beyond which more acquisitions bring no further gain.
        const double done = std::clamp(std::floor(acquisitionsDone()), 1.0,
                                       static_cast<double>(m_settings.numAverages));
        return noise / std::sqrt(done);
    }
    case AcqMode::Sample:
    case AcqMode::PeakDetect:
    case AcqMode::Envelope:
        break;
    }
    return noise;
}

// ---------------------------------------------------------------------------------------------
// Command families

bool TdsScope::cmdIdentify(const Command &c, QByteArrayList &r)
{
    if (!c.query || !c.argument.isEmpty())
        return false;
    const QByteArray text = "TEK/" + name().toLatin1() + ",CF:91.1CT,FV:v" + m_params.firmware.toLatin1();
    r.append(m_header ? "ID " + text : text);
    return true;
}

bool TdsScope::cmdCommon(const Command &c, QByteArrayList &r)
{
    const QByteArray &k = c.key;
    double n = 0;
    // Serves both enable registers. The range is checked before rounding, so 254.6 becomes 255
    // while 255.2 is refused, and the rounded value fits the eight bits.
    auto setRegister = [&](uint8_t *reg) {
        if (c.query) {
            r.append(nr1(*reg));
            return true;
        }
        if (!number(c.argument, &n) || n < 0 || n > 255)
            return false;
        *reg = static_cast<uint8_t>(std::lround(n));
        return true;
    };
    if (k == "*IDN" && c.query) {
        r.append("TEKTRONIX," + name().toLatin1() + ",0,CF:91.1CT FV:v" + m_params.firmware.toLatin1());
        return true;
    }
    if (k == "*RST" && !c.query) {
        resetSettings();
        // The later time wins, so a reset during a self calibration does not shorten the time the
        // scope is busy.
        m_busyUntil = std::max(m_busyUntil, now() + kResetSeconds);
        return true;
    }
    if (k == "*CLS" && !c.query) {
        m_sesr = 0;
        m_events.clear();
        m_rqs = false;
        // With the summary left true, an event later in the same message, as in *CLS;*OPC, would
        // not look like a new condition and would not request service.
        m_summary = false;
        return true;
    }
    if (k == "*ESE")
        return setRegister(&m_ese);
    if (k == "*SRE")
        return setRegister(&m_sre);
    if (k == "*ESR" && c.query) {
        r.append(nr1(m_sesr));
        m_sesr = 0;
        return true;
    }
    if (k == "*STB" && c.query) {
        // Bit 0x40 is taken here from the present summary, not from m_rqs, so asking does not use
        // up a pending request. Replies of the current message are not queued yet and do not count
        // as output.
        const uint8_t sb = statusByte();
        r.append(nr1(sb | ((sb & m_sre & 0xBF) ? 0x40 : 0)));
        return true;
    }
    if (k == "*OPC") {
        if (c.query) {
            // The answer is held back until the busy time and a running single sequence are both
            // over. A sequence waiting for a missing trigger therefore puts it off by kNever.
            double ready = m_busyUntil;
            if (m_settings.running && m_settings.stopAfterSequence)
                ready = std::max(ready, m_sequenceDoneAt);
            m_replyReadyAt = std::max(m_replyReadyAt, ready);
            r.append("1");
        } else {
            setEvent(0x01, 402, QStringLiteral("Operation complete"));
        }
        return true;
    }
    if (k == "*WAI" && !c.query)
        return true;
    if (k == "*CAL" && c.query) {
        // The calibration starts once earlier work is done: at 10 s, with the scope busy until 15
        // s, a calibration of 60 s ends at 75 s.
        m_busyUntil = std::max(m_busyUntil, now()) + m_params.selfCalSeconds;
        m_replyReadyAt = std::max(m_replyReadyAt, m_busyUntil);
        r.append(nr1(m_params.selfCalResult));
        return true;
    }
    if (k == "*TST" && c.query) {
        r.append("0");
        return true;
    }
    // The setting is accepted without effect, and the query answers 1 whatever was sent.
    if (k == "*PSC") {
        if (c.query)
            r.append("1");
        return true;
    }
    return false;
}

bool TdsScope::cmdHeader(const Command &c, QByteArrayList &r)
{
    if (c.query) {
        r.append(withHeader("HEADer", m_header ? "1" : "0"));
        return true;
    }
    return onOff(c.argument, &m_header);
}

bool TdsScope::cmdVerbose(const Command &c, QByteArrayList &r)
{
    if (c.query) {
        r.append(withHeader("VERBose", m_verbose ? "1" : "0"));
        return true;
    }
    return onOff(c.argument, &m_verbose);
}

bool TdsScope::cmdFactory(const Command &c, QByteArrayList &)
{
    if (c.query || !c.argument.isEmpty())
        return false;
    resetSettings();
    // Unlike *RST, this also forgets the saved references, by clearing their flags; the stored
    // waveforms themselves are not touched.
    m_referenceSaved = {};
    m_busyUntil = std::max(m_busyUntil, now() + kFactorySeconds);
    return true;
}

bool TdsScope::cmdClearMenu(const Command &c, QByteArrayList &)
{
    return !c.query && c.argument.isEmpty();
}

bool TdsScope::cmdDese(const Command &c, QByteArrayList &r)
{
    if (c.query) {
        r.append(withHeader("DESE", nr1(m_dese)));
        return true;
    }
    double n = 0;
    if (!number(c.argument, &n) || n < 0 || n > 255)
        return false;
    m_dese = static_cast<uint8_t>(std::lround(n));
    return true;
}

bool TdsScope::cmdEvent(const Command &c, QByteArrayList &r)
{
    if (!c.query)
        return false;
    auto describe = [](const QPair<int, QString> &event) {
        return nr1(event.first) + ",\"" + event.second.toLatin1() + '"';
    };
    const QPair<int, QString> none{0, QStringLiteral("No events to report - queue empty")};
    if (c.key == "ALLE") {
        QByteArrayList all;
        for (const auto &event : m_events)
            all.append(describe(event));
        if (all.isEmpty())
            all.append(describe(none));
        m_events.clear();
        r.append(withHeader("ALLEv", all.join(',')));
        return true;
    }
    // EVENT? and EVMsg? both remove the oldest entry, so the text of an event already fetched with
    // EVENT? can no longer be asked for. An empty queue answers with code 0.
    const QPair<int, QString> event = m_events.isEmpty() ? none : m_events.takeFirst();
    if (c.key == "EVENT")
        r.append(withHeader("EVENT", nr1(event.first)));
    else
        r.append(withHeader("EVMsg", describe(event)));
    return true;
}

bool TdsScope::cmdBusy(const Command &c, QByteArrayList &r)
{
    if (!c.query)
        return false;
    // A finished sequence does not count, because receiveMessage has already let
    // advanceAcquisition clear the running flag.
    const bool sequence = m_settings.running && m_settings.stopAfterSequence;
    r.append(withHeader("BUSY", now() < m_busyUntil || sequence ? "1" : "0"));
    return true;
}

bool TdsScope::cmdSetup(const Command &c, QByteArrayList &r)
{
    if (!c.query || !c.argument.isEmpty())
        return false;
    // The set-up as the commands that restore it, each with its header whatever HEADer says.
    static const QList<QByteArray> kQueries = {
        "VERBose?", "ACQuire?", "CH1?", "CH2?", "CH3?", "CH4?",
        "HORizontal:MODe?", "HORizontal:MAIn:SCAle?", "HORizontal:DELay:SCAle?", "HORizontal:DELay:TIMe?",
        "HORizontal:DELay:MODe?", "HORizontal:POSition?", "HORizontal:RECOrdlength?",
        "HORizontal:TRIGger:POSition?",
        "TRIGger:MAIn:MODe?", "TRIGger:MAIn:TYPe?", "TRIGger:MAIn:LEVel?", "TRIGger:MAIn:EDGE:SOUrce?",
        "TRIGger:MAIn:EDGE:SLOpe?", "TRIGger:MAIn:EDGE:COUPling?", "TRIGger:DELay:LEVel?",
        "TRIGger:DELay:EDGE:SOUrce?", "TRIGger:DELay:EDGE:SLOpe?", "TRIGger:DELay:EDGE:COUPling?",
        "SELect?", "DISplay:GRAticule?", "DISplay:TRIGBar?", "CURSor:FUNCtion?", "MEASUrement:METHod?",
    };
    // The measurements' settings; their units can only be asked, so they are not part of it.
    static const QList<QByteArray> kMeasurementItems = {"TYPe?", "SOUrce1?", "SOUrce2?", "STATE?"};
    QList<QByteArray> queries = kQueries;
    for (int n = 1; n <= 4; ++n)
        for (const QByteArray &item : kMeasurementItems)
            queries.append("MEASUrement:MEAS" + nr1(n) + ':' + item);
    // Handlers build their replies according to m_header, so it is forced on for the loop and put
    // back afterwards. The reply reports the saved value; a return added in between would leave
    // headers switched on.
    const bool header = m_header;
    m_header = true;
    QByteArrayList parts{withHeader("HEADer", nr1(header ? 1 : 0))};
    for (const QByteArray &query : std::as_const(queries)) {
        // Channels the model does not have and queries it does not answer are left out.
        for (const Command &q : m_parser.parse(query)) {
            // Handlers are called directly and their result is ignored. Going through execute
            // would raise an error event for each query that the model refuses.
            const Handler handler = q.known ? handlerFor(q) : nullptr;
            if (handler)
                (this->*handler)(q, parts);
        }
    }
    m_header = header;
    r.append(parts.join(';'));
    return true;
}

bool TdsScope::cmdErrorLog(const Command &c, QByteArrayList &r)
{
    QByteArray reply;
    // A refusal by the log turns into error 102 in execute, like any other argument that is not
    // accepted.
    if (!m_errorLog.execute(c, &reply))
        return false;
    if (c.query)
        r.append(withHeader(c.key == "ERRLOG:NEXT" ? "ERRLOG:NEXT" : "ERRLOG", reply));
    return true;
}

bool TdsScope::cmdSelect(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    if (c.key == "SEL") {
        if (!c.query)
            return false;
        QList<QPair<QByteArray, QByteArray>> items;
        for (int i = 0; i < kWaveforms; ++i) {
            // Indices below kMath1 are channels, so a two-channel model leaves out CH3 and CH4 but
            // still lists the math and reference waveforms.
            if (i < kMath1 && i >= channelCount())
                continue;
            items.emplaceBack(waveformName(i), s.displayed[i] ? "1" : "0");
        }
        items.emplaceBack("CONTROl", waveformName(s.selected));
        r.append(compound("SELect", items));
        return true;
    }
    if (c.key == "SEL:CONTRO") {
        int index = 0;
        if (c.query) {
            r.append(withHeader("SELect:CONTROl", waveformName(s.selected)));
            return true;
        }
        // Only a waveform that is on the screen can be selected.
        if (!waveformArgument(c.argument, &index) || !s.displayed[index])
            return false;
        s.selected = index;
        return true;
    }
    int index = 0;
    // The key carries no number, so the name is put together again: SEL:CH with suffix 2 gives
    // CH2, which waveformArgument turns into an index.
    const QByteArray family = c.key.mid(4);
    const QByteArray name = family + QByteArray::number(c.suffix(1));
    if (!waveformArgument(name, &index))
        return false;
    if (c.query) {
        r.append(withHeader("SELect:" + name, s.displayed[index] ? "1" : "0"));
        return true;
    }
    bool on = false;
    if (!onOff(c.argument, &on))
        return false;
    s.displayed[index] = on;
    // Switching a waveform on also selects it. When the selected one is switched off, the
    // displayed waveform with the lowest index takes over; if none is left, the selection stays
    // where it was.
    if (on) {
        s.selected = index;
    } else if (s.selected == index) {
        for (int i = 0; i < kWaveforms; ++i) {
            if (s.displayed[i]) {
                s.selected = i;
                break;
            }
        }
    }
    return true;
}

bool TdsScope::cmdAcquire(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    double n = 0;
    if (k == "ACQ") {
        if (!c.query)
            return false;
        r.append(compound("ACQuire", {
            {"STOPAfter", form(s.stopAfterSequence ? "SEQuence" : "RUNSTop")},
            {"STATE", s.running ? "1" : "0"},
            {"MODe", form(kAcqModes.at(static_cast<int>(s.acqMode)))},
            {"NUMEnv", nr1(s.numEnvelopes)},
            {"NUMAVg", nr1(s.numAverages)},
        }));
        return true;
    }
    if (k == "ACQ:MOD") {
        if (c.query) {
            r.append(withHeader("ACQuire:MODe", form(kAcqModes.at(static_cast<int>(s.acqMode)))));
            return true;
        }
        const int mode = choice(c.argument, kAcqModes);
        if (mode < 0)
            return false;
        s.acqMode = static_cast<AcqMode>(mode);
        restartAcquisition();
        return true;
    }
    if (k == "ACQ:NUMAV" || k == "ACQ:NUME") {
        int &value = k == "ACQ:NUMAV" ? s.numAverages : s.numEnvelopes;
        if (c.query) {
            r.append(withHeader(k == "ACQ:NUMAV" ? "ACQuire:NUMAVg" : "ACQuire:NUMEnv", nr1(value)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        // Values out of range are moved to the nearest limit, not refused: 1 becomes 2 and 20000
        // becomes 10000. The lower limit also keeps the bounds in effectiveNoise in order.
        value = static_cast<int>(std::clamp<double>(std::lround(n), 2, 10000));
        restartAcquisition();
        return true;
    }
    if (k == "ACQ:NUMAC") {
        if (!c.query)
            return false;
        r.append(withHeader("ACQuire:NUMACq", nr1(static_cast<int>(std::floor(acquisitionsDone())))));
        return true;
    }
    if (k == "ACQ:STATE") {
        if (c.query) {
            r.append(withHeader("ACQuire:STATE", s.running ? "1" : "0"));
            return true;
        }
        bool run = false;
        if (TekCommandParser::matches(c.argument, "RUN"))
            run = true;
        else if (TekCommandParser::matches(c.argument, "STOP"))
            run = false;
        else if (!onOff(c.argument, &run))
            return false;
        // The flag is set before the restart, which plans a single sequence only for a running
        // scope. RUN while already running starts over. STOP freezes only if the scope was
        // running, so a repeated STOP keeps the held records.
        if (run) {
            s.running = true;
            restartAcquisition();
        } else if (s.running) {
            freeze();
            s.running = false;
        }
        return true;
    }
    if (k == "ACQ:STOPA") {
        if (c.query) {
            r.append(withHeader("ACQuire:STOPAfter", form(s.stopAfterSequence ? "SEQuence" : "RUNSTop")));
            return true;
        }
        if (TekCommandParser::matches(c.argument, "SEQuence"))
            s.stopAfterSequence = true;
        else if (TekCommandParser::matches(c.argument, "RUNSTop"))
            s.stopAfterSequence = false;
        else
            return false;
        // On a running scope, changing to SEQuence begins the single sequence at once; on a
        // stopped one, nothing is planned until the next RUN.
        restartAcquisition();
        return true;
    }
    return false;
}
