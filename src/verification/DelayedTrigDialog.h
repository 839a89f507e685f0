#pragma once

#include "core/DelayedTrigControls.h"

#include <QString>

#include <array>

class Station;

// What the "set the delayed trigger level by hand" dialog does, without its widgets: the operator
// moves DelayedTrigLevel with four level buttons (each click goes straight to the oscilloscope) and
// closes with Trig'd, Won't Trig or Cancel. The window build, the console and the simulated
// technician all drive this one model.
class DelayedTrigDialog : public DelayedTrigControls
{
public:
    DelayedTrigDialog(Station &station, const QString &caption);

    const QString &caption() const override { return m_caption; }
    bool increasing() const override;
    void activate() override;
    bool isLevelButtonEnabled(int index) const override;
    void clickLevel(int index) override;
    void wontTrig() override;
    void trigd() override;
    void cancel() override;

    Closing closing() const override { return m_closing; }
    int level() const override;

private:
    void sendLevel();

    Station &m_station;
    QString m_caption;
    std::array<bool, kLevelButtonCount> m_enabled{};
    Closing m_closing = Closing::Open;
};
