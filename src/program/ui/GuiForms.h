#pragma once

#include "station/Forms.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

struct AppState;
class DelayedTrigControls;
class UnattendedClose;

// The program's own windows in the window build.
class GuiForms : public Forms
{
public:
    // The program title heads the splash and the about box; the version and release texts are read
    // from app when a window opens. The main window, when given, owns the dialogs.
    GuiForms(const AppState &app, const QString &programTitle, QWidget *mainWindow = nullptr);

    void Intro(int interval) override;
    void showAbout(Station &station) override;
    LogFileRequest CreateLogFileForm(Station &station, const LogFileRequest &typed) override;
    QString OpenLogFileForm(Station &station, const QString &folder) override;
    void DlydTrigManualForm(DelayedTrigControls &dialog) override;
    void ErrorLogForm(Station &station) override;
    void showUtilityAbout(Station &station, const QString &caption, const QString &versionLine) override;
    void openUrl(const QUrl &url) override;
    bool CalibrationDetailsForm(Station &station, CalibrationDetails &details) override;

    void setMainWindow(QWidget *mainWindow) { m_mainWindow = mainWindow; }

    // With --yes the dialogs answer themselves as the console's do (AutoAnswer); the delayed-trigger
    // dialog is operated by the handler (the simulated technician), else confirmed as triggered; the
    // about boxes and the error-log viewer show for AutoCloseMs and close themselves.
    using DelayedTrigHandler = std::function<void(DelayedTrigControls &)>;
    void setAutoAnswer(DelayedTrigHandler delayedTrigHandler);
    static constexpr int kAutoCloseMs = 1000;

private:
    // Closes the form of this class after AutoCloseMs in an unattended run; nothing otherwise.
    std::unique_ptr<UnattendedClose> closeUnattended(const char *className) const;

    const AppState &m_app;
    QString m_programTitle;
    QPointer<QWidget> m_mainWindow;
    bool m_autoAnswer = false;
    DelayedTrigHandler m_delayedTrigHandler;
};
