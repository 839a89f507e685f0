#pragma once

#include "station/Forms.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class Station;

// "Create a Logfile": serial number (or identifier), log-file name, operator and comments.
class CreateLogFileForm : public QDialog
{
    Q_OBJECT

public:
    explicit CreateLogFileForm(Station &station, QWidget *parent = nullptr);

    // Shows the dialog modally, centred over the parent, its fields filled with what was typed before;
    // an empty LogName means it was cancelled.
    static Forms::LogFileRequest run(Station &station, QWidget *parent = nullptr, const Forms::LogFileRequest &typed = {});
    // Fills the fields with what was typed before (a "+" before the name ticks the "ID: " label).
    void fill(const Forms::LogFileRequest &typed);

    // What the dialog handed back (empty until OK).
    const Forms::LogFileRequest &request() const { return m_request; }
    // Width of Text_SN in twips.
    int serialWidth() const { return m_serialWidth; }

    // The controls, in tab order.
    QLabel *Label1 = nullptr;
    QLineEdit *Text_SN = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text_LogFileName = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Text_OperatorName = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Text_Comments = nullptr;
    QPushButton *Button_OK = nullptr;
    QPushButton *Button_Cancel = nullptr;
    QCheckBox *Check_ID = nullptr;

public slots:
    // The close box and Esc cancel, as "Cancel" does.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void serialChanged(const QString &text);
    void nameChanged(const QString &text);
    void idToggled(bool checked);
    void okClicked();
    void setSerialMode(bool idMode);
    // Where Enter in each field moves the focus.
    QWidget *nextAfterEnter(QObject *field) const;

    Station &m_station;
    Forms::LogFileRequest m_request;
    int m_serialWidth = 0;
};
