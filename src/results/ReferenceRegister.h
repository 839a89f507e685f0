#pragma once

#include "station/RunRecord.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class ResultStore;

// The lab's register of reference standards in the results database: one entry per make and model and
// serial, with its calibration (date, due date, certificate, calibrating laboratory) and its specified
// accuracy per function (NULL where the lab entered none), and per station the standard of each model it
// last used. Every statement takes its values bound.
class ReferenceRegister
{
public:
    explicit ReferenceRegister(ResultStore &store);

    // The register, by make and model then serial; nothing when it could not be read (see error()).
    std::optional<QList<RecordStandard>> standards();
    // The whole register becomes the list given, in one transaction (the dialog's OK).
    bool replace(const QList<RecordStandard> &standards);
    // Each entry is added, or replaces the one of its make, model and serial; all or none (an import).
    bool merge(const QList<RecordStandard> &standards);
    // What an edit made of the register as it was read (the dialog's OK): the entries of before that
    // after no longer holds are removed, those of after are added or replace theirs; entries another
    // bench added meanwhile stay. All or none.
    bool update(const QList<RecordStandard> &before, const QList<RecordStandard> &after);
    // Per make and model, the serial of the standard the station last used.
    std::optional<QHash<QString, QString>> choices(const QString &station);
    bool choose(const QString &station, const QString &makeModel, const QString &serial);
    // Several choices (make and model to serial) in one transaction.
    bool choose(const QString &station, const QHash<QString, QString> &serials);
    QString error() const { return m_error; }

private:
    bool write(const QList<RecordStandard> &standards, bool clearFirst, const QList<RecordStandard> &removed = {});
    // Opens the store and begins a transaction that writes; false with the error kept.
    bool beginWriting();
    bool fail(const QString &what);

    ResultStore &m_store;
    QString m_error;
};
