#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class Station;

// "Open Log File": the ".log" files of the model's log folder to choose from.
class OpenLogFileForm : public QDialog
{
    Q_OBJECT

public:
    OpenLogFileForm(Station &station, const QString &folder, QWidget *parent = nullptr);

    // Shows the dialog modally, centred over the parent: the chosen log's name without ".log", or ""
    // when cancelled (TestAborted is then set).
    static QString run(Station &station, const QString &folder, QWidget *parent = nullptr);

    QString chosenName() const { return m_chosenName; }

    QListWidget *LogFileList = nullptr;
    QPushButton *OpenFileButton = nullptr;
    QPushButton *CancelButton = nullptr;

public slots:
    // Esc cancels, as "&Cancel" does.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList(const QString &folder);
    void openSelected();
    void openItem(QListWidgetItem *item);

    Station &m_station;
    QString m_chosenName;
};
