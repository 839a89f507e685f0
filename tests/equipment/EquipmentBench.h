#pragma once

#include "LoggingDevice.h"
#include "core/Settings.h"
#include "support/SimStation.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A station with a private calibration folder (set as the program's setting while the bench lives;
// one bench at a time) and a log of what the instruments received.
class EquipmentBench
{
public:
    EquipmentBench()
    {
        EXPECT_TRUE(m_folder.isValid());
        SaveSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("CalibrationFolder"),
                    m_folder.path());
    }
    ~EquipmentBench()
    {
        DeleteSetting(QStringLiteral("Osvanti PV"), QStringLiteral("Settings"), QStringLiteral("CalibrationFolder"));
    }
    EquipmentBench(const EquipmentBench &) = delete;
    EquipmentBench &operator=(const EquipmentBench &) = delete;

    Station &st() { return sim.station(); }
    Roster &roster() { return sim.station().roster; }
    const QList<ScriptedOperator::Question> &questions() { return sim.op().questions(); }

    // Attaches a logging instrument and returns a handle to it.
    int attach(int pad, const QString &name, QMap<QByteArray, QByteArray> answers = {})
    {
        sim.bus().attach(pad, std::make_shared<LoggingDevice>(name, log, std::move(answers)));
        return sim.openDevice(pad);
    }

    QStringList messages() const
    {
        QStringList out;
        for (const auto &entry : log)
            out << entry.text;
        return out;
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(QDir(m_folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString folder() const { return m_folder.path(); }

    SimStation sim;
    QList<LoggingDevice::Entry> log;

private:
    QTemporaryDir m_folder;
};
