#pragma once

#include <QDialog>

#include <array>

class QGroupBox;
class QPushButton;
class QRadioButton;

// The syntax-check dialog of one device: "None", the serial-poll method and the status-registers
// method. There is no cancel: closing it applies the option chosen.
class SyntaxCheckForm : public QDialog
{
    Q_OBJECT

public:
    SyntaxCheckForm(const QString &caption, int method, QWidget *parent = nullptr);

    // The method of the selected option (-1, 0 or 1).
    int method() const;

    QGroupBox *Frame1 = nullptr;
    // By option index: 0 serial poll, 1 none, 2 status registers.
    std::array<QRadioButton *, 3> SyntaxCheckMethod{};
    QPushButton *Close_Button = nullptr;
};
