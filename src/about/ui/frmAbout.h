#pragma once

#include "about/ui/AboutBox.h"

class Station;

// The main about box: version and date, the separator line of the Strivel library, the description,
// the author's credit and e-mail address (a click writes to the author), "Check for Update" and
// "Close".
class frmAbout : public AboutBox
{
    Q_OBJECT

public:
    // strivelLibrary: the control library the program ships, registered on first use.
    frmAbout(Station &station, const QString &strivelLibrary, QWidget *parent = nullptr);

    QWidget *LineSeparator1 = nullptr;   // none when the control library cannot be loaded
    QLabel *Label_Description = nullptr;

    void Command_CheckUpdate_en_Click();
    void lblEmail_Click();

private:
    QWidget *createLineSeparator(const QString &strivelLibrary);

    Station &m_station;
};
