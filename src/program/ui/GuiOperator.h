#pragma once

#include "station/AutoAnswer.h"
#include "station/Operator.h"

#include <QPointer>
#include <QString>

#include <optional>

class InfoForm;
class QWidget;

// The operator at the window: questions in a MessBox, notes in the InfoForm.
class GuiOperator : public Operator
{
public:
    GuiOperator() = default;
    ~GuiOperator() override;
    GuiOperator(const GuiOperator &) = delete;
    GuiOperator &operator=(const GuiOperator &) = delete;

    int ask(const QString &text, int flags, const QString &title) override;
    void info(const QString &text) override;

    // The window the information note is centred over; null (or hidden) centres it on the screen.
    void setMainWindow(QWidget *mainWindow);

    // The open information window, or null.
    InfoForm *infoForm() const;

    // With --yes every box shows for delayMs and then answers itself by the rule of AutoAnswer, so a
    // person can watch the run; a button the person presses first is taken instead.
    void setAutoAnswer(int delayMs);
    static constexpr int kAutoAnswerDelayMs = 1000;
    // The rule of --yes; null without it.
    AutoAnswer *autoAnswer() { return m_autoAnswer ? &*m_autoAnswer : nullptr; }

private:
    QWidget *shownMainWindow() const;

    QPointer<QWidget> m_mainWindow;
    QPointer<InfoForm> m_infoForm;
    std::optional<AutoAnswer> m_autoAnswer;
    int m_autoAnswerDelayMs = kAutoAnswerDelayMs;
};
