#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
struct CalibrationDetails;

// Asked once before a full sequence: the customer, the date the item was received and its condition
// then, the ambient temperature and relative humidity. A field left empty (a figure left unticked) is not
// stated; nothing is filled in for the person.
class CalibrationDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    CalibrationDetailsDialog(CalibrationDetails &details, QWidget *parent = nullptr);

    // The controls, by the names the tests find them with.
    QLineEdit *CustomerName = nullptr;
    QPlainTextEdit *CustomerAddress = nullptr;
    QCheckBox *ReceivedGiven = nullptr;
    QDateEdit *Received = nullptr;
    QLineEdit *Condition = nullptr;
    QCheckBox *TemperatureGiven = nullptr;
    QDoubleSpinBox *Temperature = nullptr;
    QCheckBox *HumidityGiven = nullptr;
    QDoubleSpinBox *Humidity = nullptr;

    // Asked on OK with a temperature entered: true when the person corrects it (the dialog stays open
    // with the temperature in focus).
    void setTemperatureCorrection(std::function<bool(double)> correct) { m_correctTemperature = std::move(correct); }

    void accept() override;

private:
    void build();

    CalibrationDetails &m_details;
    std::function<bool(double)> m_correctTemperature;
};
