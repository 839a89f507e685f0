/*
 * Turns a wanted frequency and amplitude at the scope into commands for one of three generator
 * families and a step attenuator, or into a prompt when no generator is present. SetSG builds an
 * SgRequest, which reads the arguments, works out the output on a compensated or a plain path,
 * checks the bench limits and then drives the hardware. The Roster carries PrevAmp and PrevAtt
 * from call to call: the first serves requests that leave the amplitude unchanged, the second
 * avoids needless attenuator switching. ResetSG puts the instruments in a known state and clears
 * that memory.
 */
#include "equipment/SignalGenerator.h"

#include "bus/DeviceMessaging.h"
#include "equipment/LocalControl.h"
#include "core/Clock.h"
#include "station/EndProgram.h"
#include "core/Format.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Station.h"
#include "station/Roster.h"
#include "station/TestState.h"

#include <array>
#include <cmath>

namespace {

// Models in one family share a command syntax. None covers an unknown model, for which the command
// builders return empty text.
enum class Family { None, Sme, Fluke, Sg5030 };

Family familyOf(int model)
{
    // These are the values findSme derives from the suffixes 02, 03 and 06; another suffix ends up
    // as Family::None.
    if (model == 2000 || model == 3000 || model == 6000)
        return Family::Sme;
    if (model >= 6060 && model <= 6062)
        return Family::Fluke;
    if (model == 5030)
        return Family::Sg5030;
    return Family::None;
}

// The generator runs near its measured reference level; the attenuator brings it down to these
// amplitudes. A window is 0.98..1.02 of the nominal amplitude unless fixed bounds are given.
struct AttenuationStep
{
    // Requested amplitudes are matched against this value, before any flatness correction.
    float nominal;     // V pp at the scope
    float fixedLow;    // 0: none
    float fixedHigh;
    float smeFluke;    // attenuation factor; 0: no entry
    float sg5030;
    int row;           // row of the flatness table
};

// Nominal amplitude times factor is the level the generator works at: 0.006 x 400 and 1.2 x 2 both
// give 2.4 V pp, while the SG 5030 column gives 3 V pp, as in 0.006 x 500. The 5 V row has a
// flatness row of its own. The windows do not overlap, so the order of the rows does not decide a
// match.
constexpr std::array<AttenuationStep, 11> kAttenuation{{
    {0.006f, 0.0f, 0.0f, 400.0f, 500.0f, 0},
    {0.012f, 0.0f, 0.0f, 200.0f, 250.0f, 0},
    {0.03f, 0.0f, 0.0f, 80.0f, 100.0f, 0},
    {0.06f, 0.0f, 0.0f, 40.0f, 50.0f, 0},
    {0.12f, 0.0f, 0.0f, 20.0f, 25.0f, 0},
    {0.3f, 0.0f, 0.0f, 8.0f, 10.0f, 0},
    {0.6f, 0.0f, 0.0f, 4.0f, 5.0f, 0},
    {1.2f, 0.0f, 0.0f, 2.0f, 2.5f, 0},
    {2.4f, 0.0f, 0.0f, 1.0f, 0.0f, 0},
    {3.0f, 2.94f, 3.06f, 0.0f, 1.0f, 0},
    {5.0f, 4.9f, 5.1f, 0.0f, 1.0f, 1},
}};

// What each generator model can give: its frequency range and its largest output. Beyond it a setting
// is a limit of the bench.
struct Reach
{
    // Both model bounds are inclusive, so one row can serve neighbouring models such as 6060 and
    // 6061.
    int firstModel;
    int lastModel;
    float minHz;
    float maxHz;
    float maxOutputVpp;   // at the generator; the Fluke family's limit is 1 V rms
};

constexpr float kFlukeMaxVpp = 2.8284271f;
constexpr std::array<Reach, 6> kReach{{
    {2000, 2000, 5e3f, 2.2e9f, 3.5f},
    {3000, 3000, 5e3f, 3e9f, 3.5f},
    {6000, 6000, 5e3f, 6e9f, 3.5f},
    {6060, 6061, 10e3f, 1.05e9f, kFlukeMaxVpp},
    {6062, 6062, 100e3f, 2.1e9f, kFlukeMaxVpp},
    {5030, 5030, 50e3f, 550e6f, 5.5f},
}};

const Reach *reachOf(int model)
{
    // The result points into the constant table and stays valid. Callers must handle null, which
    // stands for an unknown model.
    for (const Reach &reach : kReach)
        if (model >= reach.firstModel && model <= reach.lastModel)
            return &reach;
    return nullptr;
}

// "5 V pp", "50 kHz": a setting as the technician reads it.
QString settingText(double value, const QString &unit)
{
    QString text = FormatEng(static_cast<float>(value), unit, 1.1f).trimmed();
    // A ".0" goes only when a space follows it: "5.0 V pp" becomes "5 V pp", and "5.5 V pp" stays
    // as it is.
    text.replace(QStringLiteral(".0 "), QStringLiteral(" "));
    return text;
}

// Highest frequency index compensatedOutput accepts for the flatness table; index 0 serves
// frequencies up to 0.1 MHz.
constexpr int kLastPoint = 21;
constexpr float kHzPerMHz = 1000000.0f;
// For a sine the peak-to-peak value is 2 x sqrt(2), about 2.828, times the rms value.
const double kPeakToPeakPerRms = 2.0 * std::sqrt(2.0);

bool inWindow(const AttenuationStep &step, float v)
{
    // Fixed bounds win when present. Otherwise the window follows the nominal value: 0.3 V accepts
    // about 0.294 to 0.306 V, ends included.
    if (step.fixedHigh > 0)
        return step.fixedLow <= v && v <= step.fixedHigh;
    const float low = 0.98f * step.nominal;
    const float high = 1.02f * step.nominal;
    return low <= v && v <= high;
}

float toRms(float peakToPeak)
{
    return static_cast<float>(peakToPeak / kPeakToPeakPerRms);
}

QString outputCommand(Family family, bool on)
{
    switch (family) {
    case Family::Sme:
        return on ? QStringLiteral("OUTP ON") : QStringLiteral("OUTP OFF");
    case Family::Sg5030:
        return on ? QStringLiteral("OUT ON") : QStringLiteral("OUT OFF");
    case Family::Fluke:
        return on ? QStringLiteral("RO1") : QStringLiteral("RO0");
    case Family::None:
        break;
    }
    return {};
}

// FormatEng, widened to one decimal when the text would carry no decimal point.
QString engWithPoint(float value, const QString &unit, float intFrac)
{
    const QString text = FormatEng(value, unit, intFrac);
    return text.contains(QLatin1Char('.')) ? text : FormatEng(value, unit, 1.1f);
}

// One call of SetSG, worked out step by step.
class SgRequest
{
public:
    // Holds references to the station and its roster, so the object must not outlive the SetSG
    // call that creates it. The family is taken once, from the model found at discovery.
    SgRequest(Station &station, float frequencyMHz, float amplitude)
        : m_station(station)
        , m_roster(station.roster)
        , m_family(familyOf(station.roster.SGModel))
        , m_frequency(frequencyMHz)
        , m_amplitude(amplitude)
    {
    }

    QString run()
    {
        // Both output paths may overwrite PrevAmp before the bench limit is known, so the old
        // value is kept here for a refused setting.
        const float previousAmplitude = m_roster.PrevAmp;
        readFrequency();
        readAmplitude();
        if (m_automatic)
            compensatedOutput();
        else
            plainOutput();
        // Without a generator the worked-out values go to the operator, and neither the bench
        // limit nor the attenuator comes into play.
        if (m_roster.SGDevice == 0) {
            askOperator();
            return {};
        }
        // This must come before driveGenerator, because generatorCommand ends the program when the
        // output is too large.
        const QString limit = benchLimit();
        if (!limit.isEmpty()) {
            // Nothing was sent, so nothing is remembered either.
            m_roster.PrevAmp = previousAmplitude;
            return limit;
        }
        driveGenerator();
        return {};
    }

private:
    void readFrequency()
    {
        // Compensation needs automatic mode and loaded tables. A zero or negative frequency, or an
        // amplitude above 10, switches it off again below.
        m_automatic = m_station.tests.AutoMode && m_station.tests.CompDataLoaded;
        // With the frequency left alone there is no table point to look up, so the request takes
        // the plain path and no frequency command is sent.
        if (m_frequency == 0) {
            m_automatic = false;
            m_frequencyUnchanged = true;
            m_factor = 1;
            return;
        }
        if (m_frequency < 0) {
            m_automatic = false;
            m_frequency = -m_frequency;
        }
        m_frequencyMHz = m_frequency;
        m_frequency = m_frequencyMHz * kHzPerMHz;
        // Catches NaN and infinity as well as a finite MHz value that overflows a float when
        // converted to Hz.
        if (!std::isfinite(m_frequency))
            mismatch();
    }

    void readAmplitude()
    {
        if (m_amplitude == 0) {
            // PrevAmp is 0 until a setting has been made and again after SetSG(0, 0), so "keep the
            // previous amplitude" has nothing to keep.
            if (m_roster.PrevAmp == 0) {
                ShowMessage(m_station, QStringLiteral("No previous value found !"), MessageFlags::Critical,
                            QStringLiteral("No Amplitude change ERROR"));
                EndProgram(m_station);
            }
            m_amplitudeUnchanged = true;
            // From here on the remembered V pp value stands in for the argument, and the flag
            // keeps it from being stored again.
            m_amplitude = m_roster.PrevAmp;
        } else if (m_amplitude < 0) {
            m_amplitude = -m_amplitude;
            m_okOnly = true;
        }
        if (!std::isfinite(m_amplitude))
            mismatch();
        // Such a value is 10 plus V rms, which cannot be compared with the V pp windows of the
        // attenuation table.
        if (m_amplitude > 10)
            m_automatic = false;
    }

    // The generator stays near its reference level from the flatness table; the attenuator does the rest.
    void compensatedOutput()
    {
        int point = 0;
        if (m_frequencyMHz > 0.1f) {
            // Table points lie 50 MHz apart, starting at index 1: 100 MHz gives 2, then point 3,
            // and 1000 MHz gives point 21. The divisor just below 50 pushes exact midpoints
            // upward: 25 MHz gives slightly more than 0.5 and rounds to 1, where an even 0.5 would
            // round to 0 in the default rounding mode.
            const double nearest = std::nearbyint(static_cast<double>(m_frequencyMHz) / 49.99999);
            // Tested while still a double, so a huge frequency is rejected before the conversion
            // to int and cannot index past the table.
            if (!(nearest + 1 <= kLastPoint))
                mismatch();
            point = static_cast<int>(nearest) + 1;
        }
        if (!m_amplitudeUnchanged)
            m_roster.PrevAmp = m_amplitude;
        // PrevAmp now holds the wanted scope amplitude in both cases, so an unchanged amplitude is
        // compensated afresh for a new frequency.
        const float v = m_roster.PrevAmp;

        m_factor = 1;
        int row = 0;
        float scale = 0;
        bool matched = false;
        for (const AttenuationStep &step : kAttenuation) {
            const float factor = m_family == Family::Sg5030 ? step.sg5030 : step.smeFluke;
            // A factor of 0 means this family does not use the row. For 0.6 V pp the SG 5030 gets
            // factor 5 and the others 4, with the output taken unscaled from the flatness table;
            // at 5 V pp the other families find no row and go on to the scaling below.
            if (factor != 0 && inWindow(step, v)) {
                m_factor = factor;
                row = step.row;
                scale = 1;
                matched = true;
                break;
            }
        }
        if (!matched) {
            // An amplitude outside every usable window is made without attenuation by scaling the
            // flatness level: with a reference of 3 V, 1.5 V pp gives a scale of 0.5. A zero
            // reference would divide by zero, so it ends the program.
            const float reference = m_roster.CompTable[0][0];
            if (reference == 0)
                mismatch();
            scale = v / reference;
        }
        m_output = scale * m_roster.CompTable[point][row];
        if (!std::isfinite(m_output))
            mismatch();
        m_rms = toRms(m_output);
    }

    void plainOutput()
    {
        // A new value of 11 means 1 V rms, about 2.83 V pp. A remembered amplitude is already in V
        // pp and may itself exceed 10, so it must not be decoded a second time.
        if (m_amplitude > 10 && !m_amplitudeUnchanged) {
            m_rms = m_amplitude - 10;
            m_output = static_cast<float>(kPeakToPeakPerRms * m_rms);
        } else {
            m_output = m_amplitude;
            m_rms = toRms(m_amplitude);
        }
        // Stores the decoded V pp value rather than the argument, which keeps PrevAmp in one unit
        // for later calls.
        if (!m_amplitudeUnchanged)
            m_roster.PrevAmp = m_output;
        // The generator supplies the full amplitude here, so an attenuation left from an earlier
        // call has to be removed.
        m_factor = 1;
    }

    // In automatic mode a setting beyond the generator's reach is a limit of the bench, told to the
    // caller; elsewhere it stays a fault that ends the program.
    QString benchLimit() const
    {
        // An empty result lets the setting go on. An unknown model has no listed reach and is not
        // limited here.
        const Reach *reach = reachOf(m_roster.SGModel);
        if (!m_station.tests.AutoMode || reach == nullptr)
            return {};
        const QString cannot = m_roster.SGName + QStringLiteral(" cannot deliver ");
        if (!m_frequencyUnchanged && (m_frequency < reach->minHz || m_frequency > reach->maxHz))
            return cannot + settingText(m_frequency, QStringLiteral("Hz"));
        // The limit applies to the level at the generator after compensation, which can differ
        // from the amplitude at the scope.
        if (m_output > reach->maxOutputVpp)
            return cannot + settingText(m_amplitude, QStringLiteral("V pp"));
        return {};
    }

    QString generatorCommand()
    {
        // On the compensated path the level depends on frequency, so it is sent even when the
        // scope amplitude stays the same.
        const bool sendAmplitude = !m_amplitudeUnchanged || m_automatic;
        QString command;
        switch (m_family) {
        case Family::Sme:
            // In automatic mode benchLimit has already turned such a setting away, so this stop
            // serves the other modes. The same holds for the two families below.
            if (m_output > 3.5f)
                mismatch();
            if (sendAmplitude)
                command += QStringLiteral("POW") + NumberText(m_rms) + QStringLiteral("V;");
            if (!m_frequencyUnchanged)
                command += QStringLiteral("FREQ") + NumberText(m_frequency) + QLatin1Char(';');
            break;
        case Family::Sg5030:
            if (m_output > 5.5f)
                mismatch();
            if (sendAmplitude)
                command += QStringLiteral("AMPL") + NumberText(m_output) + QLatin1Char(';');
            if (!m_frequencyUnchanged)
                command += QStringLiteral("FRE") + NumberText(m_frequency) + QLatin1Char(';');
            break;
        case Family::Fluke:
            if (m_rms > 1)
                mismatch();
            if (sendAmplitude)
                command += QStringLiteral("AP") + NumberText(m_rms) + QStringLiteral("V;");
            if (!m_frequencyUnchanged)
                command += QStringLiteral("FR") + NumberText(m_frequency) + QStringLiteral("HZ;");
            break;
        case Family::None:
            return {};
        }
        // Each setting ends by switching the output on, which also undoes the switch-off made
        // before an attenuator change.
        return command + outputCommand(m_family, true);
    }

    void driveGenerator()
    {
        // The command is built before anything is sent, so a mismatch ends the program with the
        // attenuator and generator untouched by this request.
        const QString command = generatorCommand();
        // The output goes off before the attenuator changes, so the new factor never meets the old
        // level with the signal on. After SetSG(0, 0) PrevAtt is 0, which no factor equals, so the
        // next setting sends the attenuation again.
        if (m_factor != m_roster.PrevAtt) {
            SGOutput(m_station, false);
            SetAttenuator(m_station, m_roster.AttDevice, m_factor);
            m_roster.PrevAtt = m_factor;
        }
        // An unknown model has no command, but the attenuator has still been set.
        if (command.isEmpty())
            return;
        DevWrite(m_station, m_roster.SGDevice, command);
        ReturnToLocal(m_station, m_roster.SGDevice);
    }

    void askOperator()
    {
        QString text = m_frequencyUnchanged
                           ? QStringLiteral("Dont Change the Frequency.")
                           : QStringLiteral("Frequency: ") + engWithPoint(m_frequency, QStringLiteral("Hz"), 0);
        text += QLatin1Char('\n');
        if (m_amplitudeUnchanged)
            text += QStringLiteral("Don't Change the Amplitude.");
        else
            text += QStringLiteral("Amplitude:  ") + engWithPoint(m_output, QStringLiteral("V pp"), 104) +
                    QStringLiteral(" (") + engWithPoint(m_rms, QStringLiteral("V rms"), 104).trimmed() +
                    QLatin1Char(')');
        // A negative amplitude gives a prompt without Cancel. Otherwise Cancel raises TestAborted
        // while SetSG still returns empty text, so callers must look at the flag.
        const int flags = MessageFlags::Exclamation | (m_okOnly ? MessageFlags::OkOnly : MessageFlags::OkCancel);
        if (ShowMessage(m_station, text, flags, QStringLiteral("Set the ") + m_roster.SGName) == MessageFlags::Cancel)
            m_station.tests.TestAborted = true;
    }

    [[noreturn]] void mismatch()
    {
        // Shows the values as they stand at the fault: the frequency is in Hz once converted, and
        // signs may already be removed.
        ShowMessage(m_station,
                    NumberText(m_frequency) + QLatin1Char(',') + NumberText(m_amplitude) +
                        QStringLiteral("\n\nCorrect problem and restart."),
                    MessageFlags::Critical, QStringLiteral("SetSG Parameter mismatch"));
        EndProgram(m_station);
    }

    Station &m_station;
    Roster &m_roster;
    const Family m_family;
    float m_frequency;      // MHz as given, Hz once converted
    float m_frequencyMHz = 0;
    float m_amplitude;
    // True selects the compensated path and also forces the amplitude to be sent.
    bool m_automatic = false;
    bool m_frequencyUnchanged = false;
    bool m_amplitudeUnchanged = false;
    bool m_okOnly = false;
    // Attenuation for this request; 1 passes the signal unreduced.
    float m_factor = 1;
    float m_output = 0;     // V pp at the generator
    float m_rms = 0;
};

} // namespace

QString SetSG(Station &station, float frequencyMHz, float amplitude)
{
    // Sends nothing to the instruments. Since both zeros are taken here, SgRequest never sees a
    // request that changes neither value.
    if (frequencyMHz == 0 && amplitude == 0) {
        station.roster.PrevAtt = 0;
        station.roster.PrevAmp = 0;
        return {};
    }
    return SgRequest(station, frequencyMHz, amplitude).run();
}

QString SetSGOrPrompt(Station &station, float frequencyMHz, float amplitudeVpp)
{
    // Zero and negative amplitudes go to SetSG even without a generator, because it knows the
    // previous value and the OK-only prompt.
    if (!(amplitudeVpp > 0 && station.roster.SGDevice == 0))
        return SetSG(station, frequencyMHz, amplitudeVpp);
    // A negative frequency merely selects the manual path, so the operator is shown its magnitude.
    QString text = frequencyMHz != 0
                       ? QStringLiteral("Frequency: ") +
                             FormatEng(std::fabs(frequencyMHz) * kHzPerMHz, QStringLiteral("Hz"), 1.1f)
                       : QStringLiteral("Don't change the Frequency.");
    text += QStringLiteral("\nAmplitude:  ") + FormatEng(amplitudeVpp, QStringLiteral("V pp"), 104) +
            QStringLiteral(" as seen on the scope.");
    if (ShowMessage(station, text, MessageFlags::OkCancel | MessageFlags::Exclamation,
                    QStringLiteral("Set the ") + station.roster.SGName)
        == MessageFlags::Cancel)
        station.tests.TestAborted = true;
    return {};
}

float SGMaxOutput(int sgModel)
{
    const Reach *reach = reachOf(sgModel);
    return reach ? reach->maxOutputVpp : 0.0f;
}

void SGOutput(Station &station, bool on)
{
    const QString command = outputCommand(familyOf(station.roster.SGModel), on);
    // Both checks are needed: the handle may be 0, and a generator that was found may have an
    // unknown model with no output command.
    if (station.roster.SGDevice == 0 || command.isEmpty())
        return;
    DevWrite(station, station.roster.SGDevice, command);
    Pause(station, 0.5f);
}

void ResetSG(Station &station)
{
    Roster &roster = station.roster;
    if (roster.SGDevice == 0) {
        // Asks for 0.05 MHz and 0.01 V pp. The minus sign selects the prompt with OK only, so a
        // reset cannot be cancelled.
        SetSG(station, 0.05f, -0.01f);
        return;
    }
    // The output goes off first, so the reset commands do not change a signal still feeding the
    // scope.
    SGOutput(station, false);
    const int device = roster.SGDevice;
    switch (familyOf(roster.SGModel)) {
    case Family::Sme:
        DevWrite(station, device, QStringLiteral("*RST"));
        DevWrite(station, device, QStringLiteral("UNIT:POW V"));
        DevWrite(station, device, QStringLiteral("POW 10 mV;FREQ 1E6"));
        break;
    case Family::Sg5030:
        DevWrite(station, device, QStringLiteral("REFREQ OFF;AMPL .01;FRE 1000"));
        ReturnToLocal(station, device);
        break;
    case Family::Fluke:
        DevWrite(station, device, QStringLiteral("CL"));
        // RO0 stands last, so the output is off once the new level and frequency are in place.
        DevWrite(station, device, QStringLiteral("AP10MV;FR1MZ;RO0"));
        break;
    case Family::None:
        break;
    }
    // The remembered values no longer match the instruments. Forgetting them forces the next SetSG
    // to name an amplitude and to send the attenuation again.
    SetSG(station, 0, 0);
    if (roster.AttDevice != 0) {
        DevWrite(station, roster.AttDevice, QStringLiteral("INIT"));
        ReturnToLocal(station, roster.AttDevice);
    }
}

void SetAttenuator(Station &station, int device, float factor)
{
    if (device == 0)
        return;
    DevWrite(station, device, QStringLiteral("ATT ") + FormatNumber(factor, 103));
    // The attenuator's relays need a moment; a plain blocking sleep, no window events.
    station.clock().sleep(0.001);
}
