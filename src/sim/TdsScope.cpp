#include "sim/TdsScope.h"

#include "sim/SignalPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// What the model differs in: channels, rated bandwidth (MHz) with its reduction at 2 mV/div and at
// 1 mV/div, and the highest frequency the edge trigger is rated for (MHz).
struct ModelInfo
{
    const char *model;
    int channels;
    double bandwidth;
    double reduction2mV;
    double reduction1mV;
    double triggerFull;
};

constexpr ModelInfo kModels[] = {
    {"410", 2, 150, 40, 60, 350},   {"420", 4, 150, 40, 60, 350},   {"460", 4, 350, 100, 250, 500},
    {"410A", 2, 200, 50, 100, 350}, {"420A", 4, 200, 50, 100, 350}, {"430A", 4, 400, 150, 300, 500},
    {"460A", 4, 400, 150, 300, 500},
};

// A healthy instrument's -3 dB point lies this far above its rating.
constexpr double kBandwidthMargin = 1.25;
constexpr double kBandwidthLimit = 20e6;       // BANdwidth TWEnty
constexpr double kHfRejectCorner = 30e3;
constexpr double kLfRejectCorner = 80e3;
constexpr double kAuxThreshold = 1.5;          // the AUX trigger input switches at TTL level
constexpr double kAcquisitionOverhead = 0.02;  // seconds of processing per acquisition
constexpr double kFactorySeconds = 5.0;
constexpr double kResetSeconds = 0.5;
constexpr double kNever = 1e9;

const QList<QByteArray> kMeasurementTypes = {
    "AMPlitude", "AREa", "BURst", "CARea", "CMEan", "CRMs", "DELay", "FALL", "FREQuency", "HIGH",
    "LOW", "MAXimum", "MEAN", "MINImum", "NDUty", "NOVershoot", "NWIdth", "PDUty", "POVershoot",
    "PWIdth", "PERIod", "PK2pk", "RISe", "RMS",
};
const QList<QByteArray> kAcqModes = {"SAMple", "PEAKdetect", "HIRes", "AVErage", "ENVelope"};
const QList<QByteArray> kCouplings = {"AC", "DC", "GND"};
const QList<QByteArray> kTriggerCouplings = {"AC", "DC", "HFRej", "LFRej", "NOISErej"};
const QList<QByteArray> kCursorFunctions = {"OFF", "HBArs", "VBArs", "PAIred"};
const QList<QByteArray> kGraticules = {"CROSSHair", "FRAme", "FULl", "GRId"};
const QList<QByteArray> kTriggerBars = {"OFF", "SHORt", "LONG"};
const QList<QByteArray> kSlopes = {"RISe", "FALL"};
const QList<QByteArray> kDirections = {"FORWards", "BACKWards"};
const QList<QByteArray> kCursorSelect = {"CURSOR1", "CURSOR2"};

const ModelInfo &modelInfo(const QString &model)
{
    for (const ModelInfo &info : kModels) {
        if (model == QLatin1String(info.model))
            return info;
    }
    return kModels[4];
}

QByteArray unitOf(TdsWaveform::Measurement type)
{
    switch (type) {
    case TdsWaveform::Area:
    case TdsWaveform::CycleArea: return "\"Vs\"";
    case TdsWaveform::Burst:
    case TdsWaveform::Delay:
    case TdsWaveform::Fall:
    case TdsWaveform::NegativeWidth:
    case TdsWaveform::PositiveWidth:
    case TdsWaveform::Period:
    case TdsWaveform::Rise: return "\"s\"";
    case TdsWaveform::Frequency: return "\"Hz\"";
    case TdsWaveform::NegativeDuty:
    case TdsWaveform::PositiveDuty:
    case TdsWaveform::NegativeOvershoot:
    case TdsWaveform::PositiveOvershoot: return "\"%\"";
    default: break;
    }
    return "\"V\"";
}

bool isVoltage(TdsWaveform::Measurement type)
{
    return unitOf(type) == "\"V\"";
}

} // namespace

TdsScope::TdsScope(TdsParams params)
    : m_params(std::move(params))
    , m_parser({
          "ID", "HEADer", "VERBose", "FACtory", "CLEARMenu", "DESE", "EVENT", "EVMsg", "ALLEv", "BUSY",
          "PASSWORD", "ERRLOG", "ERRLOG:NEXT",
          "SELect", "SELect:CH<n>", "SELect:MATH<n>", "SELect:REF<n>", "SELect:CONTROl",
          "ACQuire", "ACQuire:MODe", "ACQuire:NUMAVg", "ACQuire:NUMEnv", "ACQuire:NUMACq", "ACQuire:STATE",
          "ACQuire:STOPAfter",
          "CH<n>", "CH<n>:BANdwidth", "CH<n>:COUPling", "CH<n>:IMPedance", "CH<n>:OFFSet", "CH<n>:POSition",
          "CH<n>:SCAle", "CH<n>:VOLts",
          "CURSor:FUNCtion", "CURSor:VBArs:POSITION<n>", "CURSor:VBArs:SELect", "CURSor:VBArs:DELTa",
          "CURSor:PAIred:POSITION<n>", "CURSor:PAIred:HPOS<n>", "CURSor:PAIred:SELect", "CURSor:PAIred:DELTa",
          "CURSor:PAIred:HDELta", "CURSor:HBArs:POSITION<n>", "CURSor:HBArs:SELect", "CURSor:HBArs:DELTa",
          "DISplay:GRAticule", "DISplay:TRIGBar",
          "HORizontal:MAIn:SCAle", "HORizontal:MAIn:SECdiv", "HORizontal:SCAle", "HORizontal:SECdiv",
          "HORizontal:DELay:SCAle", "HORizontal:DELay:SECdiv", "HORizontal:DELay:TIMe", "HORizontal:DELay:MODe",
          "HORizontal:MODe", "HORizontal:POSition", "HORizontal:RECOrdlength", "HORizontal:TRIGger:POSition",
          "MEASUrement:METHod",
          "MEASUrement:IMMed", "MEASUrement:IMMed:TYPe", "MEASUrement:IMMed:SOUrce[n]", "MEASUrement:IMMed:VALue",
          "MEASUrement:IMMed:UNIts", "MEASUrement:IMMed:DELay:DIRection", "MEASUrement:IMMed:DELay:EDGE<n>",
          "MEASUrement:MEAS<n>", "MEASUrement:MEAS<n>:TYPe", "MEASUrement:MEAS<n>:SOUrce[n]",
          "MEASUrement:MEAS<n>:VALue", "MEASUrement:MEAS<n>:UNIts", "MEASUrement:MEAS<n>:STATE",
          "MEASUrement:MEAS<n>:DELay:DIRection", "MEASUrement:MEAS<n>:DELay:EDGE<n>",
          "SAVe:WAVEform",
          "TRIGger", "TRIGger:MAIn", "TRIGger:MAIn:LEVel", "TRIGger:MAIn:MODe", "TRIGger:MAIn:TYPe",
          "TRIGger:MAIn:EDGE:SOUrce", "TRIGger:MAIn:EDGE:SLOpe", "TRIGger:MAIn:EDGE:COUPling",
          "TRIGger:DELay", "TRIGger:DELay:LEVel", "TRIGger:DELay:EDGE:SOUrce", "TRIGger:DELay:EDGE:SLOpe",
          "TRIGger:DELay:EDGE:COUPling", "TRIGger:STATE",
      })
    , m_errorLog(m_params.errorLog, m_params.servicePassword)
    , m_random(m_params.noiseSeed)
{
    buildHandlers();
    resetSettings();
}

void TdsScope::buildHandlers()
{
    const QList<QPair<QByteArray, Handler>> table = {
        {"ID", &TdsScope::cmdIdentify},     {"HEAD", &TdsScope::cmdHeader},
        {"VERB", &TdsScope::cmdVerbose},    {"FAC", &TdsScope::cmdFactory},
        {"CLEARM", &TdsScope::cmdClearMenu}, {"DESE", &TdsScope::cmdDese},
        {"EVENT", &TdsScope::cmdEvent},     {"EVM", &TdsScope::cmdEvent},
        {"ALLE", &TdsScope::cmdEvent},      {"BUSY", &TdsScope::cmdBusy},
        {"PASSWORD", &TdsScope::cmdErrorLog}, {"ERRLOG", &TdsScope::cmdErrorLog},
        {"ERRLOG:NEXT", &TdsScope::cmdErrorLog}, {"SAV:WAVE", &TdsScope::cmdSave},
        {"MEASU:METH", &TdsScope::cmdMeasurement},
    };
    for (const auto &entry : table)
        m_handlers.insert(entry.first, entry.second);
    const QList<QPair<QByteArray, Handler>> prefixes = {
        {"SEL", &TdsScope::cmdSelect},   {"ACQ", &TdsScope::cmdAcquire},   {"CH", &TdsScope::cmdChannel},
        {"CURS", &TdsScope::cmdCursor},  {"DIS", &TdsScope::cmdDisplay},   {"HOR", &TdsScope::cmdHorizontal},
        {"MEASU", &TdsScope::cmdMeasurement}, {"TRIG", &TdsScope::cmdTrigger},
    };
    for (const auto &entry : prefixes)
        m_handlers.insert(entry.first, entry.second);
}

QString TdsScope::name() const
{
    return QStringLiteral("TDS ") + m_params.model;
}

int TdsScope::channelCount() const
{
    return modelInfo(m_params.model).channels;
}

Signal TdsScope::probeCompensatorOutput() const
{
    Signal signal;
    signal.waveform = Waveform::Square;
    signal.amplitude = m_params.probeCompAmplitude;
    signal.offset = m_params.probeCompAmplitude / 2;
    signal.frequency = m_params.probeCompFrequency;
    signal.riseTime = 1e-6;
    return signal;
}

// ---------------------------------------------------------------------------------------------
// Messages and status

void TdsScope::receive(const QByteArray &message)
{
    advanceAcquisition();
    if (hasOutput()) {
        // A new message before the last reply was read: the reply is lost, as IEEE 488.2 says.
        clearOutput();
        setEvent(0x04, 410, QStringLiteral("Query INTERRUPTED"));
    }
    m_replyReadyAt = now();
    QByteArrayList replies;
    for (const Command &command : m_parser.parse(message)) {
        bool ok = true;
        if (!command.known)
            commandError(command, 113, QStringLiteral("Undefined header"));
        else
            execute(command, replies, &ok);
        if (!command.known || !ok)
            break;
    }
    queueReplies(replies);
    updateServiceRequest();
}

void TdsScope::execute(const Command &command, QByteArrayList &replies, bool *ok)
{
    Handler handler = nullptr;
    if (command.common) {
        handler = &TdsScope::cmdCommon;
    } else {
        handler = m_handlers.value(command.key);
        if (!handler)
            handler = m_handlers.value(command.key.left(command.key.indexOf(':')));
    }
    *ok = handler && (this->*handler)(command, replies);
    if (!*ok)
        commandError(command, command.common ? 113 : 102,
                     command.common ? QStringLiteral("Undefined header")
                                    : QStringLiteral("Syntax error: argument not accepted"));
}

void TdsScope::commandError(const Command &command, int code, const QString &reason)
{
    setEvent(0x20, code, reason);
    recordCommandError(command.text, reason);
}

void TdsScope::setEvent(uint8_t bit, int code, const QString &message)
{
    if (!(m_dese & bit))
        return;
    m_sesr |= bit;
    m_events.append({code, message});
    constexpr int kEventQueueSize = 20;
    while (m_events.size() > kEventQueueSize)
        m_events.removeFirst();
}

uint8_t TdsScope::statusByte() const
{
    uint8_t sb = 0;
    if (hasOutput())
        sb |= 0x10;
    if (m_sesr & m_ese)
        sb |= 0x20;
    return sb;
}

void TdsScope::updateServiceRequest()
{
    const bool summary = (statusByte() & m_sre & 0xBF) != 0;
    if (summary && !m_summary)
        m_rqs = true;
    m_summary = summary;
}

uint8_t TdsScope::serialPoll()
{
    uint8_t sb = statusByte();
    if (m_rqs) {
        sb |= 0x40;
        if (m_params.olderFirmware)
            sb |= 0x01;
    }
    m_rqs = false;
    return sb;
}

bool TdsScope::requestingService() const
{
    return m_rqs;
}

void TdsScope::deviceClear()
{
    SimDevice::deviceClear();
    updateServiceRequest();
}

void TdsScope::queueReplies(const QByteArrayList &replies)
{
    if (replies.isEmpty())
        return;
    const QByteArray text = replies.join(';') + '\n';
    // The bus lets a reply be read once the device's ready time has come; a slow operation such as
    // the self calibration holds its reply back by the time it takes.
    const double wait = m_replyReadyAt - now();
    const double saved = faults().replyDelay;
    if (wait > 0)
        faults().replyDelay = saved + wait;
    reply(text);
    faults().replyDelay = saved;
}

// ---------------------------------------------------------------------------------------------
// Settings and acquisition

void TdsScope::resetSettings()
{
    m_settings = Settings{};
    m_settings.displayed[0] = true;
    m_settings.selected = 0;
    m_frozenValid = false;
    restartAcquisition();
}

double TdsScope::acquisitionSeconds() const
{
    const Settings &s = m_settings;
    double seconds = 10 * s.mainScale + kAcquisitionOverhead;
    if (s.delayedMode)
        seconds += s.delayTime + 10 * s.delayScale;
    if (s.mainTrigger.source <= Source::CH4) {
        const Signal signal = inputSignal(static_cast<ScopeInput>(s.mainTrigger.source));
        if (signal.frequency > 0)
            seconds += 1.0 / signal.frequency;
    }
    return seconds;
}

double TdsScope::acquisitionsDone() const
{
    return (now() - m_acqStart) / acquisitionSeconds();
}

void TdsScope::restartAcquisition()
{
    m_acqStart = now();
    if (!m_settings.running || !m_settings.stopAfterSequence) {
        m_sequenceDoneAt = 0.0;
        return;
    }
    int count = 1;
    if (m_settings.acqMode == AcqMode::Average)
        count = m_settings.numAverages;
    else if (m_settings.acqMode == AcqMode::Envelope)
        count = m_settings.numEnvelopes;
    const bool waits = m_settings.normalTrigger && !mainTriggered();
    m_sequenceDoneAt = waits ? now() + kNever : now() + count * acquisitionSeconds();
}

void TdsScope::advanceAcquisition()
{
    if (m_settings.running && m_settings.stopAfterSequence && m_sequenceDoneAt > 0
        && now() >= m_sequenceDoneAt) {
        freeze();
        m_settings.running = false;
    }
}

void TdsScope::freeze()
{
    for (int ch = 0; ch < 4; ++ch)
        m_frozen[ch] = liveWaveform(ch);
    m_frozenValid = true;
}

double TdsScope::effectiveNoise(int channel) const
{
    const double noise = m_params.channels[channel].noise;
    switch (m_settings.acqMode) {
    case AcqMode::HiRes: return noise / 4;
    case AcqMode::Average: {
        const double done = std::clamp(std::floor(acquisitionsDone()), 1.0,
                                       static_cast<double>(m_settings.numAverages));
        return noise / std::sqrt(done);
    }
    case AcqMode::Sample:
    case AcqMode::PeakDetect:
    case AcqMode::Envelope:
        break;
    }
    return noise;
}

// ---------------------------------------------------------------------------------------------
// Measurement engine

Signal TdsScope::inputSignal(ScopeInput input) const
{
    if (!m_path)
        return Signal{};
    return m_path->signalAt(input);
}

double TdsScope::bandwidthOf(int channel, bool rated) const
{
    const TdsChannelParams p = rated ? TdsChannelParams{} : m_params.channels[channel];
    const ModelInfo &info = modelInfo(m_params.model);
    const double scale = m_settings.channels[channel].scale;
    if (p.bandwidthLowScale > 0 && scale < p.lowScaleLimit)
        return p.bandwidthLowScale;
    if (scale < 0.0015)
        return p.bandwidth1mV > 0 ? p.bandwidth1mV
                                  : (info.bandwidth - info.reduction1mV) * 1e6 * kBandwidthMargin;
    if (scale < 0.0035)
        return p.bandwidth2mV > 0 ? p.bandwidth2mV
                                  : (info.bandwidth - info.reduction2mV) * 1e6 * kBandwidthMargin;
    return p.bandwidth > 0 ? p.bandwidth : info.bandwidth * 1e6 * kBandwidthMargin;
}

double TdsScope::responseAt(double frequency, double bandwidth) const
{
    if (frequency <= 0 || bandwidth <= 0)
        return 1.0;
    const double x = frequency / bandwidth;
    if (m_params.response == TdsResponse::SinglePole)
        return 1.0 / std::sqrt(1.0 + x * x);
    // Gaussian: exp(-k x^2) with k chosen so that the response is 1/sqrt(2) at the -3 dB point.
    return std::exp(-std::log(2.0) / 2 * x * x);
}

TdsWaveform TdsScope::rawWaveform(int channel) const
{
    const Settings &s = m_settings;
    const Channel &ch = s.channels[channel];
    const TdsChannelParams &p = m_params.channels[channel];
    TdsWaveform w;
    Signal signal = inputSignal(static_cast<ScopeInput>(channel));
    if (ch.coupling == Coupling::GND)
        signal = Signal{};
    else if (ch.coupling == Coupling::AC)
        signal.offset = signal.waveform == Waveform::Markers ? -signal.amplitude * 0.1 : 0.0;
    w.signal = signal;
    double bandwidth = bandwidthOf(channel);
    w.acGain = responseAt(signal.frequency, bandwidth);
    if (ch.bandwidthLimit) {
        w.acGain *= 1.0 / std::sqrt(1.0 + std::pow(signal.frequency / kBandwidthLimit, 2));
        bandwidth = std::min(bandwidth, kBandwidthLimit);
    }
    const double channelRise = 0.35 / bandwidth;
    w.riseTime = std::sqrt(signal.riseTime * signal.riseTime + channelRise * channelRise);
    // The factory deskew lines the channels' edges up at mid-level; a channel slower than rated keeps
    // that alignment, so a bandwidth fault shows in the amplitude and not as skew.
    const double ratedRise = 0.35 / bandwidthOf(channel, true);
    const double faultRise = 0.35 / bandwidthOf(channel);
    const double deskew = (std::sqrt(signal.riseTime * signal.riseTime + faultRise * faultRise)
                           - std::sqrt(signal.riseTime * signal.riseTime + ratedRise * ratedRise)) / 2;
    w.gainError = p.gainError;
    w.readingOffset = p.offsetError - p.offsetScaleError * ch.offset;
    w.offset = ch.offset;
    w.position = ch.position;
    w.scale = ch.scale;
    w.noise = effectiveNoise(channel);
    w.skew = p.skew - deskew;
    w.timeFactor = 1.0 + m_params.timeBaseErrorPpm * 1e-6;
    const double horizontal = s.delayedMode ? s.delayScale : s.mainScale;
    // The record spans 50 points a division: 500 points fill the screen, 1000 hold twice as much.
    w.recordLength = horizontal * s.recordLength / 50.0;
    w.delayed = s.delayedMode;
    w.delayTime = s.delayTime;
    w.recordStart = (s.delayedMode ? s.delayTime : 0.0) - s.triggerPosition / 100 * w.recordLength;
    return w;
}

double TdsScope::triggerSensitivity(double frequency) const
{
    const double full = modelInfo(m_params.model).triggerFull * 1e6;
    constexpr double kLow = 50e6;
    if (frequency <= kLow)
        return m_params.triggerSensitivityDiv;
    const double fraction = (frequency - kLow) / (full - kLow);
    return m_params.triggerSensitivityDiv
           + fraction * (m_params.triggerSensitivityHighDiv - m_params.triggerSensitivityDiv);
}

bool TdsScope::triggerFires(const Trigger &trigger, bool *fires, double *time) const
{
    *fires = false;
    *time = 0.0;
    if (trigger.source == Source::LINE) {
        *fires = true;
        return true;
    }
    TdsWaveform w;
    double threshold = trigger.level + m_params.triggerLevelError;
    double needed = 0.0;
    double scale = 1.0;
    if (trigger.source == Source::AUX) {
        w.signal = inputSignal(ScopeInput::AUX);
        w.riseTime = w.signal.riseTime;
        threshold = kAuxThreshold + m_params.auxLevelError;
        needed = m_params.auxSensitivity;
    } else {
        const int channel = static_cast<int>(trigger.source);
        w = rawWaveform(channel);
        w.acGain = 1.0;   // the trigger path has a bandwidth of its own
        scale = m_settings.channels[channel].scale;
        needed = triggerSensitivity(w.signal.frequency) * scale;
    }
    const Signal &signal = w.signal;
    if (signal.waveform == Waveform::None || signal.waveform == Waveform::DC)
        return true;
    double couplingGain = 1.0;
    const double f = signal.frequency;
    if (trigger.coupling == TriggerCoupling::HFRej)
        couplingGain = 1.0 / std::sqrt(1.0 + std::pow(f / kHfRejectCorner, 2));
    else if (trigger.coupling == TriggerCoupling::LFRej)
        couplingGain = (f / kLfRejectCorner) / std::sqrt(1.0 + std::pow(f / kLfRejectCorner, 2));
    else if (trigger.coupling == TriggerCoupling::NoiseRej)
        needed *= 2;
    if (trigger.coupling == TriggerCoupling::AC || trigger.coupling == TriggerCoupling::LFRej)
        threshold += (w.lowLevel() + w.highLevel()) / 2;   // the level counts from the signal's mean
    const double swing = w.inputPeakToPeak() * couplingGain;
    if (swing < needed)
        return true;
    const double hysteresis = trigger.source == Source::AUX ? 0.0 : m_params.triggerHysteresisDiv * scale;
    const double mid = (w.lowLevel() + w.highLevel()) / 2;
    if (threshold < mid - swing / 2 + hysteresis / 2 || threshold > mid + swing / 2 - hysteresis / 2)
        return true;
    *fires = w.crossing(threshold, trigger.falling, 0.0, time);
    return true;
}

bool TdsScope::mainTriggered() const
{
    bool fires = false;
    double time = 0.0;
    triggerFires(m_settings.mainTrigger, &fires, &time);
    return fires;
}

bool TdsScope::delayTriggered() const
{
    bool fires = false;
    double time = 0.0;
    triggerFires(m_settings.delayTrigger, &fires, &time);
    return fires;
}

bool TdsScope::triggered() const
{
    if (!mainTriggered())
        return false;
    if (m_settings.delayedMode && m_settings.delayTriggerAfter)
        return delayTriggered();
    return true;
}

TdsWaveform TdsScope::liveWaveform(int channel) const
{
    TdsWaveform w = rawWaveform(channel);
    bool fires = false;
    double time = 0.0;
    triggerFires(m_settings.mainTrigger, &fires, &time);
    w.triggerTime = time;
    w.valid = !m_settings.normalTrigger || triggered();
    return w;
}

TdsWaveform TdsScope::waveformOf(int index) const
{
    if (index >= 0 && index < channelCount()) {
        if (!m_settings.running && m_frozenValid)
            return m_frozen[index];
        return liveWaveform(index);
    }
    if (index >= kRef1 && index < kRef1 + 4 && m_referenceSaved[index - kRef1])
        return m_references[index - kRef1];
    return TdsWaveform{};
}

double TdsScope::noisy(double value, double sigma)
{
    if (sigma <= 0 || value == TdsWaveform::NotMeasurable)
        return value;
    std::normal_distribution<double> normal(0.0, sigma);
    return value + normal(m_random);
}

double TdsScope::measurementValue(const MeasurementSetup &setup)
{
    const TdsWaveform first = waveformOf(setup.source1);
    const TdsWaveform second = waveformOf(setup.source2);
    TdsWaveform::Measurement type = setup.type;
    if (!m_settings.histogramMethod) {
        // The min-max method takes the extremes, noise included, as the top and base.
        if (type == TdsWaveform::High)
            type = TdsWaveform::Maximum;
        else if (type == TdsWaveform::Low)
            type = TdsWaveform::Minimum;
        else if (type == TdsWaveform::Amplitude)
            type = TdsWaveform::PeakToPeak;
    }
    const double value = first.measure(type, &second, setup.edge1Falling, setup.edge2Falling);
    if (!isVoltage(setup.type))
        return value;
    return noisy(value, first.noise * (type == TdsWaveform::Mean ? 0.1 : 0.3));
}

void TdsScope::setLevelToSignal(Trigger &trigger)
{
    if (trigger.source > Source::CH4)
        return;
    const TdsWaveform w = rawWaveform(static_cast<int>(trigger.source));
    const double mid = (w.unclipped(w.highLevel()) + w.unclipped(w.lowLevel())) / 2;
    trigger.level = mid - m_params.triggerLevelError;
}

void TdsScope::alignActiveCursorWithRisingEdge()
{
    const TdsWaveform w = waveformOf(m_settings.selected);
    if (!w.valid || w.signal.frequency <= 0)
        return;
    const double period = 1.0 / w.signal.frequency;
    const double mid = (w.lowLevel() + w.highLevel()) / 2;
    const double centre = w.triggerTime + (w.recordStart + w.recordLength / 2) / w.timeFactor;
    double before = 0.0;
    if (!w.crossing(mid, false, centre - period, &before))
        return;
    const double after = before + period;
    const double nearest = std::abs(before - centre) <= std::abs(after - centre) ? before : after;
    double cursor = (nearest - w.triggerTime) * w.timeFactor;
    if (w.delayed)
        cursor -= w.delayTime;
    if (m_settings.cursorFunction == CursorFunction::Paired)
        m_settings.paired[m_settings.pairedSelect] = cursor;
    else
        m_settings.vbars[m_settings.vbarSelect] = cursor;
}

double TdsScope::shownPeakToPeak()
{
    for (const MeasurementSetup &m : m_settings.measurements) {
        if (m.state && m.type == TdsWaveform::PeakToPeak) {
            const double value = measurementValue(m);
            return value < TdsWaveform::NotMeasurable ? value : -1.0;
        }
    }
    return -1.0;
}

// ---------------------------------------------------------------------------------------------
// Replies

QByteArray TdsScope::form(const QByteArray &keyword) const
{
    return m_verbose ? keyword.toUpper() : TekCommandParser::shortForm(keyword);
}

QByteArray TdsScope::formPath(const QByteArray &path) const
{
    QByteArrayList parts = path.split(':');
    for (QByteArray &part : parts)
        part = form(part);
    return parts.join(':');
}

QByteArray TdsScope::withHeader(const QByteArray &path, const QByteArray &value) const
{
    if (!m_header)
        return value;
    return ':' + formPath(path) + ' ' + value;
}

QByteArray TdsScope::compound(const QByteArray &path,
                              const QList<QPair<QByteArray, QByteArray>> &items) const
{
    QByteArrayList parts;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!m_header) {
            parts.append(items.at(i).second);
            continue;
        }
        QByteArray part = formPath(items.at(i).first) + ' ' + items.at(i).second;
        if (i == 0)
            part = ':' + formPath(path) + ':' + part;
        parts.append(part);
    }
    return parts.join(';');
}

QByteArray TdsScope::nr3(double value)
{
    if (value >= TdsWaveform::NotMeasurable)
        return "9.9E37";
    if (value == 0.0)
        return "0.0E0";
    const QByteArray text = QByteArray::number(value, 'E', 5);
    const qsizetype e = text.indexOf('E');
    QByteArray mantissa = text.left(e);
    while (mantissa.endsWith('0') && !mantissa.endsWith(".0"))
        mantissa.chop(1);
    return mantissa + 'E' + QByteArray::number(text.mid(e + 1).toInt());
}

QByteArray TdsScope::nr1(int value)
{
    return QByteArray::number(value);
}

QByteArray TdsScope::waveformName(int index) const
{
    if (index < kMath1)
        return "CH" + QByteArray::number(index + 1);
    if (index < kRef1)
        return "MATH" + QByteArray::number(index - kMath1 + 1);
    return "REF" + QByteArray::number(index - kRef1 + 1);
}

QByteArray TdsScope::measurementReply(const QByteArray &path, const MeasurementSetup &setup) const
{
    QList<QPair<QByteArray, QByteArray>> items;
    if (path != "MEASUrement:IMMed")
        items.emplaceBack("STATE", setup.state ? "1" : "0");
    items.emplaceBack("TYPe", form(kMeasurementTypes.at(setup.type)));
    items.emplaceBack("UNIts", unitOf(setup.type));
    items.emplaceBack("SOUrce1", waveformName(setup.source1));
    items.emplaceBack("SOUrce2", waveformName(setup.source2));
    items.emplaceBack("DELay:DIRection", form(kDirections.at(setup.backwards ? 1 : 0)));
    items.emplaceBack("EDGE1", form(kSlopes.at(setup.edge1Falling ? 1 : 0)));
    items.emplaceBack("EDGE2", form(kSlopes.at(setup.edge2Falling ? 1 : 0)));
    return compound(path, items);
}

// ---------------------------------------------------------------------------------------------
// Arguments

bool TdsScope::number(const QByteArray &argument, double *value)
{
    bool ok = false;
    *value = argument.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

bool TdsScope::onOff(const QByteArray &argument, bool *value)
{
    if (TekCommandParser::matches(argument, "ON")) {
        *value = true;
        return true;
    }
    if (TekCommandParser::matches(argument, "OFF")) {
        *value = false;
        return true;
    }
    double n = 0;
    if (!number(argument, &n))
        return false;
    *value = std::lround(n) != 0;
    return true;
}

int TdsScope::choice(const QByteArray &argument, const QList<QByteArray> &keywords)
{
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        if (TekCommandParser::matches(argument, keywords.at(i)))
            return static_cast<int>(i);
    }
    return -1;
}

bool TdsScope::waveformArgument(const QByteArray &argument, int *index) const
{
    const QByteArray upper = argument.trimmed().toUpper();
    struct Family
    {
        const char *prefix;
        int first;
        int count;
    };
    const Family families[] = {{"CH", 0, channelCount()}, {"MATH", kMath1, 3}, {"REF", kRef1, 4}};
    for (const Family &family : families) {
        const QByteArray prefix(family.prefix);
        if (!upper.startsWith(prefix) || upper.size() != prefix.size() + 1)
            continue;
        const int n = upper.at(prefix.size()) - '0';
        if (n < 1 || n > family.count)
            return false;
        *index = family.first + n - 1;
        return true;
    }
    return false;
}

bool TdsScope::channelIndex(const Command &command, int level, int *channel) const
{
    const int n = command.suffix(level);
    if (n < 1 || n > channelCount())
        return false;
    *channel = n - 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Command families

bool TdsScope::cmdIdentify(const Command &c, QByteArrayList &r)
{
    if (!c.query || !c.argument.isEmpty())
        return false;
    const QByteArray text = "TEK/" + name().toLatin1() + ",CF:91.1CT,FV:v" + m_params.firmware.toLatin1();
    r.append(m_header ? "ID " + text : text);
    return true;
}

bool TdsScope::cmdCommon(const Command &c, QByteArrayList &r)
{
    const QByteArray &k = c.key;
    double n = 0;
    auto setRegister = [&](uint8_t *reg) {
        if (c.query) {
            r.append(nr1(*reg));
            return true;
        }
        if (!number(c.argument, &n) || n < 0 || n > 255)
            return false;
        *reg = static_cast<uint8_t>(std::lround(n));
        return true;
    };
    if (k == "*IDN" && c.query) {
        r.append("TEKTRONIX," + name().toLatin1() + ",0,CF:91.1CT FV:v" + m_params.firmware.toLatin1());
        return true;
    }
    if (k == "*RST" && !c.query) {
        resetSettings();
        m_busyUntil = std::max(m_busyUntil, now() + kResetSeconds);
        return true;
    }
    if (k == "*CLS" && !c.query) {
        m_sesr = 0;
        m_events.clear();
        m_rqs = false;
        m_summary = false;
        return true;
    }
    if (k == "*ESE")
        return setRegister(&m_ese);
    if (k == "*SRE")
        return setRegister(&m_sre);
    if (k == "*ESR" && c.query) {
        r.append(nr1(m_sesr));
        m_sesr = 0;
        return true;
    }
    if (k == "*STB" && c.query) {
        const uint8_t sb = statusByte();
        r.append(nr1(sb | ((sb & m_sre & 0xBF) ? 0x40 : 0)));
        return true;
    }
    if (k == "*OPC") {
        if (c.query) {
            double ready = m_busyUntil;
            if (m_settings.running && m_settings.stopAfterSequence)
                ready = std::max(ready, m_sequenceDoneAt);
            m_replyReadyAt = std::max(m_replyReadyAt, ready);
            r.append("1");
        } else {
            setEvent(0x01, 402, QStringLiteral("Operation complete"));
        }
        return true;
    }
    if (k == "*WAI" && !c.query)
        return true;
    if (k == "*CAL" && c.query) {
        m_busyUntil = std::max(m_busyUntil, now()) + m_params.selfCalSeconds;
        m_replyReadyAt = std::max(m_replyReadyAt, m_busyUntil);
        r.append(nr1(m_params.selfCalResult));
        return true;
    }
    if (k == "*TST" && c.query) {
        r.append("0");
        return true;
    }
    if (k == "*PSC") {
        if (c.query)
            r.append("1");
        return true;
    }
    return false;
}

bool TdsScope::cmdHeader(const Command &c, QByteArrayList &r)
{
    if (c.query) {
        r.append(withHeader("HEADer", m_header ? "1" : "0"));
        return true;
    }
    return onOff(c.argument, &m_header);
}

bool TdsScope::cmdVerbose(const Command &c, QByteArrayList &r)
{
    if (c.query) {
        r.append(withHeader("VERBose", m_verbose ? "1" : "0"));
        return true;
    }
    return onOff(c.argument, &m_verbose);
}

bool TdsScope::cmdFactory(const Command &c, QByteArrayList &)
{
    if (c.query || !c.argument.isEmpty())
        return false;
    resetSettings();
    m_referenceSaved = {};
    m_busyUntil = std::max(m_busyUntil, now() + kFactorySeconds);
    return true;
}

bool TdsScope::cmdClearMenu(const Command &c, QByteArrayList &)
{
    return !c.query && c.argument.isEmpty();
}

bool TdsScope::cmdDese(const Command &c, QByteArrayList &r)
{
    if (c.query) {
        r.append(withHeader("DESE", nr1(m_dese)));
        return true;
    }
    double n = 0;
    if (!number(c.argument, &n) || n < 0 || n > 255)
        return false;
    m_dese = static_cast<uint8_t>(std::lround(n));
    return true;
}

bool TdsScope::cmdEvent(const Command &c, QByteArrayList &r)
{
    if (!c.query)
        return false;
    auto describe = [](const QPair<int, QString> &event) {
        return nr1(event.first) + ",\"" + event.second.toLatin1() + '"';
    };
    const QPair<int, QString> none{0, QStringLiteral("No events to report - queue empty")};
    if (c.key == "ALLE") {
        QByteArrayList all;
        for (const auto &event : m_events)
            all.append(describe(event));
        if (all.isEmpty())
            all.append(describe(none));
        m_events.clear();
        r.append(withHeader("ALLEv", all.join(',')));
        return true;
    }
    const QPair<int, QString> event = m_events.isEmpty() ? none : m_events.takeFirst();
    if (c.key == "EVENT")
        r.append(withHeader("EVENT", nr1(event.first)));
    else
        r.append(withHeader("EVMsg", describe(event)));
    return true;
}

bool TdsScope::cmdBusy(const Command &c, QByteArrayList &r)
{
    if (!c.query)
        return false;
    const bool sequence = m_settings.running && m_settings.stopAfterSequence;
    r.append(withHeader("BUSY", now() < m_busyUntil || sequence ? "1" : "0"));
    return true;
}

bool TdsScope::cmdErrorLog(const Command &c, QByteArrayList &r)
{
    QByteArray reply;
    if (!m_errorLog.execute(c, &reply))
        return false;
    if (c.query)
        r.append(withHeader(c.key == "ERRLOG:NEXT" ? "ERRLOG:NEXT" : "ERRLOG", reply));
    return true;
}

bool TdsScope::cmdSelect(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    if (c.key == "SEL") {
        if (!c.query)
            return false;
        QList<QPair<QByteArray, QByteArray>> items;
        for (int i = 0; i < kWaveforms; ++i) {
            if (i < kMath1 && i >= channelCount())
                continue;
            items.emplaceBack(waveformName(i), s.displayed[i] ? "1" : "0");
        }
        items.emplaceBack("CONTROl", waveformName(s.selected));
        r.append(compound("SELect", items));
        return true;
    }
    if (c.key == "SEL:CONTRO") {
        int index = 0;
        if (c.query) {
            r.append(withHeader("SELect:CONTROl", waveformName(s.selected)));
            return true;
        }
        if (!waveformArgument(c.argument, &index) || !s.displayed[index])
            return false;
        s.selected = index;
        return true;
    }
    int index = 0;
    const QByteArray family = c.key.mid(4);
    const QByteArray name = family + QByteArray::number(c.suffix(1));
    if (!waveformArgument(name, &index))
        return false;
    if (c.query) {
        r.append(withHeader("SELect:" + name, s.displayed[index] ? "1" : "0"));
        return true;
    }
    bool on = false;
    if (!onOff(c.argument, &on))
        return false;
    s.displayed[index] = on;
    if (on) {
        s.selected = index;
    } else if (s.selected == index) {
        for (int i = 0; i < kWaveforms; ++i) {
            if (s.displayed[i]) {
                s.selected = i;
                break;
            }
        }
    }
    return true;
}

bool TdsScope::cmdAcquire(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    double n = 0;
    if (k == "ACQ") {
        if (!c.query)
            return false;
        r.append(compound("ACQuire", {
            {"STOPAfter", form(s.stopAfterSequence ? "SEQuence" : "RUNSTop")},
            {"STATE", s.running ? "1" : "0"},
            {"MODe", form(kAcqModes.at(static_cast<int>(s.acqMode)))},
            {"NUMEnv", nr1(s.numEnvelopes)},
            {"NUMAVg", nr1(s.numAverages)},
        }));
        return true;
    }
    if (k == "ACQ:MOD") {
        if (c.query) {
            r.append(withHeader("ACQuire:MODe", form(kAcqModes.at(static_cast<int>(s.acqMode)))));
            return true;
        }
        const int mode = choice(c.argument, kAcqModes);
        if (mode < 0)
            return false;
        s.acqMode = static_cast<AcqMode>(mode);
        restartAcquisition();
        return true;
    }
    if (k == "ACQ:NUMAV" || k == "ACQ:NUME") {
        int &value = k == "ACQ:NUMAV" ? s.numAverages : s.numEnvelopes;
        if (c.query) {
            r.append(withHeader(k == "ACQ:NUMAV" ? "ACQuire:NUMAVg" : "ACQuire:NUMEnv", nr1(value)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        value = static_cast<int>(std::clamp<double>(std::lround(n), 2, 10000));
        restartAcquisition();
        return true;
    }
    if (k == "ACQ:NUMAC") {
        if (!c.query)
            return false;
        r.append(withHeader("ACQuire:NUMACq", nr1(static_cast<int>(std::floor(acquisitionsDone())))));
        return true;
    }
    if (k == "ACQ:STATE") {
        if (c.query) {
            r.append(withHeader("ACQuire:STATE", s.running ? "1" : "0"));
            return true;
        }
        bool run = false;
        if (TekCommandParser::matches(c.argument, "RUN"))
            run = true;
        else if (TekCommandParser::matches(c.argument, "STOP"))
            run = false;
        else if (!onOff(c.argument, &run))
            return false;
        if (run) {
            s.running = true;
            restartAcquisition();
        } else if (s.running) {
            freeze();
            s.running = false;
        }
        return true;
    }
    if (k == "ACQ:STOPA") {
        if (c.query) {
            r.append(withHeader("ACQuire:STOPAfter", form(s.stopAfterSequence ? "SEQuence" : "RUNSTop")));
            return true;
        }
        if (TekCommandParser::matches(c.argument, "SEQuence"))
            s.stopAfterSequence = true;
        else if (TekCommandParser::matches(c.argument, "RUNSTop"))
            s.stopAfterSequence = false;
        else
            return false;
        restartAcquisition();
        return true;
    }
    return false;
}

bool TdsScope::cmdChannel(const Command &c, QByteArrayList &r)
{
    int index = 0;
    if (!channelIndex(c, 0, &index))
        return false;
    Channel &ch = m_settings.channels[index];
    const QByteArray name = "CH" + QByteArray::number(index + 1);
    const QByteArray &k = c.key;
    auto offsetRange = [](double scale) { return scale < 0.0995 ? 1.0 : scale < 0.995 ? 10.0 : 100.0; };
    double n = 0;
    if (k == "CH") {
        if (!c.query)
            return false;
        r.append(compound(name, {
            {"SCAle", nr3(ch.scale)},
            {"POSition", nr3(ch.position)},
            {"OFFSet", nr3(ch.offset)},
            {"COUPling", form(kCouplings.at(static_cast<int>(ch.coupling)))},
            {"BANdwidth", form(ch.bandwidthLimit ? "TWEnty" : "FULl")},
            {"IMPedance", form(ch.fifty ? "FIFty" : "MEG")},
        }));
        return true;
    }
    if (k == "CH:SCA" || k == "CH:VOL") {
        if (c.query) {
            r.append(withHeader(name + (k == "CH:SCA" ? ":SCAle" : ":VOLts"), nr3(ch.scale)));
            return true;
        }
        if (!number(c.argument, &n) || n <= 0)
            return false;
        ch.scale = std::clamp(n, 1e-3, ch.fifty ? 1.0 : 10.0);
        const double range = offsetRange(ch.scale);
        ch.offset = std::clamp(ch.offset, -range, range);
    } else if (k == "CH:OFFS") {
        if (c.query) {
            r.append(withHeader(name + ":OFFSet", nr3(ch.offset)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        const double range = offsetRange(ch.scale);
        ch.offset = std::clamp(n, -range, range);
    } else if (k == "CH:POS") {
        if (c.query) {
            r.append(withHeader(name + ":POSition", nr3(ch.position)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        ch.position = std::clamp(n, -5.0, 5.0);
    } else if (k == "CH:COUP") {
        if (c.query) {
            r.append(withHeader(name + ":COUPling", form(kCouplings.at(static_cast<int>(ch.coupling)))));
            return true;
        }
        const int coupling = choice(c.argument, kCouplings);
        if (coupling < 0)
            return false;
        ch.coupling = static_cast<Coupling>(coupling);
    } else if (k == "CH:BAN") {
        if (c.query) {
            r.append(withHeader(name + ":BANdwidth", form(ch.bandwidthLimit ? "TWEnty" : "FULl")));
            return true;
        }
        const int limit = choice(c.argument, {"FULl", "TWEnty"});
        if (limit < 0)
            return false;
        ch.bandwidthLimit = limit == 1;
    } else if (k == "CH:IMP") {
        if (c.query) {
            r.append(withHeader(name + ":IMPedance", form(ch.fifty ? "FIFty" : "MEG")));
            return true;
        }
        const int impedance = choice(c.argument, {"MEG", "FIFty"});
        if (impedance < 0)
            return false;
        ch.fifty = impedance == 1;
        ch.scale = std::min(ch.scale, ch.fifty ? 1.0 : 10.0);
    } else {
        return false;
    }
    restartAcquisition();
    return true;
}

bool TdsScope::cmdCursor(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    double n = 0;
    if (k == "CURS:FUNC") {
        if (c.query) {
            r.append(withHeader("CURSor:FUNCtion", form(kCursorFunctions.at(static_cast<int>(s.cursorFunction)))));
            return true;
        }
        const int function = choice(c.argument, kCursorFunctions);
        if (function < 0)
            return false;
        s.cursorFunction = static_cast<CursorFunction>(function);
        return true;
    }
    const QByteArray family = k.mid(5, 3);   // VBA, PAI or HBA
    const QByteArray familyPath = family == "VBA" ? "CURSor:VBArs" : family == "PAI" ? "CURSor:PAIred" : "CURSor:HBArs";
    std::array<double, 2> &positions = family == "VBA" ? s.vbars : family == "PAI" ? s.paired : s.hbars;
    int &select = family == "VBA" ? s.vbarSelect : family == "PAI" ? s.pairedSelect : s.hbarSelect;
    const QByteArray item = k.mid(9);
    if (item == "POSITION") {
        const int which = c.suffix(2);
        if (which < 1 || which > 2)
            return false;
        if (c.query) {
            r.append(withHeader(familyPath + ":POSITION" + nr1(which), nr3(positions[which - 1])));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        positions[which - 1] = n;
        return true;
    }
    if (item == "SEL") {
        if (c.query) {
            r.append(withHeader(familyPath + ":SELect", kCursorSelect.at(select)));
            return true;
        }
        const int which = choice(c.argument, kCursorSelect);
        if (which < 0)
            return false;
        select = which;
        return true;
    }
    if (item == "DELT") {
        if (!c.query)
            return false;
        r.append(withHeader(familyPath + ":DELTa", nr3(positions[1] - positions[0])));
        return true;
    }
    if (item == "HPOS" || item == "HDEL") {
        if (!c.query)
            return false;
        const TdsWaveform w = waveformOf(s.selected);
        auto valueAt = [&](int which) {
            if (!w.valid)
                return TdsWaveform::NotMeasurable;
            return noisy(w.valueAtCursor(s.paired[which]), w.noise);
        };
        if (item == "HDEL") {
            const double first = valueAt(0);
            const double second = valueAt(1);
            const bool bad = first == TdsWaveform::NotMeasurable || second == TdsWaveform::NotMeasurable;
            r.append(withHeader("CURSor:PAIred:HDELta", nr3(bad ? TdsWaveform::NotMeasurable : second - first)));
            return true;
        }
        const int which = c.suffix(2);
        if (which < 1 || which > 2)
            return false;
        r.append(withHeader("CURSor:PAIred:HPOS" + nr1(which), nr3(valueAt(which - 1))));
        return true;
    }
    return false;
}

bool TdsScope::cmdDisplay(const Command &c, QByteArrayList &r)
{
    const bool graticule = c.key == "DIS:GRA";
    const QList<QByteArray> &keywords = graticule ? kGraticules : kTriggerBars;
    QByteArray &value = graticule ? m_settings.graticule : m_settings.triggerBar;
    if (c.query) {
        r.append(withHeader(graticule ? "DISplay:GRAticule" : "DISplay:TRIGBar", form(value)));
        return true;
    }
    const int index = choice(c.argument, keywords);
    if (index < 0)
        return false;
    value = keywords.at(index);
    return true;
}

bool TdsScope::cmdHorizontal(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    double n = 0;
    auto numeric = [&](double *value, const QByteArray &path, double low, double high) {
        if (c.query) {
            r.append(withHeader(path, nr3(*value)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        *value = std::clamp(n, low, high);
        restartAcquisition();
        return true;
    };
    if (k == "HOR:MAI:SCA" || k == "HOR:MAI:SEC" || k == "HOR:SCA" || k == "HOR:SEC") {
        const bool ok = numeric(&s.mainScale, "HORizontal:MAIn:SCAle", 1e-9, 10.0);
        // The delayed sweep is never slower than the main one.
        s.delayScale = std::min(s.delayScale, s.mainScale);
        return ok;
    }
    if (k == "HOR:DEL:SCA" || k == "HOR:DEL:SEC")
        return numeric(&s.delayScale, "HORizontal:DELay:SCAle", 1e-9, std::max(1e-9, s.mainScale));
    if (k == "HOR:DEL:TIM")
        return numeric(&s.delayTime, "HORizontal:DELay:TIMe", 0.0, 250.0);
    if (k == "HOR:POS")
        return numeric(&s.horizontalPosition, "HORizontal:POSition", 0.0, 100.0);
    if (k == "HOR:TRIG:POS")
        return numeric(&s.triggerPosition, "HORizontal:TRIGger:POSition", 0.0, 100.0);
    if (k == "HOR:RECO") {
        if (c.query) {
            r.append(withHeader("HORizontal:RECOrdlength", nr1(s.recordLength)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        static constexpr int kLengths[] = {500, 1000, 2500, 5000, 15000, 30000};
        int best = kLengths[0];
        for (int length : kLengths) {
            if (std::abs(length - n) < std::abs(best - n))
                best = length;
        }
        s.recordLength = best;
        return true;
    }
    if (k == "HOR:DEL:MOD") {
        if (c.query) {
            r.append(withHeader("HORizontal:DELay:MODe", form(s.delayTriggerAfter ? "TRIGAfter" : "RUNSAfter")));
            return true;
        }
        const int mode = choice(c.argument, {"RUNSAfter", "TRIGAfter"});
        if (mode < 0)
            return false;
        s.delayTriggerAfter = mode == 1;
        restartAcquisition();
        return true;
    }
    if (k == "HOR:MOD") {
        const QList<QByteArray> modes = {"MAIn", "INTENSified", "DELAYEd"};
        if (c.query) {
            r.append(withHeader("HORizontal:MODe", form(modes.at(s.delayedMode ? 2 : 0))));
            return true;
        }
        const int mode = choice(c.argument, modes);
        if (mode < 0)
            return false;
        s.delayedMode = mode == 2;
        restartAcquisition();
        return true;
    }
    return false;
}

bool TdsScope::cmdMeasurement(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    if (k == "MEASU:METH") {
        if (c.query) {
            r.append(withHeader("MEASUrement:METHod", form(s.histogramMethod ? "HIStogram" : "MINMax")));
            return true;
        }
        const int method = choice(c.argument, {"HIStogram", "MINMax"});
        if (method < 0)
            return false;
        s.histogramMethod = method == 0;
        return true;
    }
    const bool immediate = k.startsWith("MEASU:IMM");
    MeasurementSetup *setup = &s.immediate;
    QByteArray path = "MEASUrement:IMMed";
    if (!immediate) {
        const int which = c.suffix(1);
        if (which < 1 || which > 4)
            return false;
        setup = &s.measurements[which - 1];
        path = "MEASUrement:MEAS" + nr1(which);
    }
    const QByteArray item = k.mid(immediate ? 10 : 11);
    if (item.isEmpty()) {
        if (!c.query)
            return false;
        r.append(measurementReply(path, *setup));
        return true;
    }
    if (item == "TYP") {
        if (c.query) {
            r.append(withHeader(path + ":TYPe", form(kMeasurementTypes.at(setup->type))));
            return true;
        }
        const int type = choice(c.argument, kMeasurementTypes);
        if (type < 0)
            return false;
        setup->type = static_cast<TdsWaveform::Measurement>(type);
        return true;
    }
    if (item == "SOU") {
        const int which = c.suffix(2);
        if (which < 1 || which > 2)
            return false;
        int &source = which == 1 ? setup->source1 : setup->source2;
        if (c.query) {
            r.append(withHeader(path + ":SOUrce" + nr1(which), waveformName(source)));
            return true;
        }
        return waveformArgument(c.argument, &source);
    }
    if (item == "VAL") {
        if (!c.query)
            return false;
        const bool shown = immediate || setup->state;
        r.append(withHeader(path + ":VALue", nr3(shown ? measurementValue(*setup) : TdsWaveform::NotMeasurable)));
        return true;
    }
    if (item == "UNI") {
        if (!c.query)
            return false;
        r.append(withHeader(path + ":UNIts", unitOf(setup->type)));
        return true;
    }
    if (item == "STATE") {
        if (c.query) {
            r.append(withHeader(path + ":STATE", setup->state ? "1" : "0"));
            return true;
        }
        return onOff(c.argument, &setup->state);
    }
    if (item == "DEL:DIR") {
        if (c.query) {
            r.append(withHeader(path + ":DELay:DIRection", form(kDirections.at(setup->backwards ? 1 : 0))));
            return true;
        }
        const int direction = choice(c.argument, kDirections);
        if (direction < 0)
            return false;
        setup->backwards = direction == 1;
        return true;
    }
    if (item == "DEL:EDGE") {
        const int which = c.suffix(3);
        if (which < 1 || which > 2)
            return false;
        bool &falling = which == 1 ? setup->edge1Falling : setup->edge2Falling;
        if (c.query) {
            r.append(withHeader(path + ":DELay:EDGE" + nr1(which), form(kSlopes.at(falling ? 1 : 0))));
            return true;
        }
        const int slope = choice(c.argument, kSlopes);
        if (slope < 0)
            return false;
        falling = slope == 1;
        return true;
    }
    return false;
}

bool TdsScope::cmdSave(const Command &c, QByteArrayList &)
{
    if (c.query)
        return false;
    const QByteArrayList parts = c.argument.split(',');
    int source = 0;
    int destination = 0;
    if (parts.size() != 2 || !waveformArgument(parts.at(0), &source) || !waveformArgument(parts.at(1), &destination)
        || destination < kRef1 || (source >= kMath1 && source < kRef1))
        return false;
    m_references[destination - kRef1] = waveformOf(source);
    m_referenceSaved[destination - kRef1] = true;
    return true;
}

bool TdsScope::cmdTrigger(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    if (k == "TRIG:STATE") {
        if (!c.query)
            return false;
        advanceAcquisition();
        QByteArray state = "READY";
        if (!s.running)
            state = "SAVE";
        else if (triggered())
            state = "TRIGGER";
        else if (!s.normalTrigger)
            state = "AUTO";
        r.append(withHeader("TRIGger:STATE", state));
        return true;
    }
    if (k == "TRIG") {
        if (c.query)
            return false;
        if (TekCommandParser::matches(c.argument, "FORCe")) {
            if (s.running && s.stopAfterSequence) {
                freeze();
                s.running = false;
            }
            return true;
        }
        if (TekCommandParser::matches(c.argument, "SETLevel")) {
            setLevelToSignal(s.mainTrigger);
            return true;
        }
        return false;
    }
    const bool main = k.startsWith("TRIG:MAI");
    Trigger &trigger = main ? s.mainTrigger : s.delayTrigger;
    const QByteArray path = main ? "TRIGger:MAIn" : "TRIGger:DELay";
    const QByteArray item = k.mid(9);   // after "TRIG:MAI:" or "TRIG:DEL:"
    double n = 0;
    if (item.isEmpty()) {
        if (c.query || !TekCommandParser::matches(c.argument, "SETLevel"))
            return false;
        setLevelToSignal(trigger);
        return true;
    }
    if (item == "LEV") {
        if (c.query) {
            r.append(withHeader(path + ":LEVel", nr3(trigger.level)));
            return true;
        }
        if (TekCommandParser::matches(c.argument, "TTL")) {
            trigger.level = 1.4;
            return true;
        }
        if (TekCommandParser::matches(c.argument, "ECL")) {
            trigger.level = -1.3;
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        trigger.level = std::clamp(n, -100.0, 100.0);
        return true;
    }
    if (item == "MOD" && main) {
        if (c.query) {
            r.append(withHeader(path + ":MODe", form(s.normalTrigger ? "NORMal" : "AUTO")));
            return true;
        }
        const int mode = choice(c.argument, {"AUTO", "NORMal"});
        if (mode < 0)
            return false;
        s.normalTrigger = mode == 1;
        restartAcquisition();
        return true;
    }
    if (item == "TYP" && main) {
        if (c.query) {
            r.append(withHeader(path + ":TYPe", form("EDGE")));
            return true;
        }
        return choice(c.argument, {"EDGE", "LOGIc", "PULse", "VIDeo"}) >= 0;
    }
    if (item == "EDGE:SOU") {
        const QList<QByteArray> names = {"CH1", "CH2", "CH3", "CH4", "AUXiliary", "LINE"};
        if (c.query) {
            r.append(withHeader(path + ":EDGE:SOUrce", form(names.at(static_cast<int>(trigger.source)))));
            return true;
        }
        const int source = choice(c.argument, names);
        if (source < 0 || (source < 4 && source >= channelCount()) || (!main && source == 5))
            return false;
        trigger.source = static_cast<Source>(source);
        restartAcquisition();
        return true;
    }
    if (item == "EDGE:SLO") {
        if (c.query) {
            r.append(withHeader(path + ":EDGE:SLOpe", form(kSlopes.at(trigger.falling ? 1 : 0))));
            return true;
        }
        const int slope = choice(c.argument, kSlopes);
        if (slope < 0)
            return false;
        trigger.falling = slope == 1;
        return true;
    }
    if (item == "EDGE:COUP") {
        if (c.query) {
            r.append(withHeader(path + ":EDGE:COUPling", form(kTriggerCouplings.at(static_cast<int>(trigger.coupling)))));
            return true;
        }
        const int coupling = choice(c.argument, kTriggerCouplings);
        if (coupling < 0)
            return false;
        trigger.coupling = static_cast<TriggerCoupling>(coupling);
        return true;
    }
    return false;
}
