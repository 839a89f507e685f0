#include "core/ui/TextFieldWidth.h"

#include "core/ui/WindowGuard.h"

#include <QLineEdit>
#include <QStyle>
#include <QVariant>

#include <algorithm>

namespace {

const char *const kDesignProperty = "osvantiDesignWidth";
const char *const kUsualProperty = "osvantiUsualText";
const char *const kFixedProperty = "osvantiFixedWidth";
// QLineEdit keeps this much room between its frame and its text on either side.
constexpr int kInnerMargin = 2;
// A field takes at most this share of its screen's width: its label and the form's margins need the rest.
constexpr int kScreenShareNumerator = 2;
constexpr int kScreenShareDenominator = 3;

} // namespace

void TextFieldWidth::follow(QLineEdit *field, int designPixels, Kind kind, const QString &usual)
{
    field->setProperty(kFixedProperty, kind == Kind::Fixed);
    field->setProperty(kUsualProperty, usual);
    setDesignWidth(field, designPixels);
    QObject::connect(field, &QLineEdit::textChanged, field, [field] { update(field); });
}

void TextFieldWidth::setDesignWidth(QLineEdit *field, int designPixels)
{
    field->setProperty(kDesignProperty, designPixels);
    update(field);
}

int TextFieldWidth::needs(const QLineEdit *field, const QString &text)
{
    const QMargins textMargins = field->textMargins();
    const QMargins own = field->contentsMargins();
    const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
    // The cursor after the last character takes a character's room, so typing never scrolls the start away.
    return field->fontMetrics().horizontalAdvance(text) + field->fontMetrics().averageCharWidth()
           + textMargins.left() + textMargins.right() + own.left() + own.right() + 2 * (frame + kInnerMargin);
}

void TextFieldWidth::update(QLineEdit *field)
{
    const int most = WindowGuard::availableArea(field->window()).width() * kScreenShareNumerator / kScreenShareDenominator;
    const int wanted = std::max({field->property(kDesignProperty).toInt(),
                                 needs(field, field->property(kUsualProperty).toString()), needs(field, field->text())});
    const int width = std::min(wanted, most);
    if (field->property(kFixedProperty).toBool())
        field->setFixedWidth(width);
    else
        field->setMinimumWidth(width);
}
