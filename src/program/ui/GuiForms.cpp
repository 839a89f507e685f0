/*
 * Opens the program's windows and, once setAutoAnswer() has been called, keeps them from waiting
 * for a person. Log-file requests and the delayed-trigger dialog are then answered without a
 * window, while the about boxes, the error log and the calibration details still open and are
 * closed after a delay. The splash and openUrl() behave the same in both modes.
 */
#include "program/ui/GuiForms.h"

#include "about/ShippedLibrary.h"
#include "about/ui/UtilityAboutForm.h"
#include "about/ui/frmAbout.h"
#include "station/AppState.h"
#include "station/AutoAnswer.h"
#include "station/Station.h"
#include "errorlog/ui/ErrorLogForm.h"
#include "program/ui/IntroForm.h"
#include "core/ui/UnattendedClose.h"
#include "program/ui/CalibrationDetailsDialog.h"
#include "report/ui/CreateLogFileForm.h"
#include "report/ui/OpenLogFileForm.h"
#include "core/DelayedTrigControls.h"
#include "program/ui/DlydTrigManualForm.h"
#include "runner/CalibrationConditions.h"

#include <QDateTime>
#include <QDesktopServices>

// app is held by reference and must outlive this object. The main window is held by a QPointer,
// which turns null when the window is destroyed, so later dialogs simply have no parent.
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
    frmAbout about(station, ShippedLibrary(QStringLiteral("libStrivel.so")), m_mainWindow);
    // Created before exec() blocks and kept until it returns; in an attended run it is null.
    const auto closer = closeUnattended("frmAbout");
    about.exec();
}

void GuiForms::showUtilityAbout(Station &station, const QString &caption, const QString &versionLine)
{
    UtilityAboutForm about(station, caption, versionLine, m_mainWindow);
    const auto closer = closeUnattended("UtilityAboutForm");
    about.exec();
}

void GuiForms::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

std::unique_ptr<UnattendedClose> GuiForms::closeUnattended(const char *className) const
{
    if (!m_autoAnswer)
        return nullptr;
    return std::make_unique<UnattendedClose>(className, kAutoCloseMs);
}

void GuiForms::setAutoAnswer(DelayedTrigHandler delayedTrigHandler)
{
    m_autoAnswer = true;
    m_delayedTrigHandler = std::move(delayedTrigHandler);
}

Forms::LogFileRequest GuiForms::CreateLogFileForm(Station &station, const LogFileRequest &typed)
{
    if (m_autoAnswer)
        return AutoAnswer::logFileRequest(QDateTime::currentDateTime());
    // The leading :: picks the window class; the bare name would mean this member function.
    return ::CreateLogFileForm::run(station, m_mainWindow, typed);
}

QString GuiForms::OpenLogFileForm(Station &station, const QString &folder)
{
    if (m_autoAnswer) {
        const QString name = AutoAnswer::newestLog(folder);
        // With no log found, the tests are marked aborted as well as the empty name being
        // returned.
        if (name.isEmpty())
            station.tests.TestAborted = true;
        return name;
    }
    return ::OpenLogFileForm::run(station, folder, m_mainWindow);
}

void GuiForms::DlydTrigManualForm(DelayedTrigControls &dialog)
{
    if (!m_autoAnswer) {
        ::DlydTrigManualForm::run(dialog, m_mainWindow);
        return;
    }
    dialog.activate();
    if (m_delayedTrigHandler)
        m_delayedTrigHandler(dialog);
    // The handler may have closed the dialog with an answer of its own, which must stand.
    if (dialog.isOpen())
        dialog.trigd();
}

void GuiForms::ErrorLogForm(Station &station)
{
    const auto closer = closeUnattended("ErrorLogForm");
    ::ErrorLogForm::run(station, m_mainWindow);
}

bool GuiForms::CalibrationDetailsForm(Station &station, CalibrationDetails &details)
{
    // Unattended, the dialog shows what the command line gave and closes unconfirmed: nothing is invented,
    // and the run goes on with what was given.
    const auto closer = closeUnattended("CalibrationDetailsDialog");
    CalibrationDetailsDialog dialog(details, m_mainWindow);
    // A null closer means a person is present, so only then is the temperature question set up.
    if (!closer)
        dialog.setTemperatureCorrection([&station](double celsius) { return OfferTemperatureCorrection(station, celsius); });
    // The timed close does not give Accepted, which would read as a cancel; a non-null closer
    // turns it into true.
    return dialog.exec() == QDialog::Accepted || closer;
}
