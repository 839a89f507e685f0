#pragma once

#include <QLabel>

class QMouseEvent;

// The e-mail address of an about box, shown as a link; a click reports clicked().
class EmailLabel : public QLabel
{
    Q_OBJECT

public:
    explicit EmailLabel(const QString &address, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
