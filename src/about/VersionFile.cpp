/*
 * Finds one program's version in a downloaded list by splitting it into fields and examining the
 * first that contains the title. With the title "Abc", the content "Xyz:1.0,Abc:2.5" gives the
 * fields "Xyz:1.0" and "Abc:2.5", and the result is "2.5".
 */
#include "about/VersionFile.h"

#include <QRegularExpression>

std::optional<QString> PublishedVersion(const QByteArray &content, const QString &title)
{
    // A "\r\n" pair yields an empty field between its two characters, which does no harm to the
    // search.
    static const QRegularExpression fieldEnd(QStringLiteral("[,\\r\\n]"));
    const QStringList fields = QString::fromLatin1(content).split(fieldEnd);
    for (const QString &raw : fields) {
        const QString field = raw.trimmed();
        if (!field.contains(title, Qt::CaseInsensitive))
            continue;
        if (field.compare(title, Qt::CaseInsensitive) == 0)
            return std::nullopt;
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        // The first match decides: an entry such as "Abc:" ends the search, and later fields are
        // not tried.
        if (colon < 0 || colon == field.size() - 1)
            return std::nullopt;
        return field.mid(colon + 1);
    }
    return std::nullopt;
}
