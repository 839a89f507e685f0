#include "program/ui/MessBox.h"

#include "core/MessageFlags.h"
#include "core/ui/AutoSizeLabel.h"
#include "core/ui/Twips.h"
#include "core/ui/WindowGuard.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace {

// Design of the box.
constexpr int kDesignWidth = 3825;
constexpr int kDesignHeight = 1530;
constexpr int kFrameDesignHeight = 495;
constexpr int kLabelLeft = 120;
constexpr int kLabelTop = 120;
constexpr int kButtonWidth = 1095;
constexpr int kButtonHeight = 375;
constexpr int kButtonDesignTop = 600;

// A message taller than this has more than one line.
constexpr int kOneLineLimit = 255;
constexpr int kButtonsBelowLabel = 345;
constexpr int kHeightBelowButtonTop = 930;
constexpr int kFrameBelowLabel = 240;
// Room the box keeps beside the message or the title.
constexpr int kSideMargin = 310;
// Left edge of Button(0), Button(1), Button(2), measured back from the box's right edge.
constexpr std::array<int, MessBox::kButtonCount> kButtonFromRight{1305, 2505, 3705};

// The box's width and height count its border and title bar, as a fixed single-border window's do;
// the widgets are laid out in what is left inside.
constexpr int kNonClientWidth = 90;
constexpr int kNonClientHeight = 390;
// Room a window manager's title bar and border take on the screen, beside the box's own height.
constexpr int kTitleBarRoom = 450;

struct ButtonSet
{
    // Button(0) (the rightmost) first; nullptr for a hidden button.
    std::array<const char *, MessBox::kButtonCount> captions;
    int narrowestMessage;
    int boxWidth;
};

constexpr std::array<ButtonSet, 6> kButtonSets{{
    {{"OK", nullptr, nullptr}, 1115, 1425},
    {{"Cancel", "OK", nullptr}, 2315, 2625},
    {{"Ignore", "Retry", "Abort"}, 3515, 3825},
    {{"Cancel", "No", "Yes"}, 3515, 3825},
    {{"No", "Yes", nullptr}, 2315, 2625},
    {{"Cancel", "Retry", nullptr}, 2315, 2625},
}};

// Sets that are never asked for show the OK set.
const ButtonSet &buttonSetEntry(int set)
{
    const bool known = set >= 0 && set < static_cast<int>(kButtonSets.size());
    return kButtonSets[known ? static_cast<size_t>(set) : 0];
}

// Leading and trailing spaces only, as the title is trimmed.
QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

} // namespace

MessBox::MessBox(const QString &messageText, int messageFlags, const QString &messageTitle, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_messageText(messageText)
    , m_messageFlags(messageFlags)
    , m_messageTitle(messageTitle)
{
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    createControls();
    loadBox();
    applyLayout();
}

QString MessBox::DecToBin(int DeciValue, int &NoOfBits)
{
    while (std::ldexp(1.0, NoOfBits) - 1.0 < static_cast<double>(DeciValue))
        ++NoOfBits;
    QString digits;
    for (int bit = NoOfBits - 1; bit >= 0; --bit) {
        const bool set = bit < 32 ? ((static_cast<unsigned>(DeciValue) >> bit) & 1U) != 0 : DeciValue < 0;
        digits += set ? QLatin1Char('1') : QLatin1Char('0');
    }
    return digits;
}

QString MessBox::BinToDec(const QString &Bin)
{
    QString digits = Bin;
    digits.remove(QLatin1Char(' '));
    double sum = 0.0;
    for (qsizetype position = 0; position < digits.size(); ++position) {
        const QChar character = digits.at(digits.size() - 1 - position);
        const int value = character >= QLatin1Char('0') && character <= QLatin1Char('9') ? character.digitValue() : 0;
        sum += value * std::ldexp(1.0, static_cast<int>(std::min<qsizetype>(position, 64)));
    }
    // The sum is a 16-bit value; a longer string saturates instead of overflowing.
    return QString::number(static_cast<int>(std::min(sum, 32767.0)));
}

void MessBox::centreOver(const QWidget *window)
{
    // Frame over frame: the window manager draws the box's frame as it draws the owner's.
    WindowGuard::centreOver(this, window);
    WindowGuard::keepOnScreen(this);
}

int MessBox::labelWidth() const
{
    return Label_Msg->widthTwips();
}

int MessBox::labelHeight() const
{
    return Label_Msg->heightTwips();
}

int MessBox::captionWidth() const
{
    return Label_Caption->widthTwips();
}

int MessBox::buttonLeft(int index) const
{
    return m_buttonLeft.at(static_cast<size_t>(index));
}

bool MessBox::buttonShown(int index) const
{
    return m_shown.at(static_cast<size_t>(index));
}

QString MessBox::buttonCaption(int index) const
{
    return m_captions.at(static_cast<size_t>(index));
}

QStringList MessBox::visibleCaptions() const
{
    QStringList captions;
    for (int index = kButtonCount - 1; index >= 0; --index)
        if (buttonShown(index))
            captions << buttonCaption(index);
    return captions;
}

void MessBox::reject()
{
}

void MessBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Showing resets it; set here, the focused button shows its frame at once.
    WindowGuard::showFocusFrames(this);
    if (!m_activated) {
        m_activated = true;
        focusFirstButton();
    }
}

void MessBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: {
        // Escape answers with the focused button, as Enter does.
        const auto found = std::find(Button.begin(), Button.end(), focusWidget());
        if (found != Button.end())
            pressButton(static_cast<int>(found - Button.begin()));
        return;
    }
    default:
        QDialog::keyPressEvent(event);
    }
}

void MessBox::closeEvent(QCloseEvent *event)
{
    // No close box: only a button closes it.
    if (m_pressed)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void MessBox::createControls()
{
    Frame_Msg = new QFrame(this);
    Frame_Msg->setObjectName(QStringLiteral("Frame_Msg"));
    Frame_Msg->setFrameShape(QFrame::NoFrame);
    Frame_Msg->setAutoFillBackground(true);
    QPalette white = Frame_Msg->palette();
    white.setColor(QPalette::Window, Qt::white);
    Frame_Msg->setPalette(white);

    Label_Msg = new AutoSizeLabel(Frame_Msg);
    Label_Msg->setObjectName(QStringLiteral("Label_Msg"));
    Label_Msg->setAutoFillBackground(true);
    Label_Msg->moveTwips(kLabelLeft, kLabelTop);

    Line_Msg = new QFrame(Frame_Msg);
    Line_Msg->setObjectName(QStringLiteral("Line_Msg"));
    Line_Msg->setFrameShape(QFrame::HLine);
    Line_Msg->setFrameShadow(QFrame::Plain);
    Line_Msg->setLineWidth(1);

    for (int index = 0; index < kButtonCount; ++index) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("Button_%1").arg(index));
        // The focused button is the one Enter presses, and it shows so.
        button->setAutoDefault(true);
        connect(button, &QPushButton::clicked, this, [this, index] { pressButton(index); });
        Button[static_cast<size_t>(index)] = button;
    }
    setTabOrder(Button[0], Button[1]);
    setTabOrder(Button[1], Button[2]);

    Label_Caption = new AutoSizeLabel(this);
    Label_Caption->setObjectName(QStringLiteral("Label_Caption"));
    Label_Caption->hide();

    m_width = kDesignWidth;
    m_height = kDesignHeight;
    m_frameWidth = kDesignWidth;
    m_frameHeight = kFrameDesignHeight;
    m_buttonTop = kButtonDesignTop;
}

void MessBox::loadBox()
{
    m_defaultButton = 0;
    // However long the text, the box stays on its screen: a wider text wraps, a taller one is cut.
    const QRect area = WindowGuard::availableArea(parentWidget());
    m_maxWidth = Twips::fromPixelsX(area.width(), this);
    Label_Msg->setMaxSizeTwips(m_maxWidth - kSideMargin,
                               Twips::fromPixelsY(area.height(), this) - kTitleBarRoom - kButtonsBelowLabel
                                   - kHeightBelowButtonTop);
    Label_Msg->setCaption(m_messageText);
    decodeFlags();
    fitManyLines();
    setButtonSet();
    setTitle();
    fitTitle();
    fitWindowTitle();
    placeFrameAndButtons();
}

void MessBox::decodeFlags()
{
    if (m_messageFlags <= 15) {
        m_buttonSet = m_messageFlags;
        m_iconGroup = 0;
        m_defaultButton = 0;
        return;
    }
    int noOfBits = 1;
    const QString bits = (QStringLiteral("0000000") + DecToBin(m_messageFlags, noOfBits)).right(12);
    m_defaultButton = BinToDec(bits.mid(0, 4)).toInt();
    m_iconGroup = BinToDec(bits.mid(4, 4)).toInt();
    m_buttonSet = BinToDec(bits.mid(8, 4)).toInt();
}

void MessBox::fitManyLines()
{
    if (Label_Msg->heightTwips() <= kOneLineLimit)
        return;
    m_buttonTop = Label_Msg->heightTwips() + kButtonsBelowLabel;
    m_height = m_buttonTop + kHeightBelowButtonTop;
    m_frameHeight = Label_Msg->heightTwips() + kFrameBelowLabel;
}

void MessBox::setButtonSet()
{
    const ButtonSet &set = buttonSetEntry(m_buttonSet);
    for (size_t index = 0; index < Button.size(); ++index) {
        const char *caption = set.captions[index];
        m_shown[index] = caption != nullptr;
        m_captions[index] = caption ? QString::fromLatin1(caption) : QString();
        Button[index]->setText(m_captions[index]);
        Button[index]->setVisible(m_shown[index]);
    }
    if (Label_Msg->widthTwips() > set.narrowestMessage) {
        m_width = Label_Msg->widthTwips() + kSideMargin;
    } else {
        m_width = set.boxWidth;
        Label_Msg->setWidthTwips(set.narrowestMessage);
    }
}

void MessBox::setTitle()
{
    m_title = QLatin1Char(' ') + trimSpaces(m_messageTitle) + MessageFlags::iconMarker(m_iconGroup);
    setWindowTitle(m_title);
}

void MessBox::fitTitle()
{
    Label_Caption->setCaption(m_title.toUpper());
    if (m_width - kSideMargin < Label_Caption->widthTwips())
        m_width = Label_Caption->widthTwips() + kSideMargin;
}

void MessBox::fitWindowTitle()
{
    // The window manager draws the title in its own font beside its own buttons: room for that too.
    m_width = std::min(std::max(m_width, windowTitleWidth()), m_maxWidth);
}

int MessBox::windowTitleWidth() const
{
    return Twips::fromPixelsX(WindowGuard::titleBarWidth(m_title, this), this);
}

void MessBox::placeFrameAndButtons()
{
    m_frameWidth = m_width;
    m_lineX2 = m_frameWidth;
    for (size_t index = 0; index < m_buttonLeft.size(); ++index)
        m_buttonLeft[index] = m_width - kButtonFromRight[index];
}

void MessBox::applyLayout()
{
    setFixedSize(Twips::toPixels(QSize(m_width - kNonClientWidth, m_height - kNonClientHeight), this));
    Frame_Msg->setGeometry(Twips::toPixels(QRect(0, 0, m_frameWidth, m_frameHeight), this));
    Line_Msg->setGeometry(0, 0, Twips::toPixelsX(m_lineX2, this), 1);
    for (size_t index = 0; index < Button.size(); ++index) {
        const QRect twips(m_buttonLeft[index], m_buttonTop, kButtonWidth, kButtonHeight);
        Button[index]->setGeometry(Twips::toPixels(twips, this));
    }
}

void MessBox::focusFirstButton()
{
    const bool chosen = m_defaultButton >= 1 && m_defaultButton < kButtonCount
                        && m_shown[static_cast<size_t>(m_defaultButton)];
    Button[chosen ? static_cast<size_t>(m_defaultButton) : 0]->setFocus(Qt::ActiveWindowFocusReason);
}

void MessBox::pressButton(int index)
{
    m_messageResult = MessageFlags::resultOfCaption(buttonCaption(index));
    m_pressed = true;
    done(m_messageResult);
}
