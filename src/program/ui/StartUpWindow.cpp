/*
 * Shows start-up progress while the caller does the work in the same thread. The caller announces
 * each stage through step, which updates the text and bar, lets pending events run and reports
 * whether to go on. The button, Escape and a close request all end in cancel, which sets a flag
 * and interrupts nothing by itself.
 */
#include "program/ui/StartUpWindow.h"

#include "core/DoEvents.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

StartUpWindow::StartUpWindow(int steps, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("StartUpWindow"));
    setWindowTitle(QStringLiteral("Osvanti PV: starting"));
    StepText = new QLabel(QStringLiteral("Starting"), this);
    StepText->setObjectName(QStringLiteral("StepText"));
    StepText->setAccessibleName(QStringLiteral("Start-up step"));
    StepText->setMinimumWidth(StepText->fontMetrics().averageCharWidth() * 56);
    StepProgress = new QProgressBar(this);
    StepProgress->setObjectName(QStringLiteral("StepProgress"));
    StepProgress->setAccessibleName(QStringLiteral("Start-up progress"));
    StepProgress->setRange(0, steps);
    StepProgress->setValue(0);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setDefault(true);
    connect(CancelButton, &QPushButton::clicked, this, &StartUpWindow::cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StepText);
    layout->addWidget(StepProgress);
    layout->addWidget(CancelButton, 0, Qt::AlignRight);
    // The window keeps to the layout's size hint and cannot be resized; the minimum width of 56
    // average characters keeps short step texts from making it jump.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    CancelButton->setFocus();
}

bool StartUpWindow::step(const QString &what)
{
    // After a cancel the text and bar stay as they are, so a late step does not overwrite the
    // cancel notice.
    if (!m_cancelled) {
        StepText->setText(what);
        StepProgress->setValue(std::min(StepProgress->maximum(), StepProgress->value() + 1));
    }
    // Clicks and keys are handled in here, so the flag is read afterwards: a Cancel pressed during
    // this very call already returns false.
    DoEvents();
    return !m_cancelled;
}

void StartUpWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StartUpWindow::closeEvent(QCloseEvent *event)
{
    cancel();
    // Ignoring the event keeps the window open with its notice until its owner removes it.
    event->ignore();
}

void StartUpWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Where the main window will stand: the middle of the screen.
    if (const QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = shownOn->availableGeometry();
        // Half the window's size is taken off the screen's centre: an area of 1920 by 1040 at the
        // origin and a window of 400 by 120 give 760, 460.
        move(area.center() - rect().center());
    }
}

void StartUpWindow::cancel()
{
    m_cancelled = true;
    CancelButton->setEnabled(false);
    StepText->setText(QStringLiteral("Cancelled: the program ends after this step."));
}
