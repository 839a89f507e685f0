#include "report/ui/OpenLogFileForm.h"

#include "station/Station.h"

#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kExtension = QStringLiteral(".log");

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
    if (!item)
        return;
    m_chosenName = item->text().chopped(kExtension.size());
    accept();
}

void OpenLogFileForm::reject()
{
    m_chosenName.clear();
    m_station.tests.TestAborted = true;
    QDialog::reject();
}
