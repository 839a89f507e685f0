#pragma once

#include "sim/SimDevice.h"
#include "sim/TdsErrorLog.h"
#include "sim/TdsParams.h"
#include "sim/TdsReadingUpdates.h"
#include "sim/TdsWaveform.h"
#include "sim/TekCommandParser.h"

#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <QPair>

#include <array>
#include <random>

class SignalPath;

// The simulated Tektronix TDS 400-series oscilloscope: its command language, settings, status
// reporting and a measurement engine that reads the signals reaching its inputs through the
// channels' error model.
class TdsScope : public SimDevice
{
public:
    explicit TdsScope(TdsParams params = {});

    QString name() const override;
    uint8_t serialPoll() override;
    bool requestingService() const override;
    void deviceClear() override;
    void readWithNothingToSay() override;

    const TdsParams &params() const { return m_params; }
    // The embedded error log as it stands (entries cleared over the bus are gone).
    const TdsErrorLog &embeddedErrorLog() const { return m_errorLog; }
    // With no path every input reads as unconnected.
    void setSignalPath(const SignalPath *path);
    // Looks at what reaches the inputs now: a change there holds the readings back as a change of
    // setting does. The bench calls it whenever something on it may have changed.
    void noticeInputs();
    // The PROBE COMP output on the front panel, for the bench to route.
    Signal probeCompensatorOutput() const;
    int channelCount() const;

    // What a person at the front panel sees: the trigger indicator, and the general purpose knob
    // turned until the active vertical-bar cursor sits on the rising mid-level crossing of the
    // selected waveform nearest the centre of the screen.
    bool triggered() const;
    void alignActiveCursorWithRisingEdge();
    // The peak-to-peak reading shown on the screen by the first measurement that shows one; a negative
    // value when none does or it has nothing to measure.
    double shownPeakToPeak();

    // Measurement readings taken over the bus before they caught up with a change, and paired-cursor
    // voltages asked for with the cursor off the screen: a program that waits as the instrument needs
    // and keeps its cursors on the screen takes none.
    int earlyReadings() const { return m_earlyReadings; }
    int offScreenReadings() const { return m_offScreenReadings; }

protected:
    void receive(const QByteArray &bytes) override;

private:
    using Command = TekCommandParser::Command;
    using Handler = bool (TdsScope::*)(const Command &, QByteArrayList &);

    enum class Source { CH1, CH2, CH3, CH4, AUX, LINE };
    enum class Coupling { AC, DC, GND };
    enum class TriggerCoupling { AC, DC, HFRej, LFRej, NoiseRej };
    enum class AcqMode { Sample, PeakDetect, HiRes, Average, Envelope };
    enum class CursorFunction { Off, HBars, VBars, Paired };
    // Waveforms as SELect knows them: CH1..CH4, MATH1..MATH3, REF1..REF4.
    static constexpr int kWaveforms = 11;
    static constexpr int kMath1 = 4;
    static constexpr int kRef1 = 7;

    struct Channel
    {
        double scale = 0.1;
        double offset = 0.0;
        double position = 0.0;
        Coupling coupling = Coupling::DC;
        bool fifty = false;
        bool bandwidthLimit = false;
    };
    struct MeasurementSetup
    {
        bool state = false;
        TdsWaveform::Measurement type = TdsWaveform::Period;
        int source1 = 0;          // waveform index (see kWaveforms)
        int source2 = 1;
        bool edge1Falling = false;
        bool edge2Falling = false;
        bool backwards = false;
        bool operator==(const MeasurementSetup &) const = default;
    };
    struct Trigger
    {
        Source source = Source::CH1;
        bool falling = false;
        double level = 0.0;
        TriggerCoupling coupling = TriggerCoupling::DC;
    };
    struct Settings
    {
        std::array<Channel, 4> channels{};
        std::array<bool, kWaveforms> displayed{};
        int selected = 0;
        AcqMode acqMode = AcqMode::Sample;
        int numAverages = 16;
        int numEnvelopes = 10;
        bool running = true;
        bool stopAfterSequence = false;
        double mainScale = 500e-6;
        double delayScale = 50e-6;
        double delayTime = 16e-9;
        bool delayTriggerAfter = false;  // delayed sweep triggerable after the delay time
        bool delayedMode = false;        // HORizontal:MODe DELAYEd
        double triggerPosition = 50.0;   // percent of the record before the trigger
        double horizontalPosition = 50.0;
        int recordLength = 500;
        Trigger mainTrigger;
        Trigger delayTrigger;
        bool normalTrigger = false;      // TRIGger:MAIn:MODe NORMal (else AUTO)
        std::array<MeasurementSetup, 4> measurements{};
        MeasurementSetup immediate;
        bool histogramMethod = true;
        CursorFunction cursorFunction = CursorFunction::Off;
        std::array<double, 2> vbars{{-1e-3, 1e-3}};
        std::array<double, 2> paired{{-1e-3, 1e-3}};
        std::array<double, 2> hbars{{-0.3, 0.3}};
        int vbarSelect = 0;
        int pairedSelect = 0;
        int hbarSelect = 0;
        QByteArray graticule = "FULl";
        QByteArray triggerBar = "SHORt";
    };

    using InputSignals = std::array<Signal, kScopeInputCount>;
    // The state the readings were last computed from, kept while they lag a change.
    struct ShownState
    {
        Settings settings;
        InputSignals inputs{};
    };

    void buildHandlers();
    void receiveMessage(const QByteArray &message);
    Handler handlerFor(const Command &command) const;
    void execute(const Command &command, QByteArrayList &replies, bool *ok);
    void commandError(const Command &command, int code, const QString &reason);
    void setEvent(uint8_t bit, int code, const QString &message);
    uint8_t statusByte() const;
    void updateServiceRequest();
    void queueReplies(const QByteArrayList &replies);
    void resetSettings();
    void restartAcquisition();
    void advanceAcquisition();
    void freeze();
    double acquisitionSeconds() const;
    double acquisitionsDone() const;
    double effectiveNoise(int channel) const;

    // Measurement engine.
    Signal inputSignal(ScopeInput input) const;
    // The channel's bandwidth at its scale; rated ignores the profile's faults.
    double bandwidthOf(int channel, bool rated = false) const;
    double responseAt(double frequency, double bandwidth) const;
    TdsWaveform liveWaveform(int channel) const;
    TdsWaveform waveformOf(int index) const;           // live, frozen or reference
    TdsWaveform rawWaveform(int channel) const;        // the record before the trigger is known
    bool triggerFires(const Trigger &trigger, bool *firesAt, double *time) const;
    double triggerSensitivity(double frequency) const;
    bool mainTriggered() const;
    bool delayTriggered() const;
    double measurementValue(const MeasurementSetup &setup);
    InputSignals currentInputs() const;
    int acquisitionsPerRecord() const;
    void recordChanged(double at, const Settings &before, const InputSignals &inputsBefore);
    void setupChanged(int slot, const MeasurementSetup &before);
    // Whether a reading (a displayed measurement's slot, or -1 for the immediate one) lags a change.
    bool readingLags(int slot) const;
    double displayedValue(int slot);
    double immediateValue();
    double valueOn(const MeasurementSetup &setup, bool shownState);
    double noisy(double value, double sigma);
    void setLevelToSignal(Trigger &trigger);

    // Replies.
    QByteArray form(const QByteArray &keyword) const;  // long or short form (VERBose)
    QByteArray formPath(const QByteArray &path) const;
    QByteArray withHeader(const QByteArray &path, const QByteArray &value) const;
    QByteArray compound(const QByteArray &path, const QList<QPair<QByteArray, QByteArray>> &items) const;
    static QByteArray nr3(double value);
    static QByteArray nr1(int value);
    QByteArray waveformName(int index) const;
    QByteArray measurementReply(const QByteArray &path, const MeasurementSetup &setup) const;

    // Arguments.
    static bool number(const QByteArray &argument, double *value);
    static bool onOff(const QByteArray &argument, bool *value);
    static int choice(const QByteArray &argument, const QList<QByteArray> &keywords);
    bool waveformArgument(const QByteArray &argument, int *index) const;
    bool channelIndex(const Command &command, int level, int *channel) const;

    // Command families.
    bool cmdIdentify(const Command &c, QByteArrayList &r);
    bool cmdCommon(const Command &c, QByteArrayList &r);
    bool cmdHeader(const Command &c, QByteArrayList &r);
    bool cmdVerbose(const Command &c, QByteArrayList &r);
    bool cmdFactory(const Command &c, QByteArrayList &r);
    bool cmdClearMenu(const Command &c, QByteArrayList &r);
    bool cmdDese(const Command &c, QByteArrayList &r);
    bool cmdEvent(const Command &c, QByteArrayList &r);
    bool cmdBusy(const Command &c, QByteArrayList &r);
    bool cmdErrorLog(const Command &c, QByteArrayList &r);
    bool cmdSelect(const Command &c, QByteArrayList &r);
    bool cmdAcquire(const Command &c, QByteArrayList &r);
    bool cmdChannel(const Command &c, QByteArrayList &r);
    bool cmdCursor(const Command &c, QByteArrayList &r);
    bool cmdDisplay(const Command &c, QByteArrayList &r);
    bool cmdHorizontal(const Command &c, QByteArrayList &r);
    bool cmdMeasurement(const Command &c, QByteArrayList &r);
    bool measurementItem(const Command &c, QByteArrayList &r, bool immediate, const QByteArray &path,
                         MeasurementSetup &measurement, const QByteArray &item);
    bool cmdSave(const Command &c, QByteArrayList &r);
    bool cmdTrigger(const Command &c, QByteArrayList &r);
    bool cmdSetup(const Command &c, QByteArrayList &r);

    TdsParams m_params;
    const SignalPath *m_path = nullptr;
    TekCommandParser m_parser;
    QHash<QByteArray, Handler> m_handlers;
    Settings m_settings;

    // Readings: what reached the inputs when last looked at, and the state the readings lag behind.
    InputSignals m_inputs{};
    double m_inputsSeenAt = 0.0;
    TdsReadingUpdates m_updates;
    ShownState m_shown;
    std::array<MeasurementSetup, TdsReadingUpdates::kDisplayed> m_shownSetups{};
    bool m_useShown = false;
    int m_earlyReadings = 0;
    int m_offScreenReadings = 0;
    bool m_acquisitionRestarted = false;

    // Acquisition.
    double m_acqStart = 0.0;
    double m_sequenceDoneAt = 0.0;   // when a single sequence completes (running and stopAfterSequence)
    double m_busyUntil = 0.0;
    bool m_frozenValid = false;
    std::array<TdsWaveform, 4> m_frozen{};
    std::array<TdsWaveform, 4> m_references{};
    std::array<bool, 4> m_referenceSaved{};

    // Status and events.
    bool m_header = true;
    bool m_verbose = true;
    uint8_t m_sesr = 0x80;     // power on
    uint8_t m_ese = 0;
    uint8_t m_dese = 0xFF;
    uint8_t m_sre = 0;
    bool m_rqs = false;
    bool m_summary = false;
    QList<QPair<int, QString>> m_events;
    double m_replyReadyAt = 0.0;
    QByteArray m_lastMessage;   // for the record when a read follows a message without a query
    bool m_lastHadQuery = false;

    // The embedded error log and its service password.
    TdsErrorLog m_errorLog;

    std::mt19937 m_random;
};
