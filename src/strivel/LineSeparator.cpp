/*
 * Draws the two-line separator and keeps its size in twips, from which the pixel size and line
 * positions are derived. Size changes from the host or from a new direction store twips, resize
 * the widget and then lay out the lines; a resize in pixels comes back through resizeEvent.
 * Loading and saving both walk one property table, so they share keys, defaults and order. Each
 * live control holds a server reference that keeps the library in use.
 */
#include "strivel/LineSeparator.h"

#include "strivel/OleColor.h"
#include "strivel/ServerLocks.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kLine1Colour = 0x80000003u;   // inactive caption
constexpr uint32_t kLine2Colour = 0x80000005u;   // window background
constexpr float kLineOffset = 20.0f;              // Line2 beside Line1, in twips
constexpr float kLongSide = 2000.0f;
constexpr float kShortSide = 255.0f;
constexpr double kTwipsPerInch = 1440.0;

int pixels(float twips, int dpi)
{
    // Rounds to the nearest pixel: at 96 dpi a pixel is 15 twips, so 2000 twips give 133 pixels.
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / kTwipsPerInch));
}

float twips(int pixels, int dpi)
{
    return static_cast<float>(pixels * kTwipsPerInch / dpi);
}

// The pixel a line coordinate falls in.
int pixelAt(float twips, int dpi)
{
    // Floors where pixels() rounds: at 96 dpi, 127.5 twips is 8.5 pixels, which lies in pixel 8.
    return static_cast<int>(std::floor(static_cast<double>(twips) * dpi / kTwipsPerInch));
}

} // namespace

// The stored set in the order it is loaded and saved.
struct LineSeparator::StoredProperty
{
    const char *key;
    int32_t defaultValue;
    Strivel::HResult (*apply)(LineSeparator &, int32_t);
    int32_t (*current)(const LineSeparator &);
};

const std::array<LineSeparator::StoredProperty, 3> &LineSeparator::storedSet()
{
    // Direction stays last because applying it also sets the size. Colours pass through int32_t
    // with their bits unchanged, so the high system-colour bit survives the round trip.
    static const std::array<StoredProperty, 3> set{{
        {"BackColor", static_cast<int32_t>(0x8000000Fu),
         [](LineSeparator &c, int32_t v) { return c.setBackColor(static_cast<uint32_t>(v)); },
         [](const LineSeparator &c) { return static_cast<int32_t>(c.m_backColor); }},
        {"BackStyle", Strivel::Opaque, [](LineSeparator &c, int32_t v) { return c.setBackStyle(v); },
         [](const LineSeparator &c) { return static_cast<int32_t>(c.m_backStyle); }},
        {"Direction", Strivel::Horizontal,
         [](LineSeparator &c, int32_t v) {
             c.setDirection(v);
             return Strivel::Ok;
         },
         [](const LineSeparator &c) { return c.m_direction; }},
    }};
    return set;
}

LineSeparator::LineSeparator(QWidget *parent)
    : QWidget(parent)
{
    // Paired with the release in the destructor; in between, DllCanUnloadNow answers OkFalse.
    AddServerReference();
    setObjectName(QStringLiteral("LineSeparator"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    applySize();
}

LineSeparator::~LineSeparator()
{
    ReleaseServerReference();
}

Strivel::HResult LineSeparator::setBackColor(uint32_t NewBackColor)
{
    // Refusing values that name no colour here leaves the old colour in place and lets painting
    // rely on m_backColor.
    if (!OleColorToColor(NewBackColor))
        return Strivel::InvalidPropertyValue;
    m_backColor = NewBackColor;
    update();
    return Strivel::Ok;
}

Strivel::HResult LineSeparator::setBackStyle(int32_t value)
{
    // The range check comes first, so 40000 gives Overflow while 2 gives InvalidPropertyValue, and
    // the cast to 16 bits below cannot lose anything.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        return Strivel::Overflow;
    if (value != Strivel::Transparent && value != Strivel::Opaque)
        return Strivel::InvalidPropertyValue;
    m_backStyle = static_cast<int16_t>(value);
    update();
    return Strivel::Ok;
}

void LineSeparator::setDirection(int32_t NewDirection)
{
    // Stored before the sizes change, since each size setter lays out the lines by m_direction. A
    // value that is neither horizontal nor vertical is kept too, but leaves size and lines as they
    // were.
    m_direction = NewDirection;
    if (NewDirection == Strivel::Horizontal) {
        setHeightTwips(kShortSide);
        setWidthTwips(kLongSide);
    } else if (NewDirection == Strivel::Vertical) {
        setHeightTwips(kLongSide);
        setWidthTwips(kShortSide);
    }
}

Strivel::HResult LineSeparator::ReadProperties(Strivel::PropertyBag &bag)
{
    // Direction is applied even when the bag lacks it, which resets the size to 2000 by 255 twips
    // or the reverse; a host's own extent must therefore be set after loading. A failure stops the
    // loop with the earlier properties already applied.
    for (const StoredProperty &property : storedSet()) {
        int32_t value = property.defaultValue;
        const Strivel::HResult read = bag.Read(property.key, &value);
        if (!Strivel::Succeeded(read))
            return read;
        // Discards whatever the bag may have put in value while reporting the name as missing.
        if (read == Strivel::OkFalse)
            value = property.defaultValue;
        const Strivel::HResult applied = property.apply(*this, value);
        if (!Strivel::Succeeded(applied))
            return applied;
    }
    return Strivel::Ok;
}

Strivel::HResult LineSeparator::WriteProperties(Strivel::PropertyBag &bag)
{
    for (const StoredProperty &property : storedSet()) {
        const int32_t value = property.current(*this);
        // Skipping defaults loses nothing, because loading puts the same default in for a missing
        // name.
        if (value == property.defaultValue)
            continue;
        const Strivel::HResult written = bag.Write(property.key, value);
        if (!Strivel::Succeeded(written))
            return written;
    }
    return Strivel::Ok;
}

void LineSeparator::setExtent(float width, float height)
{
    m_width = width;
    m_height = height;
    applySize();
    UserControl_Resize();
}

Strivel::LinePoints LineSeparator::line(int index) const
{
    // Any index other than 2 gives Line1.
    return index == 2 ? m_line2 : m_line1;
}

QSize LineSeparator::sizeHint() const
{
    return pixelSize();
}

void LineSeparator::setHeightTwips(float height)
{
    m_height = height;
    applySize();
    UserControl_Resize();
}

void LineSeparator::setWidthTwips(float width)
{
    m_width = width;
    applySize();
    UserControl_Resize();
}

QSize LineSeparator::pixelSize() const
{
    return {pixels(m_width, logicalDpiX()), pixels(m_height, logicalDpiY())};
}

void LineSeparator::applySize()
{
    // On a visible widget resize() delivers resizeEvent before it returns. The flag makes that
    // event stop early, and the caller runs the layout itself.
    m_sizing = true;
    resize(pixelSize());
    m_sizing = false;
}

void LineSeparator::UserControl_Resize()
{
    const float w = m_width;
    const float h = m_height;
    if (m_direction == Strivel::Horizontal) {
        m_line1 = {0.0f, h / 2, w, h / 2};
        // For a height of 255 at 96 dpi the lines lie at 127.5 and 147.5 twips, which fall in
        // pixel rows 8 and 9, so they touch.
        m_line2 = {0.0f, h / 2 + kLineOffset, w, h / 2 + kLineOffset};
    } else if (m_direction == Strivel::Vertical) {
        m_line1 = {w / 2, 0.0f, w / 2, h};
        m_line2 = {w / 2 + kLineOffset, 0.0f, w / 2 + kLineOffset, h};
    }
    update();
}

void LineSeparator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_sizing)
        return;
    // A size the host gave in pixels becomes the control's size in twips.
    if (event->size() != pixelSize()) {
        m_width = twips(event->size().width(), logicalDpiX());
        m_height = twips(event->size().height(), logicalDpiY());
    }
    UserControl_Resize();
}

void LineSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backStyle == Strivel::Opaque)
        painter.fillRect(rect(), OleColorToColor(m_backColor).value_or(QColor()));
    const int dx = logicalDpiX();
    const int dy = logicalDpiY();
    // A line that ends on the far edge ends on the last pixel inside it.
    const auto x = [&](float t) { return std::min(pixelAt(t, dx), width() - 1); };
    // With a width of 2000 twips at 96 dpi, the far end falls in pixel 133 and is drawn at 132,
    // the last column.
    const auto y = [&](float t) { return std::min(pixelAt(t, dy), height() - 1); };
    const auto draw = [&](const Strivel::LinePoints &points, uint32_t colour) {
        // Width 0 makes a cosmetic pen, one pixel wide under any scaling. Colours are looked up at
        // each paint, so a changed palette shows at the next one.
        painter.setPen(QPen(OleColorToColor(colour).value_or(QColor()), 0));
        painter.drawLine(x(points.x1), y(points.y1), x(points.x2), y(points.y2));
    };
    draw(m_line1, kLine1Colour);
    draw(m_line2, kLine2Colour);
}
