#include "framework/ui/GuiForms.h"

#include "framework/AppState.h"
#include "framework/Station.h"
#include "errorlog/ui/ErrorLogForm.h"
#include "framework/ui/IntroForm.h"
#include "report/ui/CreateLogFileForm.h"
#include "report/ui/OpenLogFileForm.h"
#include "verification/DelayedTrigDialog.h"
#include "verification/ui/DlydTrigManualForm.h"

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

Forms::LogFileRequest GuiForms::CreateLogFileForm(Station &station)
{
    return ::CreateLogFileForm::run(station, m_mainWindow);
}

QString GuiForms::OpenLogFileForm(Station &station, const QString &folder)
{
    return ::OpenLogFileForm::run(station, folder, m_mainWindow);
}

void GuiForms::DlydTrigManualForm(Station &station, const QString &caption)
{
    DelayedTrigDialog dialog(station, caption);
    ::DlydTrigManualForm::run(dialog, m_mainWindow);
}

void GuiForms::ErrorLogForm(Station &station)
{
    ::ErrorLogForm::run(station, m_mainWindow);
}
