#pragma once

#include "station/RunRecord.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// The record as one JSON document (the keys are documented in docs/record.md), and read back from one
// (the spool keeps records in this form until the database takes them).
QByteArray RecordToJson(const RunRecord &record);
std::optional<RunRecord> RecordFromJson(const QByteArray &json, QString *error);

// The parts the run's journal writes one at a time (the document as an object, a test without its rows,
// one row) and reads back with the current schema.
QJsonObject RecordObject(const RunRecord &record);
std::optional<RunRecord> RecordFromObject(const QJsonObject &root, QString *error);
QJsonObject TestObject(const RecordTest &test);
RecordTest TestFromObject(const QJsonObject &object);
QJsonObject MeasurementObject(const RecordMeasurement &measurement);
RecordMeasurement MeasurementFromObject(const QJsonObject &object);
