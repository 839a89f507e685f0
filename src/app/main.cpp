// Osvanti PV: start-up and wiring of the back ends.
#include "framework/RealClock.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Osvanti"));
    QApplication::setApplicationName(QStringLiteral("Osvanti PV"));
    QLabel placeholder(QStringLiteral("Osvanti PV"));
    placeholder.show();
    return QApplication::exec();
}
