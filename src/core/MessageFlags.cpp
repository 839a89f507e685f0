#include "core/MessageFlags.h"

#include <array>

namespace MessageFlags {

namespace {

struct CaptionCode
{
    const char *caption;
    int code;
};

constexpr std::array<CaptionCode, 7> kCaptionCodes{{
    {"OK", OK}, {"Cancel", Cancel}, {"Abort", Abort}, {"Retry", Retry},
    {"Ignore", Ignore}, {"Yes", Yes}, {"No", No},
}};

constexpr std::array<const char *, 5> kIconMarkers{{"", "  <Critical>", "  < ? >", "  < ! >", "  <Info>"}};

} // namespace

int buttonSet(int flags)
{
    return flags <= 15 ? flags : (flags & 0xF);
}

int iconGroup(int flags)
{
    return flags <= 15 ? 0 : ((flags >> 4) & 0xF);
}

int defaultButton(int flags)
{
    return flags <= 15 ? 0 : ((flags >> 8) & 0xF);
}

QStringList buttonCaptions(int set)
{
    switch (set) {
    case 0: return {"OK"};
    case 1: return {"OK", "Cancel"};
    case 2: return {"Abort", "Retry", "Ignore"};
    case 3: return {"Yes", "No", "Cancel"};
    case 4: return {"Yes", "No"};
    case 5: return {"Retry", "Cancel"};
    default: return {"OK"};
    }
}

int resultOfCaption(const QString &caption)
{
    for (const auto &entry : kCaptionCodes)
        if (caption == QLatin1String(entry.caption))
            return entry.code;
    return 0;
}

QString iconMarker(int group)
{
    if (group < 0 || group >= static_cast<int>(kIconMarkers.size()))
        return {};
    return QString::fromLatin1(kIconMarkers[static_cast<size_t>(group)]);
}

int affirmative(int flags)
{
    return resultOfCaption(buttonCaptions(buttonSet(flags)).first());
}

} // namespace MessageFlags
