#pragma once

#include <QDialog>

class EmailLabel;
class QLabel;
class QPushButton;
class Station;

// The main about box: version and date, the separator line of the Strivel library, the description,
// the author's credit and e-mail address, "Check for Update" and "Close". Escape closes it.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    // strivelLibrary: the control library the program ships, registered on first use.
    frmAbout(Station &station, const QString &strivelLibrary, QWidget *parent = nullptr);

    QLabel *Label_VersionDate = nullptr;
    QWidget *LineSeparator1 = nullptr;   // none when the control library cannot be loaded
    QLabel *Label_Description = nullptr;
    QLabel *Label_Disclaimer = nullptr;
    EmailLabel *lblEmail = nullptr;
    QPushButton *Command_CheckUpdate_en = nullptr;
    QPushButton *Command_Close = nullptr;

    void Command_CheckUpdate_en_Click();
    void lblEmail_Click();

private:
    QWidget *createLineSeparator(const QString &strivelLibrary);

    Station &m_station;
};
