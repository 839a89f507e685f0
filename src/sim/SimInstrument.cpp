/*
 * Turns a delivered message into status bits and one queued reply. receive checks the message,
 * handleMessage splits it, and handleCommand, which a model can override, answers through addReply
 * or refuses through commandError or executionError. The status model selects the state in use:
 * event register, enable masks and error queue, or a single pending event. serialPoll reads either
 * one and ends the request, so requestingService has to be asked before it.
 */
#include "sim/SimInstrument.h"

namespace {

// Longer messages than this overflow the instruments' input buffers.
constexpr qsizetype kInputBufferSize = 4096;
// The error queue of a SCPI instrument holds this many entries; the last says it overflowed.
constexpr size_t kErrorQueueSize = 10;
// Recorded commands are cut to this length, so a megabyte of garbage does not fill the record.
constexpr qsizetype kRecordedLength = 256;

// Event status register bits.
constexpr uint8_t kEsrQueryError = 4;
constexpr uint8_t kEsrExecutionError = 16;
constexpr uint8_t kEsrCommandError = 32;
// Status byte bits.
constexpr uint8_t kStbMessageAvailable = 16;
constexpr uint8_t kStbEventSummary = 32;
constexpr uint8_t kStbRequestService = 64;

// Event codes of the older instruments (without the request bit).
constexpr uint8_t kEventCommandError = 33;
constexpr uint8_t kEventExecutionError = 34;

// TM 5000 error numbers answered to "ERR?".
constexpr int kErrCommand = 101;
constexpr int kErrOutOfRange = 205;

} // namespace

SimInstrument::SimInstrument(QString name, StatusModel model, QByteArray terminator)
    : m_name(std::move(name))
    , m_model(model)
    , m_terminator(std::move(terminator))
{
}

void SimInstrument::receive(const QByteArray &message)
{
    // During the recovery after a device clear the message is lost without an error or status
    // change, though deliver has already counted it.
    if (now() < m_busyUntil)
        return;
    // Sampled before the unread reply is dropped, because that reply's message available bit
    // counts in it. Only a change from false here to true at the end latches a new request.
    const bool wasMasked = serviceMasked();
    // A new message discards a reply nobody read.
    if (hasOutput()) {
        clearOutput();
        if (m_model == StatusModel::Ieee4882)
            m_esr |= kEsrQueryError;
    }
    m_replies.clear();
    if (message.size() > kInputBufferSize) {
        commandError(message, QStringLiteral("message longer than the input buffer"));
    } else if (!SimSyntax::isPrintable(message)) {
        commandError(message, QStringLiteral("unprintable bytes in the message"));
    } else {
        const QByteArray text = SimSyntax::stripTerminator(message);
        if (!text.isEmpty())
            handleMessage(text);
    }
    // Two queries answered with 1 and 0 leave as "1;0" and a single terminator. A message of
    // settings alone queues nothing.
    if (!m_replies.isEmpty())
        reply(m_replies.join(';') + m_terminator);
    m_replies.clear();
    // Tested after the reply is queued, so that a waiting reply can itself be the cause when the
    // mask in m_sre has bit 16.
    if (!wasMasked && serviceMasked())
        m_srqLatched = true;
}

void SimInstrument::handleMessage(const QByteArray &text)
{
    // "A;;B" gives an empty middle piece; when that is refused, the error carries the whole
    // message, as the piece itself would show nothing.
    for (const QByteArray &part : SimSyntax::split(text, ';')) {
        const QByteArray command = part.trimmed();
        if (!command.isEmpty())
            handleCommand(command);
        else if (m_emptyCommandsRefused)
            commandError(text, QStringLiteral("empty command between separators"));
    }
}

void SimInstrument::handleCommand(const QByteArray &command)
{
    commandError(command, QStringLiteral("unknown command"));
}

void SimInstrument::addReply(const QByteArray &text)
{
    m_replies.append(text);
}

void SimInstrument::commandError(const QByteArray &command, const QString &reason)
{
    setEvent(kEventCommandError, -100, "Command error", kEsrCommandError);
    // Kept apart from the event because they are cleared by different readers: a serial poll takes
    // the event, "ERR?" takes this code.
    m_lastErrorCode = kErrCommand;
    // Discovery asks every listener in turn with another family's identification query; the
    // instrument flags it as the real one does, but it is no fault of the program's.
    const QByteArray probe = command.trimmed().toUpper();
    if (probe == "ID?" || probe == "ID??" || probe == "*IDN?")
        return;
    recordCommandError(command.left(kRecordedLength), reason);
}

void SimInstrument::executionError(const QByteArray &command, const QString &reason)
{
    setEvent(kEventExecutionError, -222, "Data out of range", kEsrExecutionError);
    m_lastErrorCode = kErrOutOfRange;
    recordCommandError(command.left(kRecordedLength), reason);
}

void SimInstrument::setEvent(uint8_t code, int scpiCode, const char *scpiText, uint8_t esrBit)
{
    // A newer event replaces one not yet polled; the register and the queue are not used in this
    // model.
    if (m_model == StatusModel::EventCode) {
        m_event = code;
        return;
    }
    m_esr |= esrBit;
    // The tenth error is stored as itself. An eleventh overwrites it with the overflow entry and
    // later ones rewrite that entry, so the nine oldest errors survive until they are read.
    if (m_errorQueue.size() < kErrorQueueSize)
        m_errorQueue.push_back(QByteArray::number(scpiCode) + ",\"" + scpiText + '"');
    else
        m_errorQueue.back() = QByteArray("-350,\"Queue overflow\"");
}

QByteArray SimInstrument::takeScpiError()
{
    if (m_errorQueue.empty())
        return QByteArray("0,\"No error\"");
    QByteArray entry = m_errorQueue.front();
    m_errorQueue.pop_front();
    return entry;
}

uint8_t SimInstrument::statusSummary() const
{
    uint8_t stb = 0;
    if (hasOutput())
        stb |= kStbMessageAvailable;
    if (m_esr & m_ese)
        stb |= kStbEventSummary;
    return stb;
}

bool SimInstrument::serviceMasked() const
{
    // This model has no mask, so nothing is ever latched for it; requestingService looks at the
    // pending event instead.
    if (m_model == StatusModel::EventCode)
        return false;
    // Bit 64 is the outcome of this test and cannot be a cause, so it is taken out of the mask. A
    // summary of 32 with m_sre at 48 gives 32, which asks for service.
    return (statusSummary() & m_sre & ~kStbRequestService) != 0;
}

uint8_t SimInstrument::serialPoll()
{
    if (m_model == StatusModel::EventCode) {
        // Without an event the poll is 0 even while a reply waits; the message available bit only
        // accompanies an event.
        if (m_event == 0)
            return 0;
        uint8_t byte = m_event;
        if (m_rqsOn)
            byte |= kStbRequestService;
        if (hasOutput())
            byte |= kStbMessageAvailable;
        m_event = 0;
        return byte;
    }
    // A request whose cause went away (its reply was read) is withdrawn.
    const uint8_t byte = statusSummary() | (m_srqLatched && serviceMasked() ? kStbRequestService : 0);
    // One poll answers the request. The summary bits stay, but a new request needs a message that
    // starts with no enabled cause and ends with one.
    m_srqLatched = false;
    return byte;
}

bool SimInstrument::requestingService() const
{
    if (m_model == StatusModel::EventCode)
        return m_event != 0 && m_rqsOn;
    return m_srqLatched && serviceMasked();
}

void SimInstrument::deviceClear()
{
    // Only output and collected replies are dropped; the registers, masks, error queue and pending
    // event survive a device clear.
    SimDevice::deviceClear();
    m_replies.clear();
    if (m_clearRecovery > 0)
        m_busyUntil = now() + m_clearRecovery;
}

bool SimInstrument::handleCommonCommand(const QByteArray &command)
{
    const SimSyntax::Command c = SimSyntax::headerAndArgument(command);
    if (!c.header.startsWith('*'))
        return false;
    // From here the result is true even for a refused command, so the caller does not report it
    // again. "*IDN?" has no branch below: a model has to answer it before calling this.
    const QByteArray header = c.header.toUpper();
    auto maskArgument = [&](uint8_t *target) {
        bool ok = false;
        const int value = c.argument.toInt(&ok);
        // A refused value such as 256 leaves the register as it was.
        if (!ok || value < 0 || value > 255)
            commandError(command, QStringLiteral("register value expected (0 to 255)"));
        else
            *target = static_cast<uint8_t>(value);
    };
    if (header == "*CLS" && c.argument.isEmpty()) {
        // The enable masks and the replies already collected for this message are kept.
        m_esr = 0;
        m_errorQueue.clear();
        m_srqLatched = false;
    } else if (header == "*ESE" && !c.argument.isEmpty()) {
        maskArgument(&m_ese);
    } else if (header == "*SRE" && !c.argument.isEmpty()) {
        maskArgument(&m_sre);
    } else if (header == "*ESE?" && c.argument.isEmpty()) {
        addReply(QByteArray::number(m_ese));
    } else if (header == "*SRE?" && c.argument.isEmpty()) {
        addReply(QByteArray::number(m_sre));
    } else if (header == "*ESR?" && c.argument.isEmpty()) {
        addReply(QByteArray::number(m_esr));
        m_esr = 0;
    } else if (header == "*STB?" && c.argument.isEmpty()) {
        // Unlike a serial poll this clears nothing and works from the mask, not the latch. The
        // replies of this message are not queued yet, so bit 16 is not set: m_esr and m_ese at 32
        // with m_sre at 48 answer 96.
        const bool service = (statusSummary() & m_sre) != 0;
        addReply(QByteArray::number(statusSummary() | (service ? kStbRequestService : 0)));
    } else if (header == "*OPC" && c.argument.isEmpty()) {
        m_esr |= 1;
    } else if (header == "*OPC?" && c.argument.isEmpty()) {
        addReply("1");
    } else if (header == "*WAI" && c.argument.isEmpty()) {
    } else if (header == "*TST?" && c.argument.isEmpty()) {
        addReply("0");
    } else {
        commandError(command, QStringLiteral("unknown common command"));
    }
    return true;
}

bool SimInstrument::handleEventCodeCommon(const QByteArray &command)
{
    const SimSyntax::Command c = SimSyntax::headerAndArgument(command);
    if (SimSyntax::matchesAbbreviation(c.header, "RQS")) {
        const QByteArray arg = c.argument.toUpper();
        if (arg == "ON")
            m_rqsOn = true;
        else if (arg == "OFF")
            m_rqsOn = false;
        else
            commandError(command, QStringLiteral("RQS takes ON or OFF"));
        // True also after a bad argument, which has been reported already.
        return true;
    }
    if (c.header.compare("RQS?", Qt::CaseInsensitive) == 0 && c.argument.isEmpty()) {
        addReply(m_rqsOn ? "RQS ON" : "RQS OFF");
        return true;
    }
    if (c.header.compare("ERR?", Qt::CaseInsensitive) == 0 && c.argument.isEmpty()) {
        addReply("ERR " + QByteArray::number(m_lastErrorCode));
        // Reading takes the code, so a second "ERR?" answers "ERR 0".
        m_lastErrorCode = 0;
        return true;
    }
    return false;
}
