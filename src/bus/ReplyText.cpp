/*
 * Narrows the view from both ends without copying, so the caller's bytes must outlive it.
 */
#include "bus/ReplyText.h"

QByteArrayView TrimSpaces(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && bytes[begin] == ' ')
        ++begin;
    while (end > begin && bytes[end - 1] == ' ')
        --end;
    return bytes.sliced(begin, end - begin);
}
