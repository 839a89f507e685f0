#pragma once

#include <QColor>

#include <cstdint>
#include <optional>

// The standard OLE colour value: 0x00BBGGRR, or with the high bit set a system colour whose index is in
// the low byte. System colours come from the desktop's palette, so they follow its colour scheme.
// Empty for a value that names no colour (an unknown system index, a palette entry).
std::optional<QColor> OleColorToColor(uint32_t oleColor);
