#pragma once

#include <QString>

#include <array>

// The delayed-trigger dialog of the Forms seam (DlydTrigManualForm) as the person at it sees it: four
// level buttons, the range beyond which it closes by itself, and Trig'd, Won't Trig and Cancel. The
// window, the console and the simulated technician operate it through this; what a click does lives
// with the procedure that opens the dialog (DelayedTrigDialog).
class DelayedTrigControls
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
    static constexpr int kLevelButtonCount = 4;
    static constexpr std::array<LevelButton, kLevelButtonCount> kLevelButtons{{
        {"&U", 2040, 1320, "Coarse Up", 1200, 10},
        {"&D", 2040, 1560, "Coarse Down", 960, -10},
        {"&P", 2520, 1320, "Fine Up", 2880, 2},
        {"&N", 2520, 1560, "Fine Down", 2880, -2},
    }};
    enum ButtonIndex { CoarseUp = 0, CoarseDown = 1, FineUp = 2, FineDown = 3 };

    // Beyond this many millivolts either way the dialog closes by itself; Won't Trig sets it.
    static constexpr int kLevelLimit = 400;

    virtual ~DelayedTrigControls() = default;

    // Text1: the operator's instructions, lines joined by CR LF.
    static QString instructions();

    virtual const QString &caption() const = 0;
    // True when the caption asks for a higher level ("Increase ...").
    virtual bool increasing() const = 0;
    // The window became active: only the buttons that move the level the asked way are enabled.
    virtual void activate() = 0;
    virtual bool isLevelButtonEnabled(int index) const = 0;
    // A click on a level button or its label; ignored when the button is disabled or the dialog closed.
    virtual void clickLevel(int index) = 0;
    virtual void wontTrig() = 0;
    virtual void trigd() = 0;
    virtual void cancel() = 0;
    virtual Closing closing() const = 0;
    // The delayed trigger level in millivolts.
    virtual int level() const = 0;

    bool isOpen() const { return closing() == Closing::Open; }
};
