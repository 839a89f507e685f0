#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;
class RunProgress;

// Beneath the display while a verifying command runs: the test that runs ("Test 3 of 9: Analog
// Bandwidth", "Self calibration"), a bar of the whole command and the time left, refreshed each second
// from the command's progress. Hidden (and out of the way of the keyboard) when nothing runs.
class ProgressLine : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressLine(QWidget *parent = nullptr);

    // The progress it shows; null for none.
    void follow(const RunProgress *progress);
    // Shows where the command stands now (each step's start calls it at once).
    void refresh();

    QLabel *RunningTest = nullptr;
    QProgressBar *CommandProgress = nullptr;
    QLabel *TimeLeft = nullptr;

private:
    const RunProgress *m_progress = nullptr;
    QTimer *m_timer = nullptr;
};
