#pragma once

#include "station/RunRecord.h"

#include <QString>

#include <optional>

class Station;

// The run a certificate is made of: this run when it verified something, else the scope's newest run in
// the results database. Nothing (and why in problem) when there is neither.
std::optional<RunRecord> CertificateRecord(Station &station, QString *problem);
// Menu "Print Certificate" (console: --run Certificate): the print dialog, then one certificate per copy.
void PrintCertificate(Station &station);
