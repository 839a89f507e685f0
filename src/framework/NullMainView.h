#pragma once

#include "framework/MainView.h"

// The view before any window exists: it shows nothing.
class NullMainView : public MainView
{
public:
    void setMousePointer(Pointer) override {}
};
