#pragma once

// What the test frame and the commands need from the main window. The window implements it with
// widgets, the console front end prints, the tests record.
class MainView
{
public:
    enum class Pointer
    {
        Default,
        Hourglass,
    };

    virtual ~MainView() = default;

    virtual void setMousePointer(Pointer pointer) = 0;
};
