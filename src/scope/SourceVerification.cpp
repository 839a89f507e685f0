#include "scope/SourceVerification.h"

#include "bus/DeviceMessaging.h"
#include "equipment/SignalGenerator.h"
#include "core/Format.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Station.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kOpcTimeoutCode = 13;
constexpr float kHzPerMHz = 1000000.0f;
constexpr float kNoReading = 1E+15f;
constexpr float kLargeFrequencyError = 25.0f;
constexpr float kLargeAmplitudeError = 35.0f;
constexpr float kNothingMeasured = 100.0f;
// Pass numbers of the correction loop: the last automatic correction comes before kAskAgain; kSkip
// marks a pass whose reading was too far off to correct from.
constexpr int kAskAgain = 6;
constexpr int kSkip = 7;

// The most the generator can give (V pp); a correction beyond it would stop the program in the driver
// over what is most likely a bad cable or terminator.
constexpr float kAnyGeneratorMaxVpp = 10.0f;

float generatorMaxVpp(int model)
{
    const float reach = SGMaxOutput(model);
    return reach > 0 ? std::min(reach, kAnyGeneratorMaxVpp) : kAnyGeneratorMaxVpp;
}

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
    SourceCheck(Station &station, int device, float frequencyMHz)
        : m_station(station)
        , m_device(std::abs(device))
        , m_frequencyArgument(frequencyMHz)
    {
    }

    void prepare()
    {
        m_source = query(QStringLiteral("SEL?")).right(3);
        write(QStringLiteral("HEAD ON"));
        m_meas1 = withoutUnits(query(QStringLiteral("MEASU:MEAS1?")));
        m_meas2 = withoutUnits(query(QStringLiteral("MEASU:MEAS2?")));
        m_immediate = withoutUnits(query(QStringLiteral("MEASU:IMM?")));
        m_method = query(QStringLiteral("MEASU:METH?"));
        m_acquisition = query(QStringLiteral("ACQ?"));
        write(QStringLiteral("HEAD OFF"));
        write(QStringLiteral("MEASU:IMM:TYP FREQ;SOU ") + m_source);
        write(QStringLiteral("MEASU:METH MINM"));
        settle();
        m_frequency = readFrequency();
        write(QStringLiteral("MEASU:IMM:TYP PK2"));
        m_amplitude = readValue();
        write(QStringLiteral("ACQ:MODE SAM"));
    }

    void checkFrequency(float wanted, float tolerance, bool operatorMode);
    void checkAmplitude(float wanted, float tolerance, bool operatorMode, bool warnAbove35);

    void restore()
    {
        write(m_acquisition);
        write(m_immediate);
        write(m_method);
        DevWaitOpc(m_station, kOpcTimeoutCode);
    }

private:
    QString query(const QString &text) { return DevQuery(m_station, m_device, text); }
    void write(const QString &text) { DevWrite(m_station, m_device, text); }
    float readValue() { return query(QStringLiteral("MEASU:IMM:VAL?")).trimmed().toFloat(); }
    float readFrequency()
    {
        const float hertz = readValue();
        return hertz > kNoReading ? 0.0f : hertz / kHzPerMHz;
    }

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
    const QString title = QStringLiteral("Frequency Error");
    write(QStringLiteral("MEASU:IMM:TYP FREQ"));
    float setting = wanted;
    int k = 0;
    bool firstPass = true;
    while (true) {
        ++k;
        if (!firstPass) {
            settle();
            const float hertz = readValue();
            write(QStringLiteral("ACQ:MODE SAM"));
            Pause(m_station, 1);
            m_frequency = hertz > kNoReading ? 0.0f : hertz / kHzPerMHz;
        }
        firstPass = false;
        const float error = std::fabs(m_frequency / wanted - 1) * 100;
        if (error <= tolerance)
            break;
        if (error > kLargeFrequencyError && !operatorMode) {
            const int answer = ask(QStringLiteral("The frequency error is greater than 25% !\nThe cause is probably an "
                                                  "incorrect setup. \n\nDo you wish to continue ?"),
                                   MessageFlags::YesNo, QStringLiteral("Large Frequency Error"));
            if (abortedBy(answer, MessageFlags::No))
                break;
            if (generatorPresent())
                k = kSkip;
        }
        if (generatorPresent() && !operatorMode) {
            if (k < kAskAgain) {
                setting = wanted * setting / m_frequency;
                // A correction the generator cannot give is not made; the operator is asked instead.
                if (SetSG(m_station, setting, 0).isEmpty())
                    continue;
                k = kAskAgain;
            }
            if (k == kAskAgain) {
                if (abortedBy(ask(tryAgainText(QStringLiteral("frequency"), tolerance),
                                  MessageFlags::YesNo, title), MessageFlags::No))
                    break;
                k = 1;
            } else {
                k = 1;
            }
            continue;
        }
        QString text = QStringLiteral("The frequency is out of limit!\n")
                       + (wanted > m_frequency ? QStringLiteral("In") : QStringLiteral("De")) + QStringLiteral("crease the ")
                       + (operatorMode ? QStringLiteral("signal") : m_station.roster.SGName + QStringLiteral(" output"))
                       + QStringLiteral(" frequency to ") + FormatEng(wanted * kHzPerMHz, QStringLiteral(";Hz"), 103)
                       + QStringLiteral(".");
        if (operatorMode)
            text += QStringLiteral("\n\nTry again ?");
        if (k == 1)
            showOnScreen(QStringLiteral("FREQ"));
        const int answer = ask(text, operatorMode ? MessageFlags::YesNoCancel : MessageFlags::OkCancel, title);
        if (abortedBy(answer, MessageFlags::Cancel) || answer == MessageFlags::No)
            break;
        k = 1;
    }
    restoreDisplay();
}

void SourceCheck::checkAmplitude(float wanted, float tolerance, bool operatorMode, bool warnAbove35)
{
    const QString title = QStringLiteral("Amplitude Error");
    write(QStringLiteral("MEASU:IMM:TYP PK2PK"));
    float setting = wanted;
    int k = 0;
    bool firstPass = true;
    while (true) {
        ++k;
        if (!firstPass) {
            settle();
            m_amplitude = readValue();
            write(QStringLiteral("ACQ:MODE SAM"));
        }
        firstPass = false;
        const float error = std::fabs(m_amplitude / wanted - 1) * 100;
        if (error <= tolerance)
            break;
        if ((error > kLargeAmplitudeError && !operatorMode && warnAbove35) || error == kNothingMeasured) {
            const int answer = ask(QStringLiteral("The amplitude error is greater than 35% !\nThe cause is probably a bad or "
                                                  "not connected 50 ohm terminator or an incorrect setup. \n\nDo you wish "
                                                  "to continue ?"),
                                   MessageFlags::YesNo, QStringLiteral("Large Amplitude Error"));
            if (abortedBy(answer, MessageFlags::No))
                break;
            if (generatorPresent())
                k = kSkip;
        }
        if (generatorPresent() && !operatorMode) {
            const float corrected = k < kAskAgain ? wanted * setting / m_amplitude : 0.0f;
            // A correction the generator cannot give is not sent; the operator is asked instead.
            const bool beyondGenerator = corrected > generatorMaxVpp(m_station.roster.SGModel);
            if (k < kAskAgain && !beyondGenerator && SetSG(m_station, 0, corrected).isEmpty()) {
                setting = corrected;
            } else if (k <= kAskAgain) {
                if (abortedBy(ask(tryAgainText(QStringLiteral("amplitude"), tolerance),
                                  MessageFlags::YesNo, title), MessageFlags::No))
                    break;
                k = 1;
            } else {
                k = 1;
            }
            continue;
        }
        QString text = QStringLiteral("The amplitude is out of limit!\n")
                       + (m_amplitude >= wanted ? QStringLiteral("De") : QStringLiteral("In")) + QStringLiteral("crease the ")
                       + (operatorMode ? QStringLiteral("signal") : m_station.roster.SGName + QStringLiteral(" output"))
                       + QStringLiteral(" amplitude to") + FormatEng(wanted, QStringLiteral("V"), 103) + QStringLiteral(" P-P.");
        if (operatorMode)
            text += QStringLiteral("\n\nTry again ?");
        if (k == 1)
            showOnScreen(QStringLiteral("PK2"));
        const int answer = ask(text, operatorMode ? MessageFlags::YesNoCancel : MessageFlags::OkCancel, title);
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
