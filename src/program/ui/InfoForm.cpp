#include "program/ui/InfoForm.h"

#include "core/ui/AutoSizeLabel.h"
#include "core/ui/Twips.h"
#include "core/ui/WindowGuard.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int kTextLeft = 300;
constexpr int kTextTop = 120;
constexpr int kWidthBesideText = 675;
constexpr int kHeightBesideText = 315;

} // namespace

InfoForm::InfoForm(QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A raised panel stands in for the dialog border the window has no title bar above.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    InfoText = new AutoSizeLabel(this);
    InfoText->setObjectName(QStringLiteral("InfoText"));
    InfoText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setInfoText(QString());
}

QString InfoForm::text() const
{
    return InfoText->caption();
}

void InfoForm::setInfoText(const QString &text)
{
    // However long the note, the window stays on its screen.
    const QRect area = WindowGuard::availableArea(parentWidget());
    InfoText->setMaxSizeTwips(Twips::fromPixelsX(area.width(), this) - kWidthBesideText,
                              Twips::fromPixelsY(area.height(), this) - kHeightBesideText);
    InfoText->setCaption(text);
    // The note has no title bar: a screen reader names the window by what it says.
    setAccessibleName(text);
    InfoText->moveTwips(kTextLeft, kTextTop);
    m_width = InfoText->widthTwips() + kWidthBesideText;
    m_height = InfoText->heightTwips() + kHeightBesideText;
    setFixedSize(Twips::toPixels(QSize(m_width, m_height), this));
}

void InfoForm::centreOver(const QWidget *window)
{
    QRect area;
    if (window) {
        area = WindowGuard::frameRect(window);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    WindowGuard::keepOnScreen(this);
}
