#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class Station;

// The terminal's values that outlive one opening of its window: the one device handle, the selected
// device, the per-slot syntax-check methods, the warnings already accepted and the options changed in
// this run.
struct TerminalState
{
    static constexpr int kSlots = 15;
    static constexpr int kOptionCount = 10;

    int16_t TermDevice = 0;
    int16_t SelectedSlot = 0;
    int16_t SelectedAddress = 0;
    // Per slot: 0 none, -1 serial poll, 1 status registers.
    std::array<int16_t, kSlots> SyntaxMethod{};
    int BlinkCount = 0;
    bool CaptureWarned = false;
    bool SendFileWarned = false;
    std::array<bool, kOptionCount> OptionChanged{};

    bool Activated = false;
    bool ListChanged = false;
    QString TerminalFolder;
    QString StartUpFile;
    QString SelectedDataFolder;

    // Opens the terminal in the front end that runs (the window, or the console's line mode).
    std::function<void(Station &)> Open;
};
