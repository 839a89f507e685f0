#pragma once

#include "sim/TdsParams.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A bench described in a small INI text: which instruments are present at which address, every
// error parameter, and injected faults. Sections name the instruments ([Scope], [Attenuator],
// [CalibrationGenerator], [Calibrator], [Generator], [Router1], [Router2]); an instrument is present
// when its section is. [Path] holds the cabling, [Profile] a Base profile to start from.
//
// Keys (all optional but Address):
//   [Scope] Address, Model (410 ... 460A), Firmware, OlderFirmware, Response (Gaussian, SinglePole),
//     CHn.GainError, CHn.OffsetError, CHn.Bandwidth, CHn.BandwidthLowScale, CHn.LowScaleLimit,
//     CHn.Skew, CHn.Noise, TriggerSensitivityDiv, TriggerSensitivityHighDiv, TriggerHysteresisDiv,
//     TriggerLevelError, AuxSensitivity, AuxLevelError, TimeBaseErrorPpm, LongRecordOption (1: record
//     lengths of 60,000 and 120,000 points too), ProbeCompAmplitude,
//     ProbeCompFrequency, SelfCalSeconds, SelfCalResult, NoiseSeed, ServicePassword, ErrorLog.1,
//     ErrorLog.2, ... (the embedded error log's entries, oldest first, up to the first one missing),
//     ErrorLogEnd (0: the log ends on an entry "0" instead of an empty one)
//   [Attenuator] AccuracyError
//   [CalibrationGenerator] MarkerErrorPpm, AmplitudeError, EdgeRiseTime, ClearRecovery
//   [Calibrator] GainError, OffsetError, SettlingTime
//   [Generator] Model (SME02, SME03, SME06, 6060B, 6061A, 6062A, SG5030), LevelError,
//     FlatnessPerGHz, FrequencyErrorPpm, StuckFrequency (Hz the output stays at whatever is set)
//   [Router1], [Router2] Model (SI5020, SI5010), SettlingTime
//   [Path] SystemCables, LossPerGHz, CableDelayCH1 ... CableDelayCH4, CableDelayAUX
//   [Profile] Base; Present=0 in a section removes that instrument of the base.
// Faults, in any instrument's section: SilentAfter=N (stops answering after N messages),
// ReplyDelay=seconds, Garbage=1 (replies are unreadable); in a router's section StuckOpen=C1,A2
// (relays that never close).
class BenchProfile
{
public:
    // "auto", "manual", "tds410", "tds420", "tds460", "tds410a", "tds420a", "tds430a", "tds460a".
    static QStringList builtInNames();
    static std::optional<BenchProfile> builtIn(const QString &name);
    // A built-in name or the path of a profile file; error says why nothing came back.
    static std::optional<BenchProfile> load(const QString &nameOrPath, QString *error = nullptr);
    static std::optional<BenchProfile> fromText(const QString &text, QString *error = nullptr);

    QString name() const { return m_name; }
    bool has(const QString &section) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    double number(const QString &section, const QString &key, double defaultValue) const;
    // A whole number (a fraction is cut off); one that is not finite or lies outside lowest..highest
    // keeps the default.
    qint64 wholeNumber(const QString &section, const QString &key, qint64 defaultValue, qint64 lowest,
                       qint64 highest) const;
    bool flag(const QString &section, const QString &key, bool defaultValue = false) const;

    void set(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section);
    QStringList sections() const { return m_values.keys(); }

    // The oscilloscope's parameters from [Scope] over the model's nominal ones.
    TdsParams scopeParams() const;

private:
    static std::optional<BenchProfile> fromText(const QString &text, int depth, QString *error);

    QString m_name;
    // Section and key names are kept as written; look-ups ignore case.
    QMap<QString, QMap<QString, QString>> m_values;
};
