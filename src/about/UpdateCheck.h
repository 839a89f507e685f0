#pragma once

#include "about/FileDownload.h"

#include <QString>
#include <QUrl>

#include <optional>

class Station;

// The host of the program's web server: the setting "Osvanti PV"/"Settings"/"UpdateHost", a host name
// with an optional ":port".
QString UpdateHost();
// "http://" + host + path; none when host is not a host name with an optional port, so a setting can
// name a server and nothing else.
std::optional<QUrl> ServerUrl(const QString &host, const QString &path);
// Where the downloaded version file is kept: "vbTemp/versions.txt" in the data folder.
QString VersionFileCopy();

// "Check for Update": downloads the published version file, compares the program's entry with
// AppVersion and tells the operator; Yes to the closing question opens the program's home page.
void CheckForUpdate(Station &station, const DownloadLimits &limits = {});
