/*
 * Shows the program's forms as windows, behind the interface that the rest of the program calls. A
 * form is created when it is asked for and gets the main window passed along, except for the
 * splash, which stands alone. Results come straight back from the form's own run function; no form
 * is kept between calls.
 */
#include "framework/ui/GuiForms.h"

#include "about/ui/UtilityAboutForm.h"
#include "about/ui/frmAbout.h"
#include "framework/AppState.h"
#include "framework/Station.h"
#include "errorlog/ui/ErrorLogForm.h"
#include "framework/ui/IntroForm.h"
#include "report/ui/CreateLogFileForm.h"
#include "report/ui/OpenLogFileForm.h"
#include "verification/DelayedTrigDialog.h"
#include "verification/ui/DlydTrigManualForm.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>

GuiForms::GuiForms(const AppState &app, const QString &programTitle, QWidget *mainWindow)
    : m_app(app)
    , m_programTitle(programTitle)
    , m_mainWindow(mainWindow)
{
}

void GuiForms::Intro(int interval)
{
    // An interval of 0 or less means no splash at all.
    if (interval < 1)
        return;
    IntroForm splash(m_programTitle, m_app.AppVersion, m_app.ReleaseText, interval);
    // Blocks until the splash has closed.
    splash.exec();
}

void GuiForms::showAbout(Station &station)
{
    // The control library is shipped beside the program.
    frmAbout about(station, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libStrivel.so")),
                   m_mainWindow);
    about.exec();
}

void GuiForms::showUtilityAbout(Station &station, const QString &caption, const QString &versionLine)
{
    UtilityAboutForm about(station, caption, versionLine, m_mainWindow);
    about.exec();
}

void GuiForms::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

Forms::LogFileRequest GuiForms::CreateLogFileForm(Station &station)
{
    // The leading :: is needed: inside this class the bare name means the method, not the form.
    // The same holds for the other forms named like their methods.
    return ::CreateLogFileForm::run(station, m_mainWindow);
}

QString GuiForms::OpenLogFileForm(Station &station, const QString &folder)
{
    return ::OpenLogFileForm::run(station, folder, m_mainWindow);
}

void GuiForms::DlydTrigManualForm(Station &station, const QString &caption)
{
    // Holds the state the form works on. It is a local object, so the form must not use it after
    // run returns.
    DelayedTrigDialog dialog(station, caption);
    ::DlydTrigManualForm::run(dialog, m_mainWindow);
}

void GuiForms::ErrorLogForm(Station &station)
{
    ::ErrorLogForm::run(station, m_mainWindow);
}
