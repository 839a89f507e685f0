/*
 * Checks the signal on the scope's selected source and corrects it until its frequency and
 * amplitude lie within tolerance. prepare() stores the scope's settings and takes both first
 * readings. Each check then fills a Quantity with its texts, limits and callbacks, and one shared
 * loop, correct(), works from that. The order matters: the loop starts from the readings prepare()
 * left behind, and restore() sends back the replies prepare() stored. A cancelled check is passed
 * on through TestAborted, which leaves out the amplitude check but not the restoring.
 */
#include "scope/SourceVerification.h"

#include "bus/DeviceMessaging.h"
#include "equipment/SignalGenerator.h"
#include "core/Format.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Station.h"
#include "station/Roster.h"
#include "station/TestState.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kOpcTimeoutCode = 13;
constexpr float kHzPerMHz = 1000000.0f;
// A frequency reading in hertz above this counts as no measurement and becomes 0 MHz.
constexpr float kNoReading = 1E+15f;
constexpr float kLargeFrequencyError = 25.0f;
constexpr float kLargeAmplitudeError = 35.0f;
// The error in percent that a reading of 0 gives: |0 / wanted - 1| * 100. It is compared for
// equality, which works because 0 divided by a wanted value above 0 is exactly 0.
constexpr float kNothingMeasured = 100.0f;
// Pass numbers of the correction loop: the last automatic correction comes before kAskAgain; kSkip
// marks a pass whose reading was too far off to correct from.
constexpr int kAskAgain = 6;
constexpr int kSkip = 7;

// The most the generator can give (V pp); a correction beyond it would stop the program in the driver
// over what is most likely a bad cable or terminator.
constexpr float kAnyGeneratorMaxVpp = 10.0f;

// A model for which SGMaxOutput() gives nothing above 0 gets the general limit. A reach of 5 stays
// 5, while 20 is cut to 10.
float generatorMaxVpp(int model)
{
    const float reach = SGMaxOutput(model);
    return reach > 0 ? std::min(reach, kAnyGeneratorMaxVpp) : kAnyGeneratorMaxVpp;
}

// Cuts the units field out of a settings reply, since the scope only reports it and the rest is to
// be sent back as a command. TYPE FREQ;UNITS "Hz";SOURCE CH1 becomes TYPE FREQ;SOURCE CH1. With no
// semicolon after the field, everything from UNI on is dropped.
QString withoutUnits(const QString &reply)
{
    const qsizetype start = reply.indexOf(QLatin1String("UNI"));
    if (start < 0)
        return reply;
    const qsizetype end = reply.indexOf(QLatin1Char(';'), start);
    return end < 0 ? reply.left(start) : reply.left(start) + reply.mid(end + 1);
}

class SourceCheck
{
public:
    // The sign of device only carries the caller's choice about the warning, so the handle is its
    // absolute value. The frequency keeps its sign, because settle() treats 0 and negative values
    // differently.
    SourceCheck(Station &station, int device, float frequencyMHz)
        : m_station(station)
        , m_device(std::abs(device))
        , m_frequencyArgument(frequencyMHz)
    {
    }

    void prepare()
    {
        // The last three characters of the reply serve as the measurement source, CH1 for
        // instance.
        m_source = query(QStringLiteral("SEL?")).right(3);
        // With headers on, the replies are complete commands that can be written back later. They
        // must be off again before the first reading, because readValue() expects a bare number.
        write(QStringLiteral("HEAD ON"));
        m_meas1 = withoutUnits(query(QStringLiteral("MEASU:MEAS1?")));
        m_meas2 = withoutUnits(query(QStringLiteral("MEASU:MEAS2?")));
        m_immediate = withoutUnits(query(QStringLiteral("MEASU:IMM?")));
        m_method = query(QStringLiteral("MEASU:METH?"));
        m_acquisition = query(QStringLiteral("ACQ?"));
        write(QStringLiteral("HEAD OFF"));
        write(QStringLiteral("MEASU:IMM:TYP FREQ;SOU ") + m_source);
        write(QStringLiteral("MEASU:METH MINM"));
        // One settling serves both readings, so the first pass of either check does not measure
        // again.
        settle();
        m_frequency = readFrequency();
        write(QStringLiteral("MEASU:IMM:TYP PK2"));
        m_amplitude = readValue();
        write(QStringLiteral("ACQ:MODE SAM"));
    }

    void checkFrequency(float wanted, float tolerance, bool operatorMode);
    void checkAmplitude(float wanted, float tolerance, bool operatorMode, bool warnAbove35);

    // The on-screen measurements are not written here, because correct() puts them back before it
    // returns.
    void restore()
    {
        write(m_acquisition);
        write(m_immediate);
        write(m_method);
        DevWaitOpc(m_station, kOpcTimeoutCode);
    }

private:
    // What the correction loop measures and sets, and how it speaks of it.
    struct Quantity
    {
        QString title;           // "Frequency": the boxes' titles
        QString name;            // "frequency": the boxes' texts
        QString immediateType;   // the scope's immediate measurement while correcting
        QString screenType;      // the measurement shown on screen while the operator corrects
        QString target;          // the end of the operator's instruction: what to set it to
        // Points at m_frequency or m_amplitude: the first pass finds the reading of prepare()
        // there, later passes overwrite it.
        float *measured = nullptr;
        // Settles the scope again and returns a new reading in the unit of the wanted value, MHz
        // or V.
        std::function<float()> remeasure;
        // Whether an error is large enough to ask first whether the set-up is right.
        std::function<bool(float)> tooFar;
        QString tooFarText;
        // Sets the generator to a corrected value; false when it cannot give it.
        std::function<bool(float)> apply;
        // The next correction starts from a value the generator refused (the frequency's way).
        bool keepsRefusedSetting = false;
    };

    // Corrects through the generator, or asks the operator, until the reading is within tolerance.
    void correct(const Quantity &q, float wanted, float tolerance, bool operatorMode);

    QString query(const QString &text) { return DevQuery(m_station, m_device, text); }
    void write(const QString &text) { DevWrite(m_station, m_device, text); }
    // A reply that is not a number becomes 0, which correct() sees as an error of 100 %.
    float readValue() { return query(QStringLiteral("MEASU:IMM:VAL?")).trimmed().toFloat(); }
    float readFrequency()
    {
        const float hertz = readValue();
        return hertz > kNoReading ? 0.0f : hertz / kHzPerMHz;
    }

    // Goes by the frequency the caller gave, in MHz, not by the measured one. 10 sets the trigger
    // level, averages 16 records and pauses for 2; 0.0001 (100 Hz) does the same and pauses for 2
    // more; 80 does not average but pauses for 6. At 0 or below the trigger command is left out
    // and the averaging stays.
    void settle()
    {
        const float f = m_frequencyArgument;
        if (f >= 0.0001f)
            write(QStringLiteral("TRIG:MAI SETL"));
        if (f <= 50) {
            write(QStringLiteral("ACQ:MODE AVE;NUMAV 16"));
            Pause(m_station, 2);
        }
        // 100 Hz markers and below: sixteen averaged records take longer than the pause above.
        if (f > 0 && f <= 0.0001f)
            Pause(m_station, 2);
        if (f > 50)
            Pause(m_station, 6);
    }

    int ask(const QString &text, int buttons, const QString &title)
    {
        return ShowMessage(m_station, text, buttons | MessageFlags::Critical, title);
    }
    // Turns the answer that means stop into TestAborted and tells the caller to leave its loop.
    // The stopping answer differs by box: No in the yes/no questions, Cancel in the operator's
    // instruction.
    bool abortedBy(int answer, int stopAnswer)
    {
        if (answer != stopAnswer)
            return false;
        m_station.tests.TestAborted = true;
        return true;
    }
    bool generatorPresent() const { return m_station.roster.SGDevice != 0; }
    QString tryAgainText(const QString &what, float tolerance) const
    {
        return QStringLiteral("Unable set the ") + m_station.roster.SGName + QLatin1Char(' ') + what
               + QStringLiteral(" to within") + FormatNumber(tolerance, 103) + QStringLiteral("%.\n\nDo you wish to try again ?");
    }
    // Lets the operator watch the quantity while adjusting it. The flag makes restoreDisplay() do
    // nothing unless the display was really changed.
    void showOnScreen(const QString &type)
    {
        write(QStringLiteral("MEASU:MEAS1:TYPE ") + type + QStringLiteral(";SOU ") + m_source + QStringLiteral(";STATE ON"));
        write(QStringLiteral("MEASU:MEAS2:STATE OFF"));
        m_displayChanged = true;
    }
    void restoreDisplay()
    {
        if (!m_displayChanged)
            return;
        write(m_meas1);
        write(m_meas2);
        m_displayChanged = false;
    }

    Station &m_station;
    int m_device;
    float m_frequencyArgument;
    QString m_source;
    QString m_meas1;
    QString m_meas2;
    QString m_immediate;
    QString m_method;
    QString m_acquisition;
    float m_frequency = 0;
    float m_amplitude = 0;
    bool m_displayChanged = false;
};

void SourceCheck::checkFrequency(float wanted, float tolerance, bool operatorMode)
{
    Quantity q;
    q.title = QStringLiteral("Frequency");
    q.name = QStringLiteral("frequency");
    q.immediateType = QStringLiteral("FREQ");
    q.screenType = QStringLiteral("FREQ");
    q.target = QStringLiteral(" frequency to ") + FormatEng(wanted * kHzPerMHz, QStringLiteral(";Hz"), 103) + QStringLiteral(".");
    q.measured = &m_frequency;
    q.remeasure = [this]() {
        settle();
        const float megahertz = readFrequency();
        write(QStringLiteral("ACQ:MODE SAM"));
        Pause(m_station, 1);
        return megahertz;
    };
    // In operator mode a large frequency error leads straight to the instruction box.
    q.tooFar = [operatorMode](float error) { return error > kLargeFrequencyError && !operatorMode; };
    q.tooFarText = QStringLiteral("The frequency error is greater than 25% !\nThe cause is probably an incorrect setup. "
                                  "\n\nDo you wish to continue ?");
    // An empty text from SetSG() counts as success.
    q.apply = [this](float megahertz) { return SetSG(m_station, megahertz, 0).isEmpty(); };
    q.keepsRefusedSetting = true;
    correct(q, wanted, tolerance, operatorMode);
}

void SourceCheck::checkAmplitude(float wanted, float tolerance, bool operatorMode, bool warnAbove35)
{
    Quantity q;
    q.title = QStringLiteral("Amplitude");
    q.name = QStringLiteral("amplitude");
    q.immediateType = QStringLiteral("PK2PK");
    q.screenType = QStringLiteral("PK2");
    q.target = QStringLiteral(" amplitude to") + FormatEng(wanted, QStringLiteral("V"), 103) + QStringLiteral(" P-P.");
    q.measured = &m_amplitude;
    q.remeasure = [this]() {
        settle();
        const float volts = readValue();
        write(QStringLiteral("ACQ:MODE SAM"));
        return volts;
    };
    // An error of exactly 100 % is asked about even in operator mode or with the 35 % warning off.
    // With a generator present this also keeps a reading of 0 away from the division in correct().
    q.tooFar = [operatorMode, warnAbove35](float error) {
        return (error > kLargeAmplitudeError && !operatorMode && warnAbove35) || error == kNothingMeasured;
    };
    q.tooFarText = QStringLiteral("The amplitude error is greater than 35% !\nThe cause is probably a bad or not connected "
                                  "50 ohm terminator or an incorrect setup. \n\nDo you wish to continue ?");
    // A correction the generator cannot give is not sent; the operator is asked instead.
    const float reach = generatorMaxVpp(m_station.roster.SGModel);
    q.apply = [this, reach](float volts) { return !(volts > reach) && SetSG(m_station, 0, volts).isEmpty(); };
    correct(q, wanted, tolerance, operatorMode);
}

// Each pass compares a reading with the limit and then ends, sets the generator or asks the
// operator. With a generator, passes 1 to 5 correct and pass 6 asks whether to go on. Yes sets k
// to 1, which the top of the loop raises to 2, so later rounds have four corrections.
void SourceCheck::correct(const Quantity &q, float wanted, float tolerance, bool operatorMode)
{
    const QString title = q.title + QStringLiteral(" Error");
    // prepare() leaves the scope measuring peak-to-peak, so the type must be set before a new
    // reading is taken.
    write(QStringLiteral("MEASU:IMM:TYP ") + q.immediateType);
    float setting = wanted;
    int k = 0;
    bool firstPass = true;
    while (true) {
        ++k;
        if (!firstPass)
            *q.measured = q.remeasure();
        firstPass = false;
        const float measured = *q.measured;
        // wanted is above 0 here, because checked() turns a value of 0 away. An error equal to the
        // tolerance passes.
        const float error = std::fabs(measured / wanted - 1) * 100;
        if (error <= tolerance)
            break;
        if (q.tooFar(error)) {
            if (abortedBy(ask(q.tooFarText, MessageFlags::YesNo, QStringLiteral("Large ") + title), MessageFlags::No))
                break;
            // Going on after a large error leads to a new reading, not to a correction: kSkip
            // passes by both branches below and setting stays as it was.
            if (generatorPresent())
                k = kSkip;
        }
        if (generatorPresent() && !operatorMode) {
            if (k < kAskAgain) {
                // Scales the last setting by wanted over measured. With 1 wanted and set but 0.8
                // measured, the next setting is 1.25; if that gives 0.98, the one after is about
                // 1.276.
                const float corrected = wanted * setting / measured;
                const bool applied = q.apply(corrected);
                if (applied || q.keepsRefusedSetting)
                    setting = corrected;
                if (applied)
                    continue;
                // A refused value ends the automatic passes and asks at once. For the amplitude,
                // setting keeps the last accepted value: 5 wanted and set but 2 measured calls for
                // 12.5, above the limit of 10, so setting stays 5.
                k = kAskAgain;
            }
            if (k == kAskAgain
                && abortedBy(ask(tryAgainText(q.name, tolerance), MessageFlags::YesNo, title), MessageFlags::No))
                break;
            k = 1;
            continue;
        }
        QString text = QStringLiteral("The ") + q.name + QStringLiteral(" is out of limit!\n")
                       + (wanted > measured ? QStringLiteral("In") : QStringLiteral("De")) + QStringLiteral("crease the ")
                       + (operatorMode ? QStringLiteral("signal") : m_station.roster.SGName + QStringLiteral(" output"))
                       + q.target;
        if (operatorMode)
            text += QStringLiteral("\n\nTry again ?");
        // Can hold on the first pass only, since k is 2 on the passes that follow an answer.
        if (k == 1)
            showOnScreen(q.screenType);
        const int answer = ask(text, operatorMode ? MessageFlags::YesNoCancel : MessageFlags::OkCancel, title);
        // Cancel aborts the test. No, offered only in operator mode, ends the correction and lets
        // the test go on. OK or Yes measures again.
        if (abortedBy(answer, MessageFlags::Cancel) || answer == MessageFlags::No)
            break;
        k = 1;
    }
    restoreDisplay();
}

// A value of 0, or a negative one with a generator present, means: do not check.
bool checked(Station &station, float value, float tolerance)
{
    if (value == 0 || tolerance == 0)
        return false;
    return value > 0 || station.roster.SGDevice == 0;
}

} // namespace

// The checks receive absolute values, because the signs are used up here: a tolerance of -3
// becomes a limit of 3 % with the operator correcting.
void VerifySource(Station &station, int device, float frequencyMHz, float frequencyTolerance, float amplitudeVpp,
                  float amplitudeTolerance)
{
    SourceCheck check(station, device, frequencyMHz);
    check.prepare();
    if (checked(station, frequencyMHz, frequencyTolerance))
        check.checkFrequency(std::fabs(frequencyMHz), std::fabs(frequencyTolerance), frequencyTolerance < 0);
    if (checked(station, amplitudeVpp, amplitudeTolerance) && !station.tests.TestAborted)
        check.checkAmplitude(std::fabs(amplitudeVpp), std::fabs(amplitudeTolerance), amplitudeTolerance < 0, device >= 0);
    check.restore();
}
