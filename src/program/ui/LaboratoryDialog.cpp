/*
 * Lets a person edit the station's laboratory details in a modal form. The controls are filled
 * once from the station's laboratory when the dialog is constructed, and nothing is written back
 * while the person types. OK gathers the entries into a copy, saves it to the settings under the
 * application's short name and then puts it in the station; Cancel leaves both as they were.
 */
#include "program/ui/LaboratoryDialog.h"

#include "station/Station.h"
#include "station/AppState.h"
#include "station/Laboratory.h"
#include "station/RunRecord.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An address of a few lines; the box grows no further.
constexpr int kAddressLines = 4;

QLineEdit *lineEdit(const QString &name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

QDoubleSpinBox *temperatureBox(const QString &name, double value, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // The range must precede the value, because setValue clamps to it: with the spin box's default
    // minimum of 0, a stored -5.0 would become 0.0. A stored value outside the limits or with more
    // than one decimal is shown clamped or rounded, and OK then stores the shown value.
    box->setRange(-50.0, 80.0);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" °C"));
    box->setValue(value);
    return box;
}

} // namespace

LaboratoryDialog::LaboratoryDialog(Station &station, QWidget *parent)
    : QDialog(parent)
    , m_station(station)
{
    setObjectName(QStringLiteral("LaboratoryDialog"));
    setWindowTitle(QStringLiteral("Laboratory"));
    build();
}

void LaboratoryDialog::build()
{
    const Laboratory &lab = m_station.lab;
    LabName = lineEdit(QStringLiteral("LabName"), lab.name, this);
    LabAddress = new QPlainTextEdit(lab.address, this);
    LabAddress->setObjectName(QStringLiteral("LabAddress"));
    LabAddress->setTabChangesFocus(true);
    // Four line heights plus 12 pixels: with a line spacing of 15 the box is 72 pixels high, and a
    // longer address scrolls.
    LabAddress->setFixedHeight(LabAddress->fontMetrics().lineSpacing() * kAddressLines + 12);
    AccreditationBody = lineEdit(QStringLiteral("AccreditationBody"), lab.accreditationBody, this);
    AccreditationNumber = lineEdit(QStringLiteral("AccreditationNumber"), lab.accreditationNumber, this);
    CertificatePrefix = lineEdit(QStringLiteral("CertificatePrefix"), lab.certificatePrefix, this);
    SignatoryName = lineEdit(QStringLiteral("SignatoryName"), lab.signatoryName, this);
    SignatoryFunction = lineEdit(QStringLiteral("SignatoryFunction"), lab.signatoryFunction, this);
    TemperatureLow = temperatureBox(QStringLiteral("TemperatureLow"), lab.temperatureLow, this);
    TemperatureHigh = temperatureBox(QStringLiteral("TemperatureHigh"), lab.temperatureHigh, this);
    DecisionRuleBox = new QComboBox(this);
    DecisionRuleBox->setObjectName(QStringLiteral("DecisionRuleBox"));
    // Each rule travels as item data, so choosing and reading it depend on neither the order nor
    // the wording of the labels.
    for (const DecisionRuleChoice &choice : DecisionRuleChoices())
        DecisionRuleBox->addItem(QLatin1String(choice.label), static_cast<int>(choice.rule));
    // findData gives -1 for a rule that is not among the choices, which leaves the box with no
    // selection.
    DecisionRuleBox->setCurrentIndex(DecisionRuleBox->findData(static_cast<int>(lab.decisionRule)));

    auto *form = new QFormLayout;
    // The form layout makes each field the buddy of its label, so the letter after "&" moves the
    // focus there. The accessible name drops the markers: "Accreditation n&umber:" is announced as
    // "Accreditation number".
    const auto row = [form](const QString &label, QWidget *field) {
        form->addRow(label, field);
        field->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    };
    row(QStringLiteral("&Name:"), LabName);
    row(QStringLiteral("&Address:"), LabAddress);
    row(QStringLiteral("Accreditation &body:"), AccreditationBody);
    row(QStringLiteral("Accreditation n&umber:"), AccreditationNumber);
    row(QStringLiteral("Certificate number &prefix:"), CertificatePrefix);
    row(QStringLiteral("&Signatory:"), SignatoryName);
    row(QStringLiteral("Signatory's &function:"), SignatoryFunction);
    row(QStringLiteral("Temperature f&rom:"), TemperatureLow);
    row(QStringLiteral("Temperature &to:"), TemperatureHigh);
    row(QStringLiteral("&Decision rule:"), DecisionRuleBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    // accept is virtual and overridden here, so OK stores the entries before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &LaboratoryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LaboratoryDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    LabName->setMinimumWidth(LabName->fontMetrics().averageCharWidth() * 48);
}

void LaboratoryDialog::accept()
{
    // Starting from a copy preserves any member this form does not set, and the station stays
    // unchanged until every control has been read.
    Laboratory lab = m_station.lab;
    lab.name = LabName->text().trimmed();
    lab.address = LabAddress->toPlainText().trimmed();
    lab.accreditationBody = AccreditationBody->text().trimmed();
    lab.accreditationNumber = AccreditationNumber->text().trimmed();
    lab.certificatePrefix = CertificatePrefix->text().trimmed();
    lab.signatoryName = SignatoryName->text().trimmed();
    lab.signatoryFunction = SignatoryFunction->text().trimmed();
    // A range given the wrong way round is taken the right way round.
    lab.temperatureLow = qMin(TemperatureLow->value(), TemperatureHigh->value());
    // Both ends are read from the controls again, so 28 entered as "from" and 18 as "to" are
    // stored as 18 and 28.
    lab.temperatureHigh = qMax(TemperatureLow->value(), TemperatureHigh->value());
    lab.decisionRule = static_cast<DecisionRule>(DecisionRuleBox->currentData().toInt());
    lab.save(m_station.app.AppShortName);
    m_station.lab = lab;
    // Closing comes last, so a caller that sees Accepted already finds the new laboratory in the
    // station.
    QDialog::accept();
}

// Blocks until the dialog is closed. The dialog holds only a reference to the station, which must
// therefore outlive the call; closing by Cancel or Escape returns false.
bool LaboratoryDialog::edit(Station &station, QWidget *parent)
{
    LaboratoryDialog dialog(station, parent);
    return dialog.exec() == QDialog::Accepted;
}
