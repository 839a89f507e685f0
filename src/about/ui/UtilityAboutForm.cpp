#include "about/ui/UtilityAboutForm.h"

#include "about/AboutText.h"
#include "about/ui/EmailLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UtilityAboutForm::UtilityAboutForm(Station &station, const QString &caption, const QString &versionLine,
                                   QWidget *parent)
    : QDialog(parent)
    , m_station(station)
{
    setObjectName(QStringLiteral("UtilityAboutForm"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);

    Label_VersionDate = new QLabel(versionLine, this);
    Label_VersionDate->setObjectName(QStringLiteral("Label_VersionDate"));
    Label_VersionDate->setTextFormat(Qt::PlainText);
    layout->addWidget(Label_VersionDate);

    Label_Disclaimer = new QLabel(AuthorCredit(), this);
    Label_Disclaimer->setObjectName(QStringLiteral("Label_Disclaimer"));
    Label_Disclaimer->setTextFormat(Qt::PlainText);
    Label_Disclaimer->setWordWrap(true);
    layout->addWidget(Label_Disclaimer);

    lblEmail = new EmailLabel(AuthorEmail(), this);
    lblEmail->setObjectName(QStringLiteral("lblEmail"));
    layout->addWidget(lblEmail);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Command_CheckUpdate_en = new QPushButton(QStringLiteral("Check for &Update"), this);
    Command_CheckUpdate_en->setObjectName(QStringLiteral("Command_CheckUpdate_en"));
    Command_CheckUpdate_en->setVisible(false);
    buttons->addWidget(Command_CheckUpdate_en);
    Command_Close = new QPushButton(QStringLiteral("Close"), this);
    Command_Close->setObjectName(QStringLiteral("Command_Close"));
    Command_Close->setDefault(true);
    buttons->addWidget(Command_Close);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command_Close, &QPushButton::clicked, this, &QDialog::accept);
    connect(lblEmail, &EmailLabel::clicked, this, &UtilityAboutForm::lblEmail_Click);
}

void UtilityAboutForm::lblEmail_Click()
{
    UtilityEmailClicked(m_station);
}
