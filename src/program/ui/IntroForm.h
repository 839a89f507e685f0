#pragma once

#include <QDialog>
#include <QString>

class QEvent;
class QFrame;
class QLabel;
class QMouseEvent;
class QObject;
class QShowEvent;
class QTimer;
class QWidget;

// The splash window: the program's title line in a plain raised box, centred on the screen, shown
// modally until its timer runs out or the operator clicks it.
class IntroForm : public QDialog
{
    Q_OBJECT

public:
    // Room around the label, in twips: the window is as wide as the label plus this.
    static constexpr int kWidthBesideLabel = 600;
    static constexpr int kHeightBesideLabel = 480;

    IntroForm(const QString &programTitle, const QString &appVersion, const QString &releaseText, int interval,
              QWidget *parent = nullptr);

    // The label's caption: the title with every "&" doubled (so none is taken for an access key),
    // ", v", the version, " - ", the release and " / QX".
    static QString introCaption(const QString &programTitle, const QString &appVersion, const QString &releaseText);

    QString caption() const { return m_caption; }
    // The computed layout, in twips.
    int formWidth() const { return m_width; }
    int formHeight() const { return m_height; }
    int labelWidth() const { return m_labelWidth; }

    QLabel *Label1 = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeSplash();
    void centreOnScreen();

    QFrame *m_border = nullptr;
    QString m_caption;
    int m_width = 0;
    int m_height = 0;
    int m_labelWidth = 0;
};
