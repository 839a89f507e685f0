#pragma once

#include <QString>

#include <array>

class Station;

// What the "set the delayed trigger level by hand" dialog does, without its widgets: the operator
// moves DelayedTrigLevel with four level buttons (each click goes straight to the oscilloscope) and
// closes with Trig'd, Won't Trig or Cancel. The window build, the console and the simulated
// technician all drive this one model.
class DelayedTrigDialog
{
public:
    // Why the dialog closed.
    enum class Closing { Open, Triggered, WontTrig, Cancelled, BeyondRange };

    struct LevelButton
    {
        const char *caption;
        int x;              // twips
        int y;
        const char *label;  // the caption of the label beside it
        int labelX;
        int change;         // millivolts added to DelayedTrigLevel
    };
    static constexpr int LevelButtonCount = 4;
    static constexpr std::array<LevelButton, LevelButtonCount> LevelButtons{{
        {"&U", 2040, 1320, "Coarse Up", 1200, 10},
        {"&D", 2040, 1560, "Coarse Down", 960, -10},
        {"&P", 2520, 1320, "Fine Up", 2880, 2},
        {"&N", 2520, 1560, "Fine Down", 2880, -2},
    }};
    enum ButtonIndex { CoarseUp = 0, CoarseDown = 1, FineUp = 2, FineDown = 3 };

    // Beyond this many millivolts either way the dialog closes by itself; Won't Trig sets it.
    static constexpr int LevelLimit = 400;

    DelayedTrigDialog(Station &station, const QString &caption);

    const QString &caption() const { return m_caption; }
    // Text1: the operator's instructions, lines joined by CR LF.
    static QString instructions();
    // True when the caption asks for a higher level ("Increase ...").
    bool increasing() const;

    // The window became active: only the buttons that move the level the asked way are enabled.
    void activate();
    bool isLevelButtonEnabled(int index) const;
    // A click on a level button or its label; ignored when the button is disabled or the dialog closed.
    void clickLevel(int index);
    void wontTrig();
    void trigd();
    void cancel();

    bool isOpen() const { return m_closing == Closing::Open; }
    Closing closing() const { return m_closing; }
    int level() const;

private:
    void sendLevel();

    Station &m_station;
    QString m_caption;
    std::array<bool, LevelButtonCount> m_enabled{};
    Closing m_closing = Closing::Open;
};
