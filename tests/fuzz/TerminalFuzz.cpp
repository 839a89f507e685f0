// The Baltrix terminal's outside input: a message list file, a data file sent to a device, and the
// device's replies and status bytes as the syntax check and the reply capture read them.
// Input parts: the ".gmg" list, the data file, the status bytes (one per serial poll; the first also
// chooses the syntax-check method), then the device's replies, one per query.
#include "FuzzSupport.h"

#include "terminal/DataFiles.h"
#include "terminal/MessageLists.h"
#include "terminal/SyntaxCheck.h"
#include "terminal/TerminalBench.h"

#include <QDir>

namespace {

constexpr int kMostReplies = 16;
constexpr int kRequestService = 0x40;
constexpr int kMostBlinks = 20;

// A device whose replies and serial-poll bytes are the input's.
class ScriptedDevice : public SimDevice
{
public:
    ScriptedDevice(QByteArray statusBytes, QList<QByteArray> replies)
        : m_status(std::move(statusBytes))
        , m_replies(std::move(replies))
    {
    }
    uint8_t serialPoll() override
    {
        const uint8_t byte = current();
        if (m_polled < m_status.size())
            ++m_polled;
        return byte;
    }
    bool requestingService() const override { return (current() & kRequestService) != 0; }

protected:
    void receive(const QByteArray &message) override
    {
        if (message.contains('?') && !m_replies.isEmpty())
            reply(m_replies.takeFirst());
    }

private:
    uint8_t current() const { return m_polled < m_status.size() ? static_cast<uint8_t>(m_status[m_polled]) : 0; }

    QByteArray m_status;
    qsizetype m_polled = 0;
    QList<QByteArray> m_replies;
};

int methodOf(const QByteArray &statusBytes)
{
    static const int methods[] = {SyntaxMethods::kNone, SyntaxMethods::kSerialPoll, SyntaxMethods::kStatusRegisters};
    return statusBytes.isEmpty() ? SyntaxMethods::kSerialPoll : methods[static_cast<uint8_t>(statusBytes[0]) % 3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<QByteArray> parts = Fuzz::parts(Fuzz::bytes(data, size), kMostReplies + 3);
    while (parts.size() < 3)
        parts.append(QByteArray());
    const QByteArray statusBytes = parts[2];
    TerminalBench b({{1, std::make_shared<ScriptedDevice>(statusBytes, parts.mid(3))}});
    Terminal &t = b.open();
    const QDir folder(TerminalBench::folder());
    QDir().mkpath(folder.path());

    const QString list = folder.filePath(QStringLiteral("Fuzz.gmg"));
    Fuzz::writeFile(list, parts[0]);
    if (ReadMessageList(t, list)) {
        const QString copy = folder.filePath(QStringLiteral("Copy.gmg"));
        if (!WriteMessageList(t, copy) || !ReadMessageList(t, copy))
            Fuzz::fail("a message list read does not write out and read back");
    }

    b.view.method = methodOf(statusBytes);
    AddressDoubleClick(t, 0);
    b.send(QStringLiteral("*IDN?"));
    for (int i = 0; i < kMostBlinks && t.controls().timerEnabled; ++i)
        BlinkTick(t);

    const QString dataFile = folder.filePath(QStringLiteral("Fuzz.dat"));
    Fuzz::writeFile(dataFile, parts[1]);
    b.view.files.push_back(dataFile);
    SendToDevice(t);
    b.view.files.push_back(folder.filePath(QStringLiteral("Capture.txt")));
    CaptureReply(t, QStringLiteral("*IDN?"));
    return 0;
}
