/*
 * Models a relay scanner whose relay state is one array of closing times, A0 to A9 followed by B0
 * to B9, where a negative time means open. Commands only store or clear these times. Whether a
 * contact conducts is worked out when asked, from the stored time, the settling time and the set
 * of stuck relays. So closedRelays tells what was commanded, while isClosed tells what the
 * contacts do.
 */
#include "sim/Si5020Scanner.h"

#include <QStringList>

#include <algorithm>
#include <cctype>

namespace {
constexpr double kOpen = -1.0;
}

Si5020Scanner::Si5020Scanner()
    : Si5020Scanner(QStringLiteral("SI 5020"), "ID TEK/SI5020,V81.1,F1.0")
{
}

Si5020Scanner::Si5020Scanner(QString name, QByteArray idReply)
    : SimInstrument(std::move(name), StatusModel::EventCode, "\n")
    , m_idReply(std::move(idReply))
{
    // Zero is a valid closing time, so the zero-filled array would otherwise start with every
    // relay closed.
    m_closedAt.fill(kOpen);
}

int Si5020Scanner::indexOf(const QByteArray &code)
{
    if (code.size() != 2)
        return -1;
    const char bank = static_cast<char>(std::toupper(static_cast<unsigned char>(code.at(0))));
    const char digit = code.at(1);
    if ((bank != 'A' && bank != 'B') || digit < '0' || digit > '9')
        return -1;
    // Bank B follows bank A: "B3" or "b3" gives 10 + 3 = 13.
    return (bank == 'A' ? 0 : kRelaysPerBank) + (digit - '0');
}

bool Si5020Scanner::isClosed(char bank, int number) const
{
    // Asked for every input at every look at the bench: no text is built unless a relay is stuck.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(bank)));
    if ((upper != 'A' && upper != 'B') || number < 0 || number >= kRelaysPerBank)
        return false;
    const int index = (upper == 'A' ? 0 : kRelaysPerBank) + number;
    if (m_closedAt.at(index) < 0)
        return false;
    if (!m_stuckOpen.isEmpty() && m_stuckOpen.contains(QByteArray(1, bank) + QByteArray::number(number)))
        return false;
    // A relay closed at 2.000 s with a settling time of 5 ms conducts from 2.005 s on.
    return now() >= m_closedAt.at(index) + m_settlingTime;
}

double Si5020Scanner::lastSettledAt(double now) const
{
    double last = 0.0;
    for (double closedAt : m_closedAt) {
        const double settled = closedAt + m_settlingTime;
        // Relays still settling are left out, so the result never lies after the given time.
        if (closedAt >= 0 && settled <= now)
            last = std::max(last, settled);
    }
    return last;
}

QStringList Si5020Scanner::closedRelays() const
{
    QStringList codes;
    for (int i = 0; i < 2 * kRelaysPerBank; ++i) {
        if (m_closedAt.at(i) >= 0)
            codes.append(QStringLiteral("%1%2").arg(i < kRelaysPerBank ? 'A' : 'B').arg(i % kRelaysPerBank));
    }
    return codes;
}

bool Si5020Scanner::setRelays(const QByteArray &command, const QByteArray &list, bool close)
{
    QList<int> indexes;
    QList<QByteArray> codes = list.split(',');
    // The last relay may be followed by a comma.
    if (codes.size() > 1 && codes.last().trimmed().isEmpty())
        codes.removeLast();
    // The whole list is checked before a relay is touched: "A1,X9" is refused and A1 stays as it
    // was.
    for (const QByteArray &code : codes) {
        const int index = indexOf(code.trimmed());
        if (index < 0) {
            commandError(command, QStringLiteral("relay code expected (A0 to B9)"));
            return false;
        }
        indexes.append(index);
    }
    for (int index : indexes) {
        // Closing a relay that is already closed keeps its first time, so its settling does not
        // start again and the contact does not drop out.
        if (!close)
            m_closedAt[index] = kOpen;
        else if (m_closedAt.at(index) < 0)
            m_closedAt[index] = now();
    }
    return true;
}

void Si5020Scanner::handleCommand(const QByteArray &command)
{
    if (handleEventCodeCommon(command))
        return;
    const SimSyntax::Command c = SimSyntax::headerAndArgument(command);
    const bool noArgument = c.argument.isEmpty();
    if (c.header.compare("ID?", Qt::CaseInsensitive) == 0 && noArgument) {
        addReply(m_idReply);
    } else if ((c.header.compare("CLOSE?", Qt::CaseInsensitive) == 0 || c.header.compare("SET?", Qt::CaseInsensitive) == 0)
               && noArgument) {
        addReply("CLOSE " + closedRelays().join(QLatin1Char(',')).toLatin1());
    } else if (SimSyntax::matchesAbbreviation(c.header, "INIT") && noArgument) {
        // Only the commanded state is reset; stuck relays and the settling time belong to the
        // bench and stay.
        m_closedAt.fill(kOpen);
    } else if (SimSyntax::matchesAbbreviation(c.header, "CLOSE") && !noArgument) {
        setRelays(command, c.argument, true);
    } else if (SimSyntax::matchesAbbreviation(c.header, "OPEN") && !noArgument) {
        setRelays(command, c.argument, false);
    } else {
        commandError(command, QStringLiteral("unknown header or missing relay list"));
    }
}
