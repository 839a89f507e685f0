#include "framework/ui/AutoSizeLabel.h"

#include "framework/ui/Twips.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace {

// CR LF and a lone CR break a line as LF does.
QStringList captionLines(const QString &caption)
{
    QString text = caption;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

} // namespace

AutoSizeLabel::AutoSizeLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
    setContentsMargins(0, 0, 0, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place();
}

void AutoSizeLabel::setCaption(const QString &caption)
{
    // Measured with the label's font, so set the font first.
    m_caption = caption;
    setText(captionLines(caption).join(QLatin1Char('\n')));
    autoSize();
}

void AutoSizeLabel::moveTwips(int left, int top)
{
    m_left = left;
    m_top = top;
    place();
}

void AutoSizeLabel::setWidthTwips(int width)
{
    m_width = width;
    place();
}

void AutoSizeLabel::autoSize()
{
    const QFontMetrics metrics = fontMetrics();
    const QStringList lines = captionLines(m_caption);
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A fallback font may need more room than the design font; never less than the design height.
    const int lineHeight = std::max<int>(kLineHeight, Twips::fromPixelsY(metrics.lineSpacing(), this));
    m_width = Twips::fromPixelsX(widest, this);
    m_height = lineHeight * static_cast<int>(lines.size());
    place();
}

void AutoSizeLabel::place()
{
    setGeometry(Twips::toPixels(QRect(m_left, m_top, m_width, m_height), this));
}
