/*
 * Turns a bench description, built in or read from a file, into sections of keys and text values,
 * and those into typed parameters. load() tries the built-in names before the file system. Both
 * ways end in fromText(), which parses the lines and, if the profile names a base, lays them over
 * it. The typed readers go through value(), so a missing entry falls back to the caller's default,
 * and scopeParams() uses them to fill the oscilloscope's parameters.
 */
#include "sim/BenchProfile.h"

#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

// Profiles name a base profile; this deep and no deeper (a loop of bases ends here).
constexpr int kMaxBaseDepth = 4;
// A profile is a few lines; anything far larger is not one.
constexpr qint64 kMaxProfileBytes = 1 << 20;

// The full bench of automatic mode. Errors are those of a healthy, calibrated bench.
const char *const kAutoProfile = R"(; The full bench of automatic mode
[Scope]
Address=1
Model=420A
[Attenuator]
Address=3
AccuracyError=0.002
[CalibrationGenerator]
Address=5
MarkerErrorPpm=1
AmplitudeError=0.001
[Calibrator]
Address=7
GainError=0.00005
OffsetError=0.00002
[Generator]
Model=SG5030
Address=28
LevelError=0.01
FlatnessPerGHz=-0.05
FrequencyErrorPpm=0.5
[Router1]
Address=20
[Router2]
Address=21
[Path]
SystemCables=1
LossPerGHz=0.08
CableDelayCH1=5.000E-9
CableDelayCH2=5.060E-9
CableDelayCH3=4.970E-9
CableDelayCH4=5.110E-9
CableDelayAUX=6.000E-9
)";

// The oscilloscope alone: every setting and every cable is the technician's.
const char *const kManualProfile = R"(; The oscilloscope alone
[Scope]
Address=1
Model=420A
[Path]
SystemCables=0
)";

struct ModelProfile
{
    // Must be written in lower case, because builtIn() compares it with lower-case text.
    const char *name;
    const char *model;
};

// One full bench per oscilloscope model.
const ModelProfile kModelProfiles[] = {
    {"tds410", "410"}, {"tds420", "420"}, {"tds460", "460"}, {"tds410a", "410A"},
    {"tds420a", "420A"}, {"tds430a", "430A"}, {"tds460a", "460A"},
};

// QMap's own look-up respects case, so this walks the keys and returns the spelling under which
// the entry is stored. An empty result means not found; fromText() accepts no empty key that could
// be confused with it.
QString findKey(const QMap<QString, QString> &map, const QString &key)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return QString();
}

} // namespace

QStringList BenchProfile::builtInNames()
{
    QStringList names{QStringLiteral("auto"), QStringLiteral("manual")};
    for (const ModelProfile &m : kModelProfiles)
        names.append(QLatin1String(m.name));
    return names;
}

// Ignores case and surrounding blanks in the name. An unknown name gives nothing and no error
// text, which load() takes as the sign to try a file.
std::optional<BenchProfile> BenchProfile::builtIn(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    std::optional<BenchProfile> profile;
    if (lower == QLatin1String("auto")) {
        profile = fromText(QString::fromLatin1(kAutoProfile));
    } else if (lower == QLatin1String("manual")) {
        profile = fromText(QString::fromLatin1(kManualProfile));
    } else {
        for (const ModelProfile &m : kModelProfiles) {
            if (lower == QLatin1String(m.name)) {
                // A model's bench is the automatic one with only the scope's model replaced:
                // tds460 changes 420A to 460. The built-in text must always parse, because the
                // result is used on the next line without a test.
                profile = fromText(QString::fromLatin1(kAutoProfile));
                profile->set(QStringLiteral("Scope"), QStringLiteral("Model"), QLatin1String(m.model));
            }
        }
    }
    if (profile)
        profile->m_name = lower;
    return profile;
}

// Built-in names win over files: a file called auto in the working directory is reached as ./auto,
// not as auto. The resulting name is the text as given for a file and the lower-case name for a
// built-in profile.
std::optional<BenchProfile> BenchProfile::load(const QString &nameOrPath, QString *error)
{
    if (std::optional<BenchProfile> profile = builtIn(nameOrPath))
        return profile;
    // Only a regular file: a FIFO would block the start and a device such as /dev/zero never end.
    if (!IsRegularOrMissing(nameOrPath)) {
        if (error)
            *error = QStringLiteral("The profile \"%1\" is not a regular file.").arg(nameOrPath);
        return std::nullopt;
    }
    // A missing file passes the test above and is reported here.
    if (!QFileInfo(nameOrPath).isReadable()) {
        if (error)
            *error = QStringLiteral("No built-in profile or readable file named \"%1\".").arg(nameOrPath);
        return std::nullopt;
    }
    const std::optional<QByteArray> text = ReadRegularFile(nameOrPath, kMaxProfileBytes);
    if (!text) {
        if (error)
            *error = QStringLiteral("The profile \"%1\" is too large.").arg(nameOrPath);
        return std::nullopt;
    }
    std::optional<BenchProfile> profile = fromText(QString::fromUtf8(*text), 0, error);
    if (profile)
        profile->m_name = nameOrPath;
    return profile;
}

std::optional<BenchProfile> BenchProfile::fromText(const QString &text, QString *error)
{
    return fromText(text, 0, error);
}

// Parses line by line into a new profile and stops at the first bad line. Trimming also removes
// the carriage return of files with Windows line ends. The base is laid underneath only after the
// last line, so [Profile] may stand anywhere in the text.
std::optional<BenchProfile> BenchProfile::fromText(const QString &text, int depth, QString *error)
{
    BenchProfile profile;
    QString section;
    int lineNumber = 0;
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QString line = rawLine.trimmed();
        // Only whole lines are comments. In "Address=1 ; scope" the value is "1 ; scope", which
        // number() cannot read.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A heading that repeats an earlier one in another case continues that section under
            // its first spelling, so [Scope] and [scope] fill one map.
            section = line.mid(1, line.size() - 2).trimmed();
            bool exists = false;
            for (auto it = profile.m_values.begin(); it != profile.m_values.end() && !exists; ++it) {
                if (it.key().compare(section, Qt::CaseInsensitive) == 0) {
                    section = it.key();
                    exists = true;
                }
            }
            // Creates the section even if no key follows, since has() counts an empty section as
            // present.
            if (!exists)
                profile.m_values[section];
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Rejects a line without an equals sign, one with nothing before it, and a key that comes
        // before the first section. Later equals signs belong to the value.
        if (equals <= 0 || section.isEmpty()) {
            if (error)
                *error = QStringLiteral("Line %1 of the profile is neither a [section] nor a key=value.").arg(lineNumber);
            return std::nullopt;
        }
        // A key given twice keeps its last value.
        profile.set(section, line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }

    const QString base = profile.value(QStringLiteral("Profile"), QStringLiteral("Base"));
    if (base.isEmpty())
        return profile;
    if (depth >= kMaxBaseDepth) {
        if (error)
            *error = QStringLiteral("Profiles name their bases too deeply (a loop?).");
        return std::nullopt;
    }
    // Bases come from the built-in profiles only; a file path is not accepted here.
    std::optional<BenchProfile> merged = builtIn(base);
    if (!merged) {
        if (error)
            *error = QStringLiteral("Unknown base profile \"%1\".").arg(base);
        return std::nullopt;
    }
    // This profile's entries win and the base supplies the rest. Over the base auto, a [Scope]
    // with Model=460A keeps Address=1, and an [Attenuator] with Present=0 disappears. Removing is
    // possible during the loop because it changes merged, not the map being walked.
    for (auto s = profile.m_values.begin(); s != profile.m_values.end(); ++s) {
        if (s.value().value(QStringLiteral("Present")).compare(QLatin1String("0")) == 0) {
            merged->remove(s.key());
            continue;
        }
        for (auto k = s.value().begin(); k != s.value().end(); ++k)
            merged->set(s.key(), k.key(), k.value());
    }
    return merged;
}

// A section counts as present unless its Present is exactly 0. This matters for profiles without a
// base, where such a section stays in the map.
bool BenchProfile::has(const QString &section) const
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (it.key().compare(section, Qt::CaseInsensitive) == 0)
            return it.value().value(findKey(it.value(), QStringLiteral("Present")), QStringLiteral("1")) != QLatin1String("0");
    }
    return false;
}

// The default stands in for a missing section or key only. A key written with nothing after the
// equals sign returns an empty text. Present is not consulted, so the values of a section switched
// off can still be read.
QString BenchProfile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (it.key().compare(section, Qt::CaseInsensitive) != 0)
            continue;
        const QString found = findKey(it.value(), key);
        return found.isEmpty() ? defaultValue : it.value().value(found);
    }
    return defaultValue;
}

// Text that is not a number in full gives the default. Qt reads the decimal point whatever the
// system's language, so 1.5 works and 1,5 does not.
double BenchProfile::number(const QString &section, const QString &key, double defaultValue) const
{
    bool ok = false;
    const double v = value(section, key).toDouble(&ok);
    return ok ? v : defaultValue;
}

qint64 BenchProfile::wholeNumber(const QString &section, const QString &key, qint64 defaultValue, qint64 lowest,
                                 qint64 highest) const
{
    // The range is tested while the value is still a double, because converting one that does not
    // fit the integer type is undefined. Qt also reads inf and nan as numbers, hence the test for
    // finite values. With 0 as the lowest, 2.9 gives 2 and -1 gives the default. The limits passed
    // by scopeParams() are those of int and uint32_t, which a double holds exactly.
    const double v = std::trunc(number(section, key, static_cast<double>(defaultValue)));
    if (!std::isfinite(v) || v < static_cast<double>(lowest) || v > static_cast<double>(highest))
        return defaultValue;
    return static_cast<qint64>(v);
}

// Any other text that is not empty means false, even if the default is true.
bool BenchProfile::flag(const QString &section, const QString &key, bool defaultValue) const
{
    const QString v = value(section, key).toLower();
    if (v.isEmpty())
        return defaultValue;
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on");
}

// Reuses the stored spelling of section and key, so that a different case replaces the entry
// instead of adding a second one the look-ups might miss. A section that does not exist yet is
// created.
void BenchProfile::set(const QString &section, const QString &key, const QString &value)
{
    QString sectionName = section;
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (it.key().compare(section, Qt::CaseInsensitive) == 0)
            sectionName = it.key();
    }
    QMap<QString, QString> &map = m_values[sectionName];
    const QString existing = findKey(map, key);
    map[existing.isEmpty() ? key : existing] = value;
}

void BenchProfile::remove(const QString &section)
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (it.key().compare(section, Qt::CaseInsensitive) == 0) {
            m_values.erase(it);
            // Leaves at once, because erasing has made the iterator invalid.
            return;
        }
    }
}

// Each reader gets the field's present value as its default, so a key left out keeps what
// TdsParams starts with.
TdsParams BenchProfile::scopeParams() const
{
    const QString s = QStringLiteral("Scope");
    TdsParams p;
    p.model = value(s, QStringLiteral("Model"), p.model).toUpper();
    p.firmware = value(s, QStringLiteral("Firmware"), p.firmware);
    p.olderFirmware = flag(s, QStringLiteral("OlderFirmware"), p.olderFirmware);
    // An unknown or missing word leaves the response unchanged.
    const QString response = value(s, QStringLiteral("Response")).toLower();
    if (response == QLatin1String("singlepole"))
        p.response = TdsResponse::SinglePole;
    else if (response == QLatin1String("gaussian"))
        p.response = TdsResponse::Gaussian;
    for (int i = 0; i < 4; ++i) {
        TdsChannelParams &c = p.channels[static_cast<size_t>(i)];
        // Channels count from 0 in the array and from 1 in the keys: index 0 reads CH1.GainError.
        const QString ch = QStringLiteral("CH%1.").arg(i + 1);
        c.gainError = number(s, ch + QStringLiteral("GainError"), c.gainError);
        c.offsetError = number(s, ch + QStringLiteral("OffsetError"), c.offsetError);
        c.bandwidth = number(s, ch + QStringLiteral("Bandwidth"), c.bandwidth);
        c.bandwidthLowScale = number(s, ch + QStringLiteral("BandwidthLowScale"), c.bandwidthLowScale);
        c.lowScaleLimit = number(s, ch + QStringLiteral("LowScaleLimit"), c.lowScaleLimit);
        c.skew = number(s, ch + QStringLiteral("Skew"), c.skew);
        c.noise = number(s, ch + QStringLiteral("Noise"), c.noise);
    }
    p.triggerSensitivityDiv = number(s, QStringLiteral("TriggerSensitivityDiv"), p.triggerSensitivityDiv);
    p.triggerSensitivityHighDiv = number(s, QStringLiteral("TriggerSensitivityHighDiv"), p.triggerSensitivityHighDiv);
    p.triggerHysteresisDiv = number(s, QStringLiteral("TriggerHysteresisDiv"), p.triggerHysteresisDiv);
    p.triggerLevelError = number(s, QStringLiteral("TriggerLevelError"), p.triggerLevelError);
    p.auxSensitivity = number(s, QStringLiteral("AuxSensitivity"), p.auxSensitivity);
    p.auxLevelError = number(s, QStringLiteral("AuxLevelError"), p.auxLevelError);
    p.timeBaseErrorPpm = number(s, QStringLiteral("TimeBaseErrorPpm"), p.timeBaseErrorPpm);
    p.longRecordOption = flag(s, QStringLiteral("LongRecordOption"), p.longRecordOption);
    p.probeCompAmplitude = number(s, QStringLiteral("ProbeCompAmplitude"), p.probeCompAmplitude);
    p.probeCompFrequency = number(s, QStringLiteral("ProbeCompFrequency"), p.probeCompFrequency);
    p.selfCalSeconds = number(s, QStringLiteral("SelfCalSeconds"), p.selfCalSeconds);
    p.selfCalResult = static_cast<int>(wholeNumber(s, QStringLiteral("SelfCalResult"), p.selfCalResult,
                                                   std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    p.noiseSeed = static_cast<uint32_t>(
        wholeNumber(s, QStringLiteral("NoiseSeed"), p.noiseSeed, 0, std::numeric_limits<uint32_t>::max()));
    p.servicePassword = value(s, QStringLiteral("ServicePassword"), p.servicePassword);
    p.errorLogEndsWithZero = value(s, QStringLiteral("ErrorLogEnd")) == QLatin1String("0");
    // Entries are numbered from 1 without gaps. With ErrorLog.1 and ErrorLog.3 only the first is
    // taken, and an entry with an empty value ends the list too.
    for (int n = 1;; ++n) {
        const QString entry = value(s, QStringLiteral("ErrorLog.%1").arg(n));
        if (entry.isEmpty())
            break;
        p.errorLog.append(entry);
    }
    return p;
}
