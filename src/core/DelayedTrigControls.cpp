/*
 * Supplies the fixed instruction text of the delayed-trigger dialog.
 */
#include "core/DelayedTrigControls.h"

#include <QStringList>

QString DelayedTrigControls::instructions()
{
    // Each line keeps its leading blank, and no CR LF follows the last one.
    return QStringList{QStringLiteral(" Check the trigger indicator and move it towards the center"),
                       QStringLiteral(" screen by clicking the appropriate button until the signal is"),
                       QStringLiteral(" barely trigged then click OK. Watch the signal only and ignore"),
                       QStringLiteral(" the indicator LED.")}
        .join(QStringLiteral("\r\n"));
}
