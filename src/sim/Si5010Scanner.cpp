/*
 * Runs the SI 5020 model under another name and identification reply.
 */
#include "sim/Si5010Scanner.h"

Si5010Scanner::Si5010Scanner()
    : Si5020Scanner(QStringLiteral("SI 5010"), "ID TEK/SI5010,V79.1,F1.0")
{
}
