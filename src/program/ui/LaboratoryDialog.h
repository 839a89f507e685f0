#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class Station;

// File / Laboratory...: the laboratory the certificates name, its accreditation, the certificate number's
// prefix, the person who signs, the temperature range a verification is valid in, and the decision rule
// the statements of conformity follow. OK keeps them in the settings and in the station.
class LaboratoryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LaboratoryDialog(Station &station, QWidget *parent = nullptr);

    // Shows the dialog modally; true when the person kept the entries.
    static bool edit(Station &station, QWidget *parent);

    // The controls, by the names the tests find them with.
    QLineEdit *LabName = nullptr;
    QPlainTextEdit *LabAddress = nullptr;
    QLineEdit *AccreditationBody = nullptr;
    QLineEdit *AccreditationNumber = nullptr;
    QLineEdit *CertificatePrefix = nullptr;
    QLineEdit *SignatoryName = nullptr;
    QLineEdit *SignatoryFunction = nullptr;
    QDoubleSpinBox *TemperatureLow = nullptr;
    QDoubleSpinBox *TemperatureHigh = nullptr;
    QComboBox *DecisionRuleBox = nullptr;

    void accept() override;

private:
    void build();

    Station &m_station;
};
