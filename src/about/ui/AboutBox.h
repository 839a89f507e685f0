#pragma once

#include <QDialog>

class EmailLabel;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What every about box of the program holds: the version line, the author's credit, the e-mail
// label and the "Check for Update" and close buttons. Escape closes it, as a dialog's Escape does.
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    QLabel *Label_VersionDate = nullptr;
    QLabel *Label_Disclaimer = nullptr;
    EmailLabel *lblEmail = nullptr;
    QPushButton *Command_CheckUpdate_en = nullptr;
    QPushButton *Command_Close = nullptr;

protected:
    AboutBox(const QString &caption, const QString &versionLine, const QString &closeCaption, QWidget *parent);

    // Adds a control between the version line and the credit, below those added before.
    void addBodyWidget(QWidget *widget);

private:
    QVBoxLayout *m_layout = nullptr;
    int m_bodyEnd = 1;
};
