#pragma once

// The time source of the program. Everything that waits or measures time goes through it, so the
// simulated bench can run on virtual time and the tests finish at once.
class Clock
{
public:
    virtual ~Clock() = default;

    // Monotonic seconds since an arbitrary origin.
    virtual double now() const = 0;

    // Waits while pending window events run (the window stays live, no CPU is burnt).
    virtual void wait(double seconds) = 0;

    // Waits without letting window events run, as a blocking driver call does.
    virtual void sleep(double seconds) = 0;
};
