#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The published version file: entries "title:version" separated by commas or line ends. The version
// for title is the text after the first ":" of the first field that contains the title, compared
// without regard to case. None when no field holds the title, when that field is the bare title, or
// when nothing follows its ":" (or it has none).
std::optional<QString> PublishedVersion(const QByteArray &content, const QString &title);
