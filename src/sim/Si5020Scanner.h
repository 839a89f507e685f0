#pragma once

#include "sim/SimInstrument.h"

#include <QSet>
#include <QStringList>

#include <array>

// Tektronix SI 5020 scanner (TM 5000): two banks of relays, A0..A9 and B0..B9. "CLOSE A1,B2" closes
// relays (a trailing comma is allowed), "OPEN" opens them, "INIT" opens every relay. A relay closes a
// few milliseconds after the command; a relay given as stuck never closes.
class Si5020Scanner : public SimInstrument
{
public:
    Si5020Scanner();

    // bank 'A' or 'B', number 0..9; true once the contacts have closed.
    bool isClosed(char bank, int number) const;
    // Relays commanded closed, as "A1" codes in bank and number order.
    QStringList closedRelays() const;
    void setStuckOpen(const QSet<QByteArray> &relays) { m_stuckOpen = relays; }
    void setSettlingTime(double seconds) { m_settlingTime = seconds; }
    // The last moment, up to now, at which a closed relay settled; 0 when none has.
    double lastSettledAt(double now) const;

    static constexpr int kRelaysPerBank = 10;

protected:
    // The instrument's identification reply ("ID TEK/SI5020,...").
    explicit Si5020Scanner(QString name, QByteArray idReply);
    void handleCommand(const QByteArray &command) override;

private:
    static int indexOf(const QByteArray &code);
    bool setRelays(const QByteArray &command, const QByteArray &list, bool close);

    QByteArray m_idReply;
    // Time each relay was closed, or a negative value when it is open.
    std::array<double, 2 * kRelaysPerBank> m_closedAt{};
    QSet<QByteArray> m_stuckOpen;
    double m_settlingTime = 0.005;
};
