#pragma once

#include "about/ui/AboutBox.h"

class Station;

// The about box of an embedded utility (the Baltrix terminal, the error-log viewer): its caption, its
// version line, the author's credit and the e-mail label, which points to the main about box. Its
// update button stays hidden. "Close" or Escape closes it.
class UtilityAboutForm : public AboutBox
{
    Q_OBJECT

public:
    UtilityAboutForm(Station &station, const QString &caption, const QString &versionLine, QWidget *parent = nullptr);

    void lblEmail_Click();

private:
    Station &m_station;
};
