#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The program-wide values of the instrument bus.
struct BusState
{
    static constexpr int kSlots = 15;
    using Table = std::array<int16_t, kSlots>;

    // Set when GpibCheck reported an error that the operator chose to go on past.
    bool GpibErrorFlag = false;
    // Bus calls that failed (an error reported, a read that brought nothing) since a test last looked: a
    // reading taken meanwhile may never have come.
    int FailedCalls = 0;

    // Slot 0 holds the count, slots 1..n the addresses (or handles).
    Table ListenerList{};
    Table FreeListeners{};
    Table ListenerDevices{};
    // The identification reply of each slot's instrument when discovery handed it over.
    std::array<QString, kSlots> ListenerReplies{};

    int16_t ScratchDevice = 0;
    bool ScratchPending = false;

    // Timeout code given to every handed-out handle.
    int GpibTimeout = 12;
};
