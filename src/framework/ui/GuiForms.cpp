#include "framework/ui/GuiForms.h"

#include "framework/AppState.h"
#include "framework/AutoAnswer.h"
#include "framework/Station.h"
#include "framework/ui/IntroForm.h"
#include "report/ui/CreateLogFileForm.h"
#include "report/ui/OpenLogFileForm.h"
#include "verification/DelayedTrigDialog.h"
#include "verification/ui/DlydTrigManualForm.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

GuiForms::GuiForms(const AppState &app, const QString &programTitle, QWidget *mainWindow)
    : m_app(app)
    , m_programTitle(programTitle)
    , m_mainWindow(mainWindow)
{
}

void GuiForms::Intro(int interval)
{
    if (interval < 1)
        return;
    IntroForm splash(m_programTitle, m_app.AppVersion, m_app.ReleaseText, interval);
    splash.exec();
}

void GuiForms::showAbout(Station &station)
{
    QDialog about(m_mainWindow);
    about.setObjectName(QStringLiteral("frmAbout"));
    about.setWindowTitle(QStringLiteral("About ") + station.app.AppShortName);
    auto *layout = new QVBoxLayout(&about);
    auto *title = new QLabel(m_programTitle, &about);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    auto *version = new QLabel(QStringLiteral("Version ") + station.app.AppVersion, &about);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setTextFormat(Qt::PlainText);
    layout->addWidget(version);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    about.exec();
}

void GuiForms::setAutoAnswer(DelayedTrigHandler delayedTrigHandler)
{
    m_autoAnswer = true;
    m_delayedTrigHandler = std::move(delayedTrigHandler);
}

Forms::LogFileRequest GuiForms::CreateLogFileForm(Station &station)
{
    if (m_autoAnswer)
        return AutoAnswer::logFileRequest(QDateTime::currentDateTime());
    return ::CreateLogFileForm::run(station, m_mainWindow);
}

QString GuiForms::OpenLogFileForm(Station &station, const QString &folder)
{
    if (m_autoAnswer) {
        const QString name = AutoAnswer::newestLog(folder);
        if (name.isEmpty())
            station.tests.TestAborted = true;
        return name;
    }
    return ::OpenLogFileForm::run(station, folder, m_mainWindow);
}

void GuiForms::DlydTrigManualForm(Station &station, const QString &caption)
{
    DelayedTrigDialog dialog(station, caption);
    if (!m_autoAnswer) {
        ::DlydTrigManualForm::run(dialog, m_mainWindow);
        return;
    }
    dialog.activate();
    if (m_delayedTrigHandler)
        m_delayedTrigHandler(dialog);
    if (dialog.isOpen())
        dialog.trigd();
}
