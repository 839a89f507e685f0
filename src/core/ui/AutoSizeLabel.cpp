#include "core/ui/AutoSizeLabel.h"

#include "core/ui/Twips.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// CR LF and a lone CR break a line as LF does.
QStringList captionLines(const QString &caption)
{
    QString text = caption;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// The longest start of text that fits in width pixels; at least one character.
qsizetype fittingLength(const QString &text, const QFontMetrics &metrics, int width)
{
    qsizetype length = 1;
    while (length < text.size() && metrics.horizontalAdvance(text.left(length + 1)) <= width)
        ++length;
    return length;
}

// One line broken into lines no wider than width pixels: at the last blank that fits, else inside the word.
QStringList wrapLine(const QString &line, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString rest = line;
    while (metrics.horizontalAdvance(rest) > width) {
        const qsizetype fits = fittingLength(rest, metrics, width);
        const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), fits);
        const qsizetype cut = blank > 0 ? blank : fits;
        lines << rest.left(cut);
        rest = rest.mid(blank > 0 ? cut + 1 : cut);
    }
    lines << rest;
    return lines;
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
    autoSize();
}

void AutoSizeLabel::setMaxSizeTwips(int width, int height)
{
    m_maxWidth = std::max(0, width);
    m_maxHeight = std::max(0, height);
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
    QStringList lines = captionLines(m_caption);
    // A fallback font may need more room than the design font; never less than the design height.
    const int lineHeight = std::max<int>(kLineHeight, Twips::fromPixelsY(metrics.lineSpacing(), this));
    if (m_maxWidth > 0) {
        const int width = std::max(1, Twips::toPixelsX(m_maxWidth, this));
        QStringList wrapped;
        for (const QString &line : lines)
            wrapped << wrapLine(line, metrics, width);
        lines = wrapped;
    }
    if (m_maxHeight > 0 && lineHeight * lines.size() > m_maxHeight) {
        lines = lines.mid(0, std::max<qsizetype>(1, m_maxHeight / lineHeight));
        QString &last = lines.last();
        const QString ellipsis(QChar(0x2026));
        const int room = m_maxWidth > 0 ? Twips::toPixelsX(m_maxWidth, this) : std::numeric_limits<int>::max();
        last = metrics.horizontalAdvance(last + ellipsis) <= room ? last + ellipsis
                                                                 : metrics.elidedText(last, Qt::ElideRight, room);
    }
    setText(lines.join(QLatin1Char('\n')));
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    m_width = Twips::fromPixelsX(widest, this);
    m_height = lineHeight * static_cast<int>(lines.size());
    place();
}

void AutoSizeLabel::place()
{
    setGeometry(Twips::toPixels(QRect(m_left, m_top, m_width, m_height), this));
}
