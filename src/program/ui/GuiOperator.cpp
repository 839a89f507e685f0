#include "program/ui/GuiOperator.h"

#include "core/DoEvents.h"
#include "core/MessageFlags.h"
#include "program/ui/InfoForm.h"
#include "program/ui/MessBox.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

// Presses the box's button of this answer once the delay has passed, unless the box has closed by then.
void pressLater(MessBox &box, int answer, int delayMs)
{
    for (int index = 0; index < MessBox::kButtonCount; ++index) {
        if (!box.buttonShown(index) || MessageFlags::resultOfCaption(box.buttonCaption(index)) != answer)
            continue;
        QPushButton *button = box.Button[static_cast<size_t>(index)];
        QTimer::singleShot(delayMs, button, [button] { button->click(); });
        return;
    }
}

} // namespace

GuiOperator::~GuiOperator()
{
    delete m_infoForm;
}

int GuiOperator::ask(const QString &text, int flags, const QString &title)
{
    QWidget *owner = QApplication::activeWindow();
    if (!owner)
        owner = shownMainWindow();
    // On the heap and guarded: the owner may take the box with it if it closes while the box waits.
    QPointer<MessBox> box = new MessBox(text, flags, title, owner);
    box->centreOver(owner);
    // A screen reader says the question with the box's title as the box opens.
    box->setAccessibleDescription(text);
    std::optional<AutoAnswer::Answer> autoAnswer;
    if (m_autoAnswer) {
        autoAnswer = m_autoAnswer->answer(text, flags, title);
        pressLater(*box, autoAnswer->code, m_autoAnswerDelayMs);
    }
    box->exec();
    if (!box)
        return 0;
    const int result = box->messageResult();
    delete box;
    if (autoAnswer && result == autoAnswer->code)
        m_autoAnswer->shown(*autoAnswer);
    return result;
}

void GuiOperator::info(const QString &text)
{
    if (text.isEmpty()) {
        delete m_infoForm;
        return;
    }
    if (!m_infoForm)
        m_infoForm = new InfoForm(m_mainWindow);
    const bool extend = text.startsWith(QLatin1Char('+'));
    m_infoForm->setInfoText(extend ? m_infoForm->text() + QLatin1Char('\n') + text.mid(1) : text);
    m_infoForm->centreOver(shownMainWindow());
    // Shown whenever it is not on screen yet, also when the first note already extends one.
    if (!m_infoForm->isVisible())
        m_infoForm->show();
    DoEvents();
}

void GuiOperator::setAutoAnswer(int delayMs)
{
    m_autoAnswer.emplace();
    m_autoAnswerDelayMs = delayMs;
}

void GuiOperator::setMainWindow(QWidget *mainWindow)
{
    m_mainWindow = mainWindow;
}

InfoForm *GuiOperator::infoForm() const
{
    return m_infoForm;
}

QWidget *GuiOperator::shownMainWindow() const
{
    return m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.data() : nullptr;
}
