/*
 * Builds the main about box on the frame that AboutBox supplies: the constructor adds the
 * separator line and then the description to the body, and connects the update button and the
 * e-mail label to their handlers. createLineSeparator looks up the control's class, makes one
 * instance and hands back its widget, or null when no instance can be had. Both handlers pass on
 * the station the box was opened with.
 */
#include "about/ui/frmAbout.h"

#include "about/AboutText.h"
#include "about/ControlRegistry.h"
#include "about/PropertyStore.h"
#include "about/UpdateCheck.h"
#include "about/ui/EmailLabel.h"
#include "station/Station.h"

#include <QLabel>
#include <QPushButton>

frmAbout::frmAbout(Station &station, const QString &strivelLibrary, QWidget *parent)
    : AboutBox(AboutCaption(), VersionDateText(station.app), QStringLiteral("&Close"), parent)
    , m_station(station)
{
    setObjectName(QStringLiteral("frmAbout"));
    LineSeparator1 = createLineSeparator(strivelLibrary);
    if (LineSeparator1)
        addBodyWidget(LineSeparator1);

    Label_Description = new QLabel(ShownCaption(DescriptionLines().join(QLatin1Char('\n'))), this);
    Label_Description->setObjectName(QStringLiteral("Label_Description"));
    Label_Description->setTextFormat(Qt::PlainText);
    addBodyWidget(Label_Description);

    connect(Command_CheckUpdate_en, &QPushButton::clicked, this, &frmAbout::Command_CheckUpdate_en_Click);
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
    // The cast from void* is unchecked: it holds only while the interface asked for above is the
    // one LineSeparatorControl describes, so the id and the type must change together.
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
