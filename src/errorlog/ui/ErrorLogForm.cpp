/*
 * Builds the dialog's widgets and keeps them in step with the ErrorLogViewer it owns. A command
 * runs in the viewer first, then showViewer copies the caption, entries, label and enabled state
 * back, so the widgets are a plain copy of the viewer's state. The first showing queues activate,
 * which does the first reading; done resets both activation flags so that a later showing reads
 * again.
 */
#include "errorlog/ui/ErrorLogForm.h"

#include "about/AboutText.h"
#include "core/ui/Twips.h"
#include "core/ui/WindowGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The window's size in twips.
constexpr int kWidth = 7200;
constexpr int kHeight = 5400;

} // namespace

ErrorLogForm::ErrorLogForm(Station &station, QWidget *parent)
    : QDialog(parent)
    , m_station(station)
    , m_viewer(station)
{
    setObjectName(QStringLiteral("ErrorLogForm"));
    setWindowTitle(m_viewer.Caption());
    auto *layout = new QVBoxLayout(this);
    // The layout must exist by now, because buildMenus hangs the menu bar on it through layout().
    buildMenus();

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(QFont(QStringLiteral("Courier New"), 9));
    List1->setAccessibleName(QStringLiteral("Error Log"));
    List1->setAccessibleDescription(QStringLiteral("The oscilloscope's error-log entries"));
    layout->addWidget(List1);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    layout->addWidget(Label1);

    auto *buttons = new QHBoxLayout;
    RefreshList = new QPushButton(QStringLiteral("&Refresh"), this);
    RefreshList->setObjectName(QStringLiteral("RefreshList"));
    ClearErrorLog = new QPushButton(QStringLiteral("&Clear Error Log"), this);
    ClearErrorLog->setObjectName(QStringLiteral("ClearErrorLog"));
    // Push buttons in a QDialog are auto-default, so Enter pressed in the list could trigger one.
    // With this off, Enter there starts neither a refresh nor a clear.
    RefreshList->setAutoDefault(false);
    ClearErrorLog->setAutoDefault(false);
    buttons->addWidget(RefreshList);
    buttons->addStretch();
    buttons->addWidget(ClearErrorLog);
    layout->addLayout(buttons);

    connect(RefreshList, &QPushButton::clicked, this, [this] { runCommand(&ErrorLogViewer::RefreshList); });
    // ClearErrorLog returns bool, so it does not fit runCommand's void member pointer and the same
    // two steps are written out. The result can be dropped, since showViewer shows whatever the
    // viewer now holds.
    connect(ClearErrorLog, &QPushButton::clicked, this, [this] { m_viewer.ClearErrorLog(); showViewer(); });
    resize(Twips::toPixels(QSize(kWidth, kHeight), this));
    // Before activation the viewer's list is empty, so this first call leaves the four entry
    // commands disabled.
    showViewer();
}

void ErrorLogForm::buildMenus()
{
    auto *bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    PrintErrorLog = file->addAction(QStringLiteral("&Print"));
    PrintErrorLog->setObjectName(QStringLiteral("PrintErrorLog"));
    SendErrorLogToFile = file->addAction(QStringLiteral("Copy to &File"));
    SendErrorLogToFile->setObjectName(QStringLiteral("SendErrorLogToFile"));
    ClearErrorLog0 = file->addAction(QStringLiteral("C&lear"));
    ClearErrorLog0->setObjectName(QStringLiteral("ClearErrorLog0"));
    file->addSeparator();
    FileExit = file->addAction(QStringLiteral("&Exit"));
    FileExit->setObjectName(QStringLiteral("FileExit"));
    Exit = bar->addAction(QStringLiteral("&Exit"));
    Exit->setObjectName(QStringLiteral("Exit"));
    About = bar->addAction(QStringLiteral("&About"));
    About->setObjectName(QStringLiteral("About"));

    connect(PrintErrorLog, &QAction::triggered, this, [this] { runCommand(&ErrorLogViewer::PrintErrorLog); });
    connect(SendErrorLogToFile, &QAction::triggered, this, [this] { runCommand(&ErrorLogViewer::SendErrorLogToFile); });
    connect(ClearErrorLog0, &QAction::triggered, this, [this] { m_viewer.ClearErrorLog(); showViewer(); });
    connect(FileExit, &QAction::triggered, this, &QDialog::accept);
    connect(Exit, &QAction::triggered, this, &QDialog::accept);
    connect(About, &QAction::triggered, this, &ErrorLogForm::showAbout);
}

void ErrorLogForm::run(Station &station, QWidget *parent)
{
    // The form lives on the stack: exec() runs its own event loop until done(), and the viewer
    // with its entries is gone on return. The station must outlive the call, as the form keeps a
    // reference to it.
    ErrorLogForm form(station, parent);
    form.exec();
}

void ErrorLogForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The reading waits until the window is on the screen, so the operator sees what it is waiting for.
    if (m_activationQueued)
        return;
    // Show events also come when a minimized window is restored, so without this flag the reading
    // would be queued more than once per opening.
    m_activationQueued = true;
    QTimer::singleShot(0, this, &ErrorLogForm::activate);
}

void ErrorLogForm::activate()
{
    setCursor(Qt::WaitCursor);
    m_viewer.Activate();
    unsetCursor();
    showViewer();
}

// Both Exit actions, Escape and the title bar's close button end up here, so this is the one place
// to reset the activation state. Leaving m_activationQueued set would keep showEvent from queuing
// a reading at the next showing.
void ErrorLogForm::done(int result)
{
    m_viewer.Closed();
    m_activationQueued = false;
    QDialog::done(result);
}

void ErrorLogForm::runCommand(void (ErrorLogViewer::*command)())
{
    (m_viewer.*command)();
    showViewer();
}

void ErrorLogForm::showViewer()
{
    setWindowTitle(m_viewer.Caption());
    // The caption grows once connected; the window with it, so the title bar shows it whole.
    WindowGuard::widenForTitle(this);
    // addItems appends, so without the clear a refresh would list the old entries again above the
    // new ones.
    List1->clear();
    List1->addItems(m_viewer.List1());
    Label1->setText(m_viewer.Label1());
    // Taken after the list is filled in, from the viewer and not the widget. The focus call
    // further down has to follow setEnabled, because a disabled button cannot take the focus.
    const bool enabled = m_viewer.CommandsEnabled();
    ClearErrorLog->setEnabled(enabled);
    ClearErrorLog0->setEnabled(enabled);
    PrintErrorLog->setEnabled(enabled);
    SendErrorLogToFile->setEnabled(enabled);
    if (enabled)
        ClearErrorLog->setFocus();
}

void ErrorLogForm::showAbout()
{
    ShowErrorLogAbout(m_station);
}
