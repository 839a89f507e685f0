#pragma once

#include "station/RunRecord.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Station;

// The bench's instruments held against the lab's register of reference standards.

// Each instrument's standard: by make and model, and by serial where the instrument's reply carries one;
// of two or more standards of one model, the one chosen (last used) on this station, else the first.
// An instrument the register does not hold stands unregistered, with the serial its reply gave.
QList<RecordStandard> MatchStandards(const QList<RecordInstrument> &instruments, const QList<RecordStandard> &registered,
                                     const QHash<QString, QString> &chosen);
// What a certificate and the start-up say against one standard: "" when it is in order on the day.
QString StandardProblem(const RecordStandard &standard, const QDate &day);
// At start-up: the record's standards from the register; where the register holds any, the overdue and
// unregistered ones are said in one box, and the run goes on. The standards matched become this station's
// choice of their model.
void CheckReferenceStandards(Station &station);
// A standard's accuracies where entered, as a line says them ("DC 0.005 % + 5 µV, frequency 1 ppm,
// amplitude 1.5 %, flatness 1 %"); "" when none was entered.
QString AccuracyText(const StandardAccuracy &accuracy);
// The register as lines of text, each standard with its accuracies and what is wrong with it on the day.
QStringList ReferenceLines(const QList<RecordStandard> &standards, const QDate &day);
// Menu "References" (console: --run References): an import (--references-import) and an export
// (--references-export) if asked for, then the register listed.
void ListReferences(Station &station);
