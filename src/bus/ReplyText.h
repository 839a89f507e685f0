#pragma once

#include <QByteArrayView>

// A reply with its leading and trailing spaces removed (the padding of the read buffer goes with them).
QByteArrayView TrimSpaces(QByteArrayView bytes);
