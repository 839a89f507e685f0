#include "about/ui/UtilityAboutForm.h"

#include "about/AboutText.h"
#include "about/ui/EmailLabel.h"

#include <QPushButton>

UtilityAboutForm::UtilityAboutForm(Station &station, const QString &caption, const QString &versionLine,
                                   QWidget *parent)
    : AboutBox(caption, versionLine, QStringLiteral("&Close"), parent)
    , m_station(station)
{
    setObjectName(QStringLiteral("UtilityAboutForm"));
    Command_CheckUpdate_en->setVisible(false);
    connect(lblEmail, &EmailLabel::clicked, this, &UtilityAboutForm::lblEmail_Click);
}

void UtilityAboutForm::lblEmail_Click()
{
    UtilityEmailClicked(m_station);
}
