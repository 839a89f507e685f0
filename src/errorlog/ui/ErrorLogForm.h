#pragma once

#include "errorlog/ErrorLogViewer.h"

#include <QDialog>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class Station;

// "Embedded Error Log Viewer": the scope's error log in a list, with the commands to refresh, clear,
// print and save it. The reading happens when the window is first shown.
class ErrorLogForm : public QDialog
{
    Q_OBJECT

public:
    explicit ErrorLogForm(Station &station, QWidget *parent = nullptr);

    // Shows the viewer modally.
    static void run(Station &station, QWidget *parent = nullptr);

    ErrorLogViewer &viewer() { return m_viewer; }

    QListWidget *List1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *RefreshList = nullptr;
    QPushButton *ClearErrorLog = nullptr;
    QAction *PrintErrorLog = nullptr;
    QAction *SendErrorLogToFile = nullptr;
    QAction *ClearErrorLog0 = nullptr;
    QAction *FileExit = nullptr;
    QAction *Exit = nullptr;
    QAction *About = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildMenus();
    void activate();
    // Runs one of the viewer's commands and shows its outcome.
    void runCommand(void (ErrorLogViewer::*command)());
    void showViewer();
    void showAbout();

    Station &m_station;
    ErrorLogViewer m_viewer;
    bool m_activationQueued = false;
};
