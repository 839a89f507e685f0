#include "about/ui/frmAbout.h"

#include "about/AboutText.h"
#include "about/ControlRegistry.h"
#include "about/PropertyStore.h"
#include "about/UpdateCheck.h"
#include "about/ui/EmailLabel.h"
#include "framework/Station.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmAbout::frmAbout(Station &station, const QString &strivelLibrary, QWidget *parent)
    : QDialog(parent)
    , m_station(station)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(AboutCaption());
    auto *layout = new QVBoxLayout(this);

    Label_VersionDate = new QLabel(VersionDateText(station.app), this);
    Label_VersionDate->setObjectName(QStringLiteral("Label_VersionDate"));
    Label_VersionDate->setTextFormat(Qt::PlainText);
    layout->addWidget(Label_VersionDate);

    LineSeparator1 = createLineSeparator(strivelLibrary);
    if (LineSeparator1)
        layout->addWidget(LineSeparator1);

    Label_Description = new QLabel(ShownCaption(DescriptionLines().join(QLatin1Char('\n'))), this);
    Label_Description->setObjectName(QStringLiteral("Label_Description"));
    Label_Description->setTextFormat(Qt::PlainText);
    layout->addWidget(Label_Description);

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
    Command_CheckUpdate_en->setAutoDefault(false);
    buttons->addWidget(Command_CheckUpdate_en);
    Command_Close = new QPushButton(QStringLiteral("&Close"), this);
    Command_Close->setObjectName(QStringLiteral("Command_Close"));
    Command_Close->setDefault(true);
    buttons->addWidget(Command_Close);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command_CheckUpdate_en, &QPushButton::clicked, this, &frmAbout::Command_CheckUpdate_en_Click);
    connect(Command_Close, &QPushButton::clicked, this, &QDialog::accept);
    connect(lblEmail, &EmailLabel::clicked, this, &frmAbout::lblEmail_Click);
}

QWidget *frmAbout::createLineSeparator(const QString &strivelLibrary)
{
    // Without the control library the box opens all the same, only without its line.
    Strivel::ClassFactory *factory = FindControlClass(QLatin1String(Strivel::ProgId), strivelLibrary);
    if (!factory)
        return nullptr;
    void *object = nullptr;
    if (!Strivel::Succeeded(factory->CreateInstance(this, Strivel::DefaultInterfaceId, &object)) || !object)
        return nullptr;
    auto *control = static_cast<Strivel::LineSeparatorControl *>(object);
    PropertyStore stored;
    control->ReadProperties(stored);
    QWidget *widget = control->widget();
    widget->setObjectName(QStringLiteral("LineSeparator1"));
    return widget;
}

void frmAbout::Command_CheckUpdate_en_Click()
{
    // The window stays live while the check waits for the server: one check at a time.
    Command_CheckUpdate_en->setEnabled(false);
    CheckForUpdate(m_station);
    Command_CheckUpdate_en->setEnabled(true);
}

void frmAbout::lblEmail_Click()
{
    OpenAuthorMail(m_station);
}
