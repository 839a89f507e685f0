#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// Before the main window: what the bus start-up does ("Looking for the calibrator"), a bar of its
// steps, and Cancel, which ends the program at the next step as when no scope is found.
class StartUpWindow : public QWidget
{
    Q_OBJECT

public:
    // steps: how many steps the start-up tells.
    explicit StartUpWindow(int steps, QWidget *parent = nullptr);

    // Shows the step and lets the window's events run; false once Cancel was pressed.
    bool step(const QString &what);
    bool cancelled() const { return m_cancelled; }

    QLabel *StepText = nullptr;
    QProgressBar *StepProgress = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The window manager's close box cancels too; the window goes when the start-up does.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cancel();

    bool m_cancelled = false;
};
