#pragma once

#include "station/RunRecord.h"

#include <QByteArray>

#include <optional>

// The record as one JSON document (the keys are documented in docs/record.md), and read back from one
// (the spool keeps records in this form until the database takes them).
QByteArray RecordToJson(const RunRecord &record);
std::optional<RunRecord> RecordFromJson(const QByteArray &json, QString *error);
