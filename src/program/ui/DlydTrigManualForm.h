#pragma once

#include <QDialog>
#include <QSizeF>

#include <array>

class DelayedTrigControls;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The window of the delayed-trigger dialog: buttons and labels at their places in twips, each click
// handed to the dialog model, the window closing when the model closes.
class DlydTrigManualForm : public QDialog
{
    Q_OBJECT

public:
    explicit DlydTrigManualForm(DelayedTrigControls &dialog, QWidget *parent = nullptr);

    // Shows the window modally until the dialog closes.
    static void run(DelayedTrigControls &dialog, QWidget *parent = nullptr);

    // How much the design layout grew along each axis for the font in use (1: not at all).
    QSizeF layoutScale() const { return m_scale; }

    QPlainTextEdit *Text1 = nullptr;
    std::array<QPushButton *, 4> TrgLevel{};
    std::array<QLabel *, 4> Label1{};
    QPushButton *NoTrig = nullptr;
    QPushButton *OK = nullptr;
    QPushButton *Cancel = nullptr;

public slots:
    // Esc and the close box act as Cancel: closing without an answer must not count as triggered.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void levelClicked(int index);
    void refresh();

    DelayedTrigControls &m_dialog;
    bool m_activated = false;
    QSizeF m_scale{1.0, 1.0};
};
