/*
 * Loads two correction tables from text files in the calibration folder into the roster: the
 * flatness table named after SGName and, if a file is named for it, the skew table. Both go
 * through one reader that hands over number after number, while each loader decides where a number
 * belongs. A complete read sets the table's loaded flag and enters the file in the run's record;
 * any other result is put to the operator, who may go on without the data or end the program.
 */
#include "equipment/CompensationFiles.h"

#include "core/DataFolders.h"
#include "station/EndProgram.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "core/RegularFile.h"
#include "station/Station.h"
#include "station/Roster.h"
#include "station/RunRecord.h"
#include "station/RunRecorder.h"
#include "station/TestState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <limits>

namespace {

enum class ReadResult { Complete, NotFound, Short, Faulty };

// The numbers of a correction file one by one, separated by commas, blanks or line ends. Only as much
// of the file is read as the numbers asked for need.
class NumberFile
{
public:
    // Only a reference is kept, so the file must be open already and outlive this object.
    explicit NumberFile(QFile &file)
        : m_file(file)
    {
    }

    enum class Next { Number, End, Bad };

    Next next(float &value)
    {
        QByteArray token;
        char c = 0;
        while (m_file.getChar(&c)) {
            if (isSeparator(c)) {
                // A run of separators counts as one: "1,,2" gives 1 and 2, and an empty field is
                // not read as zero.
                if (token.isEmpty())
                    continue;
                return parse(token, value);
            }
            // Stops a file without separators from being gathered into memory whole: 64 characters
            // are accepted, the 65th makes the token bad.
            if (token.size() >= kMaxToken)
                return Next::Bad;
            token.append(c);
        }
        // getChar fails both at the end and on a read error; only the error state tells them
        // apart.
        if (m_file.error() != QFileDevice::NoError)
            return Next::Bad;
        // The last number needs no separator after it.
        return token.isEmpty() ? Next::End : parse(token, value);
    }

private:
    static constexpr qsizetype kMaxToken = 64;

    static bool isSeparator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static Next parse(const QByteArray &token, float &value)
    {
        static const QRegularExpression kNumber(
            QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
        const QString text = QString::fromLatin1(token);
        if (!kNumber.match(text).hasMatch())
            return Next::Bad;
        bool ok = false;
        const double number = text.toDouble(&ok);
        // The range is checked while the number is still a double, because converting one beyond
        // the float range is undefined; 1e39 is therefore bad.
        if (!ok || !std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
            return Next::Bad;
        value = static_cast<float>(number);
        return Next::Number;
    }

    QFile &m_file;
};

// A file name taken from an instrument's reply must stay inside the calibration folder.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

// Reads count numbers into store(index, value) in file order.
ReadResult readNumbers(const QString &fileName, int count, const std::function<void(int, float)> &store)
{
    // A refused name is reported like a missing file and never reaches the disk.
    if (!isPlainFileName(fileName))
        return ReadResult::NotFound;
    const QString path = QDir(CalibrationFolder()).filePath(fileName);
    if (!QFileInfo::exists(path))
        return ReadResult::NotFound;
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return ReadResult::Faulty;
    NumberFile numbers(file);
    // Numbers beyond count are neither read nor checked, so a longer file is still Complete.
    for (int i = 0; i < count; ++i) {
        float value = 0;
        switch (numbers.next(value)) {
        case NumberFile::Next::Number:
            // Each number is stored at once, so a file that breaks off leaves the earlier ones in
            // the table. The loaders set their flag only on Complete.
            store(i, value);
            break;
        case NumberFile::Next::End:
            return ReadResult::Short;
        case NumberFile::Next::Bad:
            return ReadResult::Faulty;
        }
    }
    return ReadResult::Complete;
}

// The file goes into the run's record with the time it was last changed.
void recordLoaded(Station &station, const QString &fileName)
{
    const QFileInfo file(QDir(CalibrationFolder()).filePath(fileName));
    QList<RecordFile> &files = station.results.record().compensationFiles;
    // Loading the same file again replaces its entry, so the record holds the name once, with the
    // latest time.
    files.removeIf([&fileName](const RecordFile &f) { return f.name == fileName; });
    files.append({fileName, file.lastModified().toUTC()});
}

QString firstLine(ReadResult result, const QString &what)
{
    switch (result) {
    case ReadResult::NotFound:
        return QStringLiteral("Comp data file for ") + what + QStringLiteral(" not found.");
    case ReadResult::Short:
        return QStringLiteral("Corrupt or faulty Comp data file for ") + what + QLatin1Char('.');
    case ReadResult::Faulty:
    case ReadResult::Complete:
        break;
    }
    return QStringLiteral("Unknown error");
}

// OK goes on without the data; Cancel ends the program.
void reportFailure(Station &station, ReadResult result, const QString &what, const QString &testName,
                   const QString &title)
{
    const QString text = firstLine(result, what) + QStringLiteral("\nAuto mode for ") + testName +
                         QStringLiteral(" test disabled.\n\nCancel terminates this application.");
    // On OK the function returns and loading carries on, so a failed flatness file does not keep
    // the skew file from being read.
    if (ShowMessage(station, text, MessageFlags::OkCancel | MessageFlags::Critical, title) == MessageFlags::Cancel)
        EndProgram(station);
}

void loadFlatness(Station &station)
{
    Roster &roster = station.roster;
    // The file must hold this many groups of kCompRows numbers; with model 5030 the table's
    // entries past the first 12 are left as they were.
    const int pairs = roster.SGModel == 5030 ? 12 : Roster::kCompPoints;
    // The numbers of one point stand together in the file: if kCompRows is 2, number 5 (counted
    // from 0) goes to CompTable[2][1].
    const ReadResult result =
        readNumbers(roster.SGName + QStringLiteral(".dat"), pairs * Roster::kCompRows,
                    [&roster](int i, float value) { roster.CompTable[i / Roster::kCompRows][i % Roster::kCompRows] = value; });
    if (result == ReadResult::Complete) {
        station.tests.CompDataLoaded = true;
        recordLoaded(station, roster.SGName + QStringLiteral(".dat"));
    }
    else
        reportFailure(station, result, roster.SGName, QStringLiteral("Bandwidth"), QStringLiteral("SG Comp file error"));
}

void loadSkew(Station &station)
{
    Roster &roster = station.roster;
    // No skew file is a normal case: no message appears and SkewDataLoaded is left alone.
    if (roster.SkewFileName.isEmpty())
        return;
    constexpr int n = Roster::kSkewChannels;
    const ReadResult result = readNumbers(roster.SkewFileName, n * n, [&roster](int i, float value) {
        // The file runs row by row and the table is indexed from 1: with n = 4, number 5 goes to
        // SkewTable[2][2]. Row 0 and column 0 are not written.
        roster.SkewTable[1 + i / n][1 + i % n] = value;
    });
    if (result == ReadResult::Complete) {
        station.tests.SkewDataLoaded = true;
        recordLoaded(station, roster.SkewFileName);
    }
    else
        reportFailure(station, result, QStringLiteral("Skew"), QStringLiteral("Delay Between Channels"),
                      QStringLiteral("Skew Comp file error"));
}

} // namespace

void LoadCompFiles(Station &station)
{
    loadFlatness(station);
    loadSkew(station);
}
