/*
 * Mirrors a RunProgress into two labels and a bar by polling it. follow keeps the pointer and
 * starts or stops the one-second timer; refresh, which both follow and the timer call, copies the
 * current report into the widgets or hides the whole line.
 */
#include "program/ui/ProgressLine.h"

#include "program/RunProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kRefreshMs = 1000;
constexpr int kBarSteps = 1000;

} // namespace

ProgressLine::ProgressLine(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("ProgressLine"));
    RunningTest = new QLabel(this);
    RunningTest->setObjectName(QStringLiteral("RunningTest"));
    RunningTest->setAccessibleName(QStringLiteral("Running test"));
    CommandProgress = new QProgressBar(this);
    CommandProgress->setObjectName(QStringLiteral("CommandProgress"));
    CommandProgress->setAccessibleName(QStringLiteral("Progress of the command"));
    CommandProgress->setRange(0, kBarSteps);
    CommandProgress->setTextVisible(true);
    TimeLeft = new QLabel(this);
    TimeLeft->setObjectName(QStringLiteral("TimeLeft"));
    TimeLeft->setAccessibleName(QStringLiteral("Time left"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RunningTest, 1);
    layout->addWidget(CommandProgress);
    layout->addWidget(TimeLeft);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &ProgressLine::refresh);
    hide();
}

void ProgressLine::follow(const RunProgress *progress)
{
    // The pointer is borrowed and read again at each tick, so follow(nullptr) has to come before
    // the progress object is destroyed.
    m_progress = progress;
    if (m_progress)
        m_timer->start();
    else
        m_timer->stop();
    // Refreshing here shows or hides the line at once instead of up to a second later.
    refresh();
}

void ProgressLine::refresh()
{
    // Nothing shows before the command's first step has begun.
    if (!m_progress || !m_progress->active() || m_progress->report().name.isEmpty()) {
        hide();
        return;
    }
    // One report feeds all three widgets, so they describe the same moment.
    const RunProgress::Report report = m_progress->report();
    RunningTest->setText(report.statusText());
    // done is a share of 1: 0.376 puts the bar at 376 of its 1000 steps. QProgressBar ignores a
    // value outside its range, so a share above 1 would leave the bar where it stood.
    CommandProgress->setValue(static_cast<int>(std::lround(report.done * kBarSteps)));
    TimeLeft->setText(report.timeLeftText());
    show();
}
