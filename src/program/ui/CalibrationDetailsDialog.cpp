/*
 * Builds a form over a caller's CalibrationDetails and writes the fields back only when the person
 * accepts. The constructor fills the controls from the record; each optional value is paired with
 * a tick that enables its box and later decides whether the value is stored or left unset. On OK,
 * accept() may first hand the temperature to the correction callback, which can keep the dialog
 * open. Cancel leaves the record untouched, and since the record is held by reference it must
 * outlive the dialog.
 */
#include "program/ui/CalibrationDetailsDialog.h"

#include "station/RunRecord.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets the height of the address box, not a limit on the lines that can be typed.
constexpr int kAddressLines = 3;

// A figure that may be stated or not: a tick beside its box.
QWidget *optionalField(QCheckBox *given, QWidget *field, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(given);
    layout->addWidget(field, 1);
    // toggled fires only on a change, so the starting state has to be set here.
    field->setEnabled(given->isChecked());
    QObject::connect(given, &QCheckBox::toggled, field, &QWidget::setEnabled);
    return row;
}

QCheckBox *tick(const QString &name, const QString &accessibleName, bool checked, QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->setChecked(checked);
    return box;
}

QDoubleSpinBox *figure(const QString &name, double low, double high, const QString &suffix, double value, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // Range and decimals come before the value, which is clamped and rounded to them: under the
    // default range of 0.0 to 99.99 a temperature of -10 would become 0. With one decimal, 23.46
    // is held as 23.5.
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

} // namespace

CalibrationDetailsDialog::CalibrationDetailsDialog(CalibrationDetails &details, QWidget *parent)
    : QDialog(parent)
    , m_details(details)
{
    setObjectName(QStringLiteral("CalibrationDetailsDialog"));
    setWindowTitle(QStringLiteral("Calibration Details"));
    build();
}

void CalibrationDetailsDialog::build()
{
    const CalibrationDetails &d = m_details;
    CustomerName = new QLineEdit(d.customerName, this);
    CustomerName->setObjectName(QStringLiteral("CustomerName"));
    CustomerAddress = new QPlainTextEdit(d.customerAddress, this);
    CustomerAddress->setObjectName(QStringLiteral("CustomerAddress"));
    // Without this, Tab would be typed into the address instead of moving to the next field.
    CustomerAddress->setTabChangesFocus(true);
    // With a line spacing of 16 pixels this gives 16 * 3 + 12 = 60 pixels.
    CustomerAddress->setFixedHeight(CustomerAddress->fontMetrics().lineSpacing() * kAddressLines + 12);
    // An invalid date stands for "not given". The box then starts at today's date, which is stored
    // only if the tick is set.
    ReceivedGiven = tick(QStringLiteral("ReceivedGiven"), QStringLiteral("Date received given"), d.received.isValid(), this);
    Received = new QDateEdit(d.received.isValid() ? d.received : QDate::currentDate(), this);
    Received->setObjectName(QStringLiteral("Received"));
    Received->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Received->setCalendarPopup(true);
    Condition = new QLineEdit(d.condition, this);
    Condition->setObjectName(QStringLiteral("Condition"));
    TemperatureGiven = tick(QStringLiteral("TemperatureGiven"), QStringLiteral("Temperature given"), d.temperature.has_value(), this);
    // 23.0 here and 45.0 below are only what the box shows for an unstated figure; accept()
    // ignores them while the tick is clear.
    Temperature = figure(QStringLiteral("Temperature"), -50.0, 80.0, QStringLiteral(" °C"), d.temperature.value_or(23.0), this);
    HumidityGiven = tick(QStringLiteral("HumidityGiven"), QStringLiteral("Humidity given"), d.humidity.has_value(), this);
    Humidity = figure(QStringLiteral("Humidity"), 0.0, 100.0, QStringLiteral(" %"), d.humidity.value_or(45.0), this);

    auto *form = new QFormLayout;
    // The label's access key goes to what takes the focus first: the field, or the tick that enables it.
    const auto row = [form, this](const QString &label, QWidget *field, QWidget *named, QWidget *first) {
        auto *caption = new QLabel(label, this);
        caption->setBuddy(first);
        form->addRow(caption, field);
        // The label text doubles as the accessible name once the access key mark and the colon are
        // gone: "Date &received:" becomes "Date received".
        named->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    };
    row(QStringLiteral("&Customer:"), CustomerName, CustomerName, CustomerName);
    row(QStringLiteral("Customer's &address:"), CustomerAddress, CustomerAddress, CustomerAddress);
    row(QStringLiteral("Date &received:"), optionalField(ReceivedGiven, Received, this), Received, ReceivedGiven);
    row(QStringLiteral("Condition as rec&eived:"), Condition, Condition, Condition);
    row(QStringLiteral("Ambient &temperature:"), optionalField(TemperatureGiven, Temperature, this), Temperature,
        TemperatureGiven);
    row(QStringLiteral("Relative &humidity:"), optionalField(HumidityGiven, Humidity, this), Humidity, HumidityGiven);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    // C, A, R, E, T and H are taken by the rows above, so the access key here is N.
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Ca&ncel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CalibrationDetailsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CalibrationDetailsDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    CustomerName->setMinimumWidth(CustomerName->fontMetrics().averageCharWidth() * 48);
}

void CalibrationDetailsDialog::accept()
{
    // The callback is asked only about a ticked temperature. When it returns true nothing has been
    // written to the record yet, so the person can change the figure, and the next OK asks again.
    if (TemperatureGiven->isChecked() && m_correctTemperature && m_correctTemperature(Temperature->value())) {
        Temperature->setFocus(Qt::OtherFocusReason);
        Temperature->selectAll();
        return;
    }
    CalibrationDetails &d = m_details;
    d.customerName = CustomerName->text().trimmed();
    d.customerAddress = CustomerAddress->toPlainText().trimmed();
    // The tick wins over the box: clearing it erases a value the record held before, leaving an
    // invalid date here and an empty optional for the two figures below.
    d.received = ReceivedGiven->isChecked() ? Received->date() : QDate();
    d.condition = Condition->text().trimmed();
    d.temperature = TemperatureGiven->isChecked() ? std::optional<double>(Temperature->value()) : std::nullopt;
    d.humidity = HumidityGiven->isChecked() ? std::optional<double>(Humidity->value()) : std::nullopt;
    QDialog::accept();
}
