/*
 * Lists a folder's ".log" files in a dialog and hands back the chosen one's name without its
 * extension. The constructor fills the list once; a double click, Enter or the open button then
 * leads to openItem(), which keeps the name and accepts. Cancelling goes through reject(), which
 * empties the name and sets the station's TestAborted, so run() can read the name after exec()
 * whatever the outcome.
 */
#include "report/ui/OpenLogFileForm.h"

#include "station/Station.h"
#include "station/TestState.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

const QString kExtension = QStringLiteral(".log");
// The keys that move the list's row.
constexpr int kChoosingKeys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Space};

} // namespace

OpenLogFileForm::OpenLogFileForm(Station &station, const QString &folder, QWidget *parent)
    : QDialog(parent)
    , m_station(station)
{
    setObjectName(QStringLiteral("OpenLogFileForm"));
    setWindowTitle(QStringLiteral("Open Log File"));
    // A fixed dialog without control box: it closes through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    LogFileList = new QListWidget(this);
    LogFileList->setObjectName(QStringLiteral("LogFileList"));
    LogFileList->setAccessibleName(QStringLiteral("Log Files"));
    OpenFileButton = new QPushButton(QStringLiteral("&Open File"), this);
    OpenFileButton->setObjectName(QStringLiteral("OpenFileButton"));
    OpenFileButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LogFileList);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OpenFileButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    fillList(folder);

    connect(LogFileList, &QListWidget::itemClicked, this, [this] { OpenFileButton->setEnabled(true); });
    // The filter gets the list's key presses before the list does, so the row has not moved yet
    // when eventFilter() runs.
    LogFileList->installEventFilter(this);
    connect(LogFileList, &QListWidget::itemDoubleClicked, this, &OpenLogFileForm::openItem);
    connect(OpenFileButton, &QPushButton::clicked, this, &OpenLogFileForm::openSelected);
    connect(CancelButton, &QPushButton::clicked, this, &OpenLogFileForm::reject);
}

QString OpenLogFileForm::run(Station &station, const QString &folder, QWidget *parent)
{
    OpenLogFileForm form(station, folder, parent);
    form.exec();
    return form.chosenName();
}

void OpenLogFileForm::fillList(const QString &folder)
{
    // Exactly ".log": a name that ends otherwise would be opened under another name.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*") + kExtension},
                                                     QDir::Files | QDir::CaseSensitive, QDir::Name);
    // A file named just ".log" has 4 characters, no more than the extension, and is left out: its
    // shortened name would be empty, which means cancelled.
    for (const QString &file : files)
        if (file.size() > kExtension.size())
            LogFileList->addItem(file);
}

void OpenLogFileForm::openSelected()
{
    openItem(LogFileList->currentItem());
}

void OpenLogFileForm::openItem(QListWidgetItem *item)
{
    // There is no current item when the list is empty or no row was chosen yet; the dialog then
    // stays open.
    if (!item)
        return;
    // Only the last 4 characters go: "a.log.log" gives "a.log". fillList() ensures that each row
    // ends with the extension.
    m_chosenName = item->text().chopped(kExtension.size());
    accept();
}

bool OpenLogFileForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != LogFileList || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // By keyboard: Enter opens the log of the row, as a double click does; a row chosen with the arrow
    // keys can be opened as one clicked.
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        openItem(LogFileList->currentItem());
        // Taken here, so that neither the list nor the dialog acts on Enter a second time.
        return true;
    }
    if (std::find(std::begin(kChoosingKeys), std::end(kChoosingKeys), key) == std::end(kChoosingKeys))
        return false;
    // After the list has moved its row.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // In an empty list the key has chosen nothing, and the button stays disabled.
            if (LogFileList->currentItem())
                OpenFileButton->setEnabled(true);
        },
        Qt::QueuedConnection);
    return false;
}

void OpenLogFileForm::reject()
{
    m_chosenName.clear();
    // Set before the dialog closes, so the flag already stands when exec() returns. Opening a log
    // leaves it as it was.
    m_station.tests.TestAborted = true;
    QDialog::reject();
}
