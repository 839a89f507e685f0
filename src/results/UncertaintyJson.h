#pragma once

#include "station/RunRecord.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The uncertainty parts of a record in JSON: a standard's accuracy, a row's reference and its budget.
// The record's document holds them as objects and arrays, the database as their compact text.

// A number, or null: JSON has no infinity or NaN, so such a number is no number.
QJsonValue JsonNumber(const std::optional<double> &number);
std::optional<double> JsonNumberOf(const QJsonValue &value);

QJsonObject AccuracyObject(const StandardAccuracy &accuracy);
StandardAccuracy AccuracyOf(const QJsonObject &o);

QJsonObject ReferenceObject(const RowReference &reference);
RowReference ReferenceOf(const QJsonObject &o);

QJsonArray BudgetArray(const QList<UncertaintyComponent> &budget);
QList<UncertaintyComponent> BudgetOf(const QJsonArray &a);

// Compact JSON text of an object or array, and back (an unreadable text reads as empty).
QString CompactText(const QJsonObject &o);
QString CompactText(const QJsonArray &a);
QJsonObject ObjectOfText(const QString &text);
QJsonArray ArrayOfText(const QString &text);
