#pragma once

#include <QByteArray>
#include <QObject>

class QEvent;

// In an unattended window run (--run with --yes) a form shows for a moment and then closes itself, as
// the message boxes answer themselves, so the run goes on without a person. While it lives it watches
// the application for the first window of the named class to be shown and closes it delayMs later.
class UnattendedClose : public QObject
{
public:
    UnattendedClose(QByteArray className, int delayMs);
    ~UnattendedClose() override;
    UnattendedClose(const UnattendedClose &) = delete;
    UnattendedClose &operator=(const UnattendedClose &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QByteArray m_className;
    int m_delayMs;
    bool m_armed = false;
};
