#pragma once

#include "report/Certificate.h"
#include "station/RunRecord.h"

#include <QString>

#include <optional>

class Station;

// The run a certificate is made of: this run when it verified something, else the scope's newest run in
// the results database. Nothing (and why in problem) when there is neither.
std::optional<RunRecord> CertificateRecord(Station &station, QString *problem);
// The SHA-256 of a record's JSON form, in hex: what ties a certificate to the stored record.
QString RecordSha256(const RunRecord &record);
// The certificate of the record as the results database keeps it (this run's record stored first), with
// the number the database gives it; nothing (and why in problem) when no number could be assigned.
std::optional<Certificate> IssueCertificate(Station &station, const RunRecord &record, QString *problem);
// Menu "Print Certificate" (console: --run Certificate): the print dialog, then one certificate per copy.
void PrintCertificate(Station &station);
