#pragma once

#include "framework/Operator.h"

#include <QPointer>
#include <QString>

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

private:
    QWidget *shownMainWindow() const;

    QPointer<QWidget> m_mainWindow;
    QPointer<InfoForm> m_infoForm;
};
