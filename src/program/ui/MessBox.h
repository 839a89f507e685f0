#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>

class AutoSizeLabel;
class QCloseEvent;
class QFrame;
class QKeyEvent;
class QPushButton;
class QShowEvent;
class QWidget;

// The program's own modal message box. It sizes itself to the message and the title, shows the icon as
// a marker in the title, lays its buttons out from the right and returns the code of the button pressed.
// Every size is in twips; the widgets follow through Twips.
class MessBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kButtonCount = 3;

    MessBox(const QString &messageText, int messageFlags, const QString &messageTitle, QWidget *parent = nullptr);

    // Binary digits of DeciValue, most significant first; NoOfBits grows until the value fits.
    static QString DecToBin(int DeciValue, int &NoOfBits);
    // The decimal value of a digit string read as binary, spaces ignored; held as a 16-bit value.
    static QString BinToDec(const QString &Bin);

    // Centres the box over the given window, or over the primary screen when there is none.
    void centreOver(const QWidget *window);

    int messageResult() const { return m_messageResult; }
    int defaultButton() const { return m_defaultButton; }
    int buttonSet() const { return m_buttonSet; }
    int iconGroup() const { return m_iconGroup; }
    QString title() const { return m_title; }

    // The computed layout, in twips.
    int boxWidth() const { return m_width; }
    int boxHeight() const { return m_height; }
    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    int lineX2() const { return m_lineX2; }
    int labelWidth() const;
    int labelHeight() const;
    int captionWidth() const;
    // The width in twips the window manager needs to show the title whole (see WindowGuard).
    int windowTitleWidth() const;
    int buttonLeft(int index) const;
    int buttonTop() const { return m_buttonTop; }
    bool buttonShown(int index) const;
    QString buttonCaption(int index) const;
    // Captions of the shown buttons as they appear, left to right.
    QStringList visibleCaptions() const;

    // The controls.
    QFrame *Frame_Msg = nullptr;
    AutoSizeLabel *Label_Msg = nullptr;
    QFrame *Line_Msg = nullptr;
    std::array<QPushButton *, kButtonCount> Button{};
    AutoSizeLabel *Label_Caption = nullptr;

public slots:
    // The box closes only through its buttons.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void loadBox();
    void decodeFlags();
    void fitManyLines();
    void setButtonSet();
    void setTitle();
    void fitTitle();
    void fitWindowTitle();
    void placeFrameAndButtons();
    void applyLayout();
    void focusFirstButton();
    void pressButton(int index);

    QString m_messageText;
    int m_messageFlags = 0;
    QString m_messageTitle;
    int m_messageResult = 0;
    int m_defaultButton = 0;

    int m_buttonSet = 0;
    int m_iconGroup = 0;
    QString m_title;
    std::array<QString, kButtonCount> m_captions;
    std::array<bool, kButtonCount> m_shown{};
    std::array<int, kButtonCount> m_buttonLeft{};
    int m_buttonTop = 0;
    int m_width = 0;
    int m_height = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_lineX2 = 0;
    // The widest box its screen holds, in twips.
    int m_maxWidth = 0;

    bool m_activated = false;
    bool m_pressed = false;
};
