/*
 * Puts a window over a DelayedTrigControls model, which holds the state of the exchange. Clicks on
 * buttons and labels, and Esc, are passed to the model; refresh() then copies back which level
 * buttons are enabled and ends the dialog once the model is closed. The model is activated on the
 * first show, not in the constructor, so the level buttons start out disabled. The model is held
 * by reference and must outlive the window.
 */
#include "program/ui/DlydTrigManualForm.h"

#include "core/DelayedTrigControls.h"
#include "core/ui/FontFit.h"
#include "core/ui/WindowGuard.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Sizes are in twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so the design's client area
// of 4815 by 2295 corresponds to 321 by 153 pixels.
constexpr int kClientWidth = 4815;
constexpr int kClientHeight = 2295;
constexpr int kLevelButtonSize = 255;
constexpr int kRowHeight = 255;

struct ClosingButton
{
    const char *name;
    const char *caption;
    int x;
    int width;
};
constexpr int kClosingButtonY = 1920;
constexpr ClosingButton kNoTrigButton{"NoTrig", "&Won't Trig", 120, 975};
constexpr ClosingButton kOkButton{"OK", "&Trig'd", 2040, 735};
constexpr ClosingButton kCancelButton{"Cancel", "&Cancel", 3720, 975};

} // namespace

DlydTrigManualForm::DlydTrigManualForm(DelayedTrigControls &dialog, QWidget *parent)
    : QDialog(parent)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("DlydTrigManualForm"));
    setWindowTitle(dialog.caption());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    // The design places, grown as a whole where the font in use needs more room.
    FontFit fit(this);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setTabChangesFocus(true);
    Text1->setPlainText(DelayedTrigControls::instructions());
    Text1->setAccessibleName(QStringLiteral("Instructions"));
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fit.addTextBox(Text1, QRect(120, 120, 4575, 975));

    // TrgLevel and Label1 hold four entries each, so kLevelButtonCount must not exceed 4. The
    // index i is also the one handed to the model.
    for (int i = 0; i < DelayedTrigControls::kLevelButtonCount; ++i) {
        const DelayedTrigControls::LevelButton &place = DelayedTrigControls::kLevelButtons[static_cast<size_t>(i)];
        auto *button = new QPushButton(QString::fromLatin1(place.caption), this);
        button->setObjectName(QStringLiteral("TrgLevel_%1").arg(i));
        button->setAutoDefault(false);
        fit.addButton(button, QRect(place.x, place.y, kLevelButtonSize, kLevelButtonSize));
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this, i] { levelClicked(i); });
        TrgLevel[static_cast<size_t>(i)] = button;

        auto *label = new QLabel(QString::fromLatin1(place.label), this);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        // The labels left of the buttons end at the button; the others start beside it.
        const bool leftOfButton = place.labelX < place.x;
        // A label on the left stops 60 twips short of its button: a label at 600 with a button at
        // 2000 gets 2000 - 600 - 60 = 1340. One on the right runs to 120 twips from the form's
        // edge: at 3000 it gets 4815 - 3000 - 120 = 1695.
        const int width = leftOfButton ? place.x - place.labelX - 60 : kClientWidth - place.labelX - 120;
        fit.addLabel(label, QRect(place.labelX, place.y, width, kRowHeight));
        label->setAlignment((leftOfButton ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        // QLabel has no clicked signal, so eventFilter() watches its mouse releases to let the
        // label act as its button.
        label->installEventFilter(this);
        // The one-letter button is read aloud by what its label says it does.
        label->setBuddy(button);
        button->setAccessibleName(label->text());
        Label1[static_cast<size_t>(i)] = label;
    }

    const auto makeClosing = [this, &fit](const ClosingButton &place) {
        auto *button = new QPushButton(QString::fromLatin1(place.caption), this);
        button->setObjectName(QLatin1String(place.name));
        button->setAutoDefault(false);
        fit.addButton(button, QRect(place.x, kClosingButtonY, place.width, kRowHeight));
        return button;
    };
    NoTrig = makeClosing(kNoTrigButton);
    OK = makeClosing(kOkButton);
    Cancel = makeClosing(kCancelButton);
    // No default button: Enter presses only a button the operator has moved the focus to (see
    // keyPressEvent), so it never ends the test by accident; Escape is Cancel.
    fit.apply(QSize(kClientWidth, kClientHeight));
    m_scale = fit.scale();
    const int titleWidth = WindowGuard::titleBarWidth(windowTitle(), this);
    if (width() < titleWidth) {
        // A wider form for the title: the controls keep their places, the right margin grows.
        setFixedWidth(titleWidth);
    }
    // The closing buttons do not call accept() or reject() themselves. The window ends only
    // through refresh(), so it stays up for as long as the model remains open.
    connect(NoTrig, &QPushButton::clicked, this, [this] {
        m_dialog.wontTrig();
        refresh();
    });
    connect(OK, &QPushButton::clicked, this, [this] {
        m_dialog.trigd();
        refresh();
    });
    connect(Cancel, &QPushButton::clicked, this, [this] {
        m_dialog.cancel();
        refresh();
    });
}

// The result of exec() is dropped; the caller learns the outcome from the model.
void DlydTrigManualForm::run(DelayedTrigControls &dialog, QWidget *parent)
{
    DlydTrigManualForm form(dialog, parent);
    form.exec();
}

// QDialog::reject() is not called: the model is cancelled first, and refresh() then ends the
// window through done(), the same path the buttons take.
void DlydTrigManualForm::reject()
{
    m_dialog.cancel();
    refresh();
}

void DlydTrigManualForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    WindowGuard::showFocusFrames(this);
    // A window can be hidden and shown again; the flag keeps the model to a single activation.
    if (!m_activated) {
        m_activated = true;
        m_dialog.activate();
        refresh();
        // The focus starts on the instruction, where Enter presses nothing.
        Text1->setFocus(Qt::ActiveWindowFocusReason);
    }
}

// Return and Enter are kept from QDialog, which would look for a default button. With the focus on
// the instruction the cast gives null and the key does nothing.
void DlydTrigManualForm::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled())
        button->click();
}

bool DlydTrigManualForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < DelayedTrigControls::kLevelButtonCount; ++i) {
            // A label works only while its button is enabled; otherwise the release goes on to the
            // base class like other events.
            if (watched == Label1[static_cast<size_t>(i)] && TrgLevel[static_cast<size_t>(i)]->isEnabled()) {
                levelClicked(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DlydTrigManualForm::levelClicked(int index)
{
    m_dialog.clickLevel(index);
    refresh();
    // refresh() may just have closed the window, and then there is no focus to move. Otherwise it
    // goes back to the instruction, so that a following Enter does not press the level button
    // again.
    if (isVisible())
        Text1->setFocus();
}

void DlydTrigManualForm::refresh()
{
    for (int i = 0; i < DelayedTrigControls::kLevelButtonCount; ++i)
        TrgLevel[static_cast<size_t>(i)]->setEnabled(m_dialog.isLevelButtonEnabled(i));
    // Only a cancelled model gives Rejected. Other closings give Accepted, so the result code does
    // not tell Won't Trig from Trig'd.
    if (!m_dialog.isOpen())
        done(m_dialog.closing() == DelayedTrigControls::Closing::Cancelled ? QDialog::Rejected : QDialog::Accepted);
}
