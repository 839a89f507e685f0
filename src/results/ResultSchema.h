#pragma once

#include <QStringList>

// The tables of the results database, as a list of steps: step n brings a database of schema n - 1 to
// schema n. A later schema appends a step; a database is never rebuilt.
struct ResultSchema
{
    enum class Dialect
    {
        Sqlite,
        Postgres,
    };

    static int currentVersion();
    // The statements of the step to the given version, in the dialect's own words.
    static QStringList step(int version, Dialect dialect);
};
