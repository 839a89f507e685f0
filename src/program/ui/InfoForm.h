#pragma once

#include <QFrame>
#include <QString>

class AutoSizeLabel;
class QWidget;

// The small information window: no title bar, not in the task bar, one centred label that sizes the
// window to its text. It never takes the operator's input, so the other windows stay usable.
class InfoForm : public QFrame
{
    Q_OBJECT

public:
    explicit InfoForm(QWidget *parent = nullptr);

    QString text() const;
    // Takes the text and sizes the window around the label.
    void setInfoText(const QString &text);
    // Centres the window over the given window, or over the primary screen when there is none.
    void centreOver(const QWidget *window);

    // The computed layout, in twips.
    int formWidth() const { return m_width; }
    int formHeight() const { return m_height; }

    AutoSizeLabel *InfoText = nullptr;

private:
    int m_width = 0;
    int m_height = 0;
};
