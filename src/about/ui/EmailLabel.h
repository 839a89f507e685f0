#pragma once

#include <QLabel>

class QKeyEvent;
class QMouseEvent;

// The e-mail address of an about box, shown as a link; a click, Space or Enter reports clicked().
class EmailLabel : public QLabel
{
    Q_OBJECT

public:
    explicit EmailLabel(const QString &address, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
