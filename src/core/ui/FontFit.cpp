#include "core/ui/FontFit.h"

#include "core/ui/Twips.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

QString withoutAccessMarks(const QString &caption)
{
    QString text = caption;
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

} // namespace

FontFit::FontFit(QWidget *form)
    : m_form(form)
{
}

QSize FontFit::buttonNeeds(const QAbstractButton *button)
{
    const QFontMetrics metrics = button->fontMetrics();
    const QStyle *style = button->style();
    // The label is drawn inside the frame and the default button's indicator; a little air beside it.
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button)
                      + style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, nullptr, button);
    const int text = metrics.horizontalAdvance(withoutAccessMarks(button->text()));
    return {text + 2 * frame + metrics.averageCharWidth(), metrics.height() + 2 * frame};
}

void FontFit::addButton(QAbstractButton *button, const QRect &twips)
{
    m_controls.push_back({button, twips, buttonNeeds(button)});
}

void FontFit::addLabel(QLabel *label, const QRect &twips)
{
    const QFontMetrics metrics = label->fontMetrics();
    const int margins = 2 * (label->margin() + label->frameWidth());
    m_controls.push_back(
        {label, twips, {metrics.horizontalAdvance(label->text()) + margins + 1, metrics.height() + margins}});
}

void FontFit::addTextBox(QPlainTextEdit *box, const QRect &twips)
{
    const QFontMetrics metrics = box->fontMetrics();
    const QStringList lines = box->toPlainText().split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The frame, the document's margin on both sides, and the caret's width at a line's end.
    const int around = 2 * box->frameWidth() + 2 * static_cast<int>(std::ceil(box->document()->documentMargin()));
    const int lineCount = static_cast<int>(lines.size());
    m_controls.push_back({box, twips, {widest + around + 2, lineCount * metrics.lineSpacing() + around}});
}

QSizeF FontFit::scale() const
{
    double x = 1.0;
    double y = 1.0;
    for (const Control &control : m_controls) {
        const QSize design = Twips::toPixels(control.twips.size(), m_form);
        if (design.width() > 0)
            x = std::max(x, static_cast<double>(control.needs.width()) / design.width());
        if (design.height() > 0)
            y = std::max(y, static_cast<double>(control.needs.height()) / design.height());
    }
    return {x, y};
}

void FontFit::apply(const QSize &clientTwips)
{
    const QSizeF grow = scale();
    const auto place = [this, grow](const QRect &twips) {
        const QRect pixels = Twips::toPixels(twips, m_form);
        const int left = static_cast<int>(std::lround(pixels.x() * grow.width()));
        const int top = static_cast<int>(std::lround(pixels.y() * grow.height()));
        const int right = static_cast<int>(std::lround((pixels.x() + pixels.width()) * grow.width()));
        const int bottom = static_cast<int>(std::lround((pixels.y() + pixels.height()) * grow.height()));
        return QRect(left, top, right - left, bottom - top);
    };
    for (const Control &control : m_controls)
        control.widget->setGeometry(place(control.twips));
    m_form->setFixedSize(place(QRect(QPoint(0, 0), clientTwips)).size());
}
