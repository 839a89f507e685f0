#include "strivel/OleColor.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace {

struct SystemColour
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The desktop's system colours by index, as the palette holds them. The palette has no caption
// colours: the inactive caption is its dark shade (the classic scheme's grey), the active caption its
// highlight.
constexpr std::array<SystemColour, 25> kSystemColours{{
    {QPalette::Active, QPalette::Button},           // 0 scroll bar
    {QPalette::Active, QPalette::Window},           // 1 desktop
    {QPalette::Active, QPalette::Highlight},        // 2 active caption
    {QPalette::Inactive, QPalette::Dark},           // 3 inactive caption
    {QPalette::Active, QPalette::Window},           // 4 menu
    {QPalette::Active, QPalette::Base},             // 5 window background
    {QPalette::Active, QPalette::Shadow},           // 6 window frame
    {QPalette::Active, QPalette::WindowText},       // 7 menu text
    {QPalette::Active, QPalette::Text},             // 8 window text
    {QPalette::Active, QPalette::HighlightedText},  // 9 caption text
    {QPalette::Active, QPalette::Button},           // 10 active border
    {QPalette::Inactive, QPalette::Button},         // 11 inactive border
    {QPalette::Active, QPalette::Mid},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlighted text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Inactive, QPalette::WindowText},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 tooltip text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 tooltip background
}};

constexpr uint32_t kSystemFlag = 0x80000000u;

} // namespace

std::optional<QColor> OleColorToColor(uint32_t oleColor)
{
    const uint32_t kind = oleColor >> 24;
    if (kind == 0x00 || kind == 0x02) // an RGB value, or the same as a palette-relative one
        return QColor(static_cast<int>(oleColor & 0xFF), static_cast<int>((oleColor >> 8) & 0xFF),
                      static_cast<int>((oleColor >> 16) & 0xFF));
    if ((oleColor & 0xFFFFFF00u) != kSystemFlag)
        return std::nullopt;
    const uint32_t index = oleColor & 0xFF;
    if (index >= kSystemColours.size())
        return std::nullopt;
    const SystemColour &entry = kSystemColours[index];
    return QGuiApplication::palette().color(entry.group, entry.role);
}
