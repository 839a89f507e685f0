/*
 * Builds a frameless modal splash around one line of text and closes it on a timeout or a mouse
 * press. The constructor measures the label in pixels, adds the margins in twips and fixes the
 * window at that size converted back to pixels. Showing the window centres it and starts the
 * timer. The timeout, a press on the window and a press on the label all end in closeSplash, which
 * accepts the dialog.
 */
#include "program/ui/IntroForm.h"

#include "core/ui/Twips.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QSize>
#include <QTimer>

namespace {

// Half of the extra room lies on each side, which centres the label: 600 / 2 = 300 twips at the
// left, 480 / 2 = 240 above.
constexpr int kLabelLeft = IntroForm::kWidthBesideLabel / 2;
constexpr int kLabelTop = IntroForm::kHeightBesideLabel / 2;
constexpr int kMillisecondsPerSecond = 1000;

} // namespace

IntroForm::IntroForm(const QString &programTitle, const QString &appVersion, const QString &releaseText,
                     int interval, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_caption(introCaption(programTitle, appVersion, releaseText))
{
    setObjectName(QStringLiteral("IntroForm"));
    setModal(true);

    // A raised panel stands in for the dialog border of a window without a title bar.
    m_border = new QFrame(this);
    m_border->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_border->setLineWidth(2);

    Label1 = new QLabel(m_border);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(14.25);
    font.setStyleHint(QFont::Serif);
    Label1->setFont(font);
    QPalette blue = Label1->palette();
    blue.setColor(Label1->foregroundRole(), QColor(0, 0, 255));
    Label1->setPalette(blue);
    // The label draws "&&" as one "&", as the caption means it.
    QString shown = m_caption;
    // Only the drawn copy is changed; caption() still returns the doubled form.
    shown.replace(QLatin1String("&&"), QLatin1String("&"));
    Label1->setText(shown);
    // The font and text must be set before this, because the window's size is computed from the
    // label's size below.
    Label1->adjustSize();
    Label1->installEventFilter(this);

    m_labelWidth = Twips::fromPixelsX(Label1->width(), this);
    const int labelHeight = Twips::fromPixelsY(Label1->height(), this);
    m_width = m_labelWidth + kWidthBesideLabel;
    m_height = labelHeight + kHeightBesideLabel;
    Label1->move(Twips::toPixels(QPoint(kLabelLeft, kLabelTop), this));
    const QSize size = Twips::toPixels(QSize(m_width, m_height), this);
    setFixedSize(size);
    m_border->setGeometry(QRect(QPoint(0, 0), size));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    // The interval is given in seconds: 3 becomes 3000 ms.
    Timer1->setInterval(interval * kMillisecondsPerSecond);
    connect(Timer1, &QTimer::timeout, this, &IntroForm::closeSplash);
}

QString IntroForm::introCaption(const QString &programTitle, const QString &appVersion, const QString &releaseText)
{
    QString title = programTitle;
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    return title + QStringLiteral(", v") + appVersion + QStringLiteral(" - ") + releaseText + QStringLiteral(" / QX");
}

void IntroForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen();
    // Started here and not in the constructor, so time spent before the window appears does not
    // shorten its display.
    Timer1->start();
}

void IntroForm::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    closeSplash();
}

bool IntroForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonPress) {
        closeSplash();
        // Swallows the press, so it does not travel on to mousePressEvent and close the window a
        // second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void IntroForm::closeSplash()
{
    // After a click the timer may still be running; stopping it keeps a late timeout from
    // accepting again.
    Timer1->stop();
    accept();
}

void IntroForm::centreOnScreen()
{
    const QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn)
        return;
    const QRect area = shownOn->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}
