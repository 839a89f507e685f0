#pragma once

#include "station/RunRecord.h"

#include <QDialog>
#include <QList>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;
class ReferenceRegister;
class ResultStore;
class Station;

// File / Reference Standards...: the lab's register of reference standards, edited in a table (one line a
// standard; dates YYYY-MM-DD; each specified accuracy a number in its column's unit, empty where the lab
// entered none), with CSV import and export, and the choice of the standard this station uses where the
// register holds two of one model. OK writes the register whole; a bad line is named and nothing is
// written.
class ReferenceStandardsDialog : public QDialog
{
    Q_OBJECT

public:
    ReferenceStandardsDialog(Station &station, QWidget *parent = nullptr);
    ~ReferenceStandardsDialog() override;

    static void edit(Station &station, QWidget *parent);

    // The controls, by the names the tests find them with.
    QTableWidget *StandardList = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *RemoveButton = nullptr;
    QPushButton *UseOnStation = nullptr;
    QPushButton *ImportCsv = nullptr;
    QPushButton *ExportCsv = nullptr;
    QLabel *Problem = nullptr;

    // The table's lines as standards; nothing, and the bad line named in Problem, when one is not valid.
    std::optional<QList<RecordStandard>> entries();
    // Replaces the table's lines (after an import, all or none).
    void show(const QList<RecordStandard> &standards);
    bool importCsv(const QString &path);
    bool exportCsv(const QString &path);
    void accept() override;

protected:
    // Enter in the table edits the cell it is on; it never presses OK.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void load();
    void addLine();
    void removeLine();
    void useOnStation();
    void markChoices();
    void widenForColumns();
    // Every accuracy cell reads as a number or is empty; else the first that does not is named and chosen.
    bool accuraciesRead();

    Station &m_station;
    std::unique_ptr<ResultStore> m_store;
    std::unique_ptr<ReferenceRegister> m_register;
    // The register as it was read; none when it could not be, and then OK writes nothing over it.
    std::optional<QList<RecordStandard>> m_read;
};
