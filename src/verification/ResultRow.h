#pragma once

#include "core/GradedRow.h"

#include <QString>

#include <utility>

// A result row as its procedure shows it: its columns, the verdict column of its grading, and a remark
// after the verdict where there is one: why a row has no verdict, as the technician reads it
// (" ????  R&S SME03 cannot deliver 5 V pp").
struct ResultRow
{
    ResultRow(QString rowColumns, GradedRow rowGrading, QString rowRemark = {})
        : columns(std::move(rowColumns)), graded(std::move(rowGrading)), remark(std::move(rowRemark))
    {
    }

    QString columns;
    GradedRow graded;
    QString remark;

    QString text() const;
};
