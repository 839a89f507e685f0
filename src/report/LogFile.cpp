#include "report/LogFile.h"

#include "core/DataFolders.h"
#include "station/Forms.h"
#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "core/RegularFile.h"
#include "station/Station.h"
#include "station/TestCatalogue.h"
#include "station/LogState.h"
#include "station/ScopeState.h"
#include "core/Calendar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <string_view>

namespace {

// Message-box flags used here.

// A run of spaces is stored as code 1 and the character whose code is the run's length + 30. The count
// character must stay in the 8-bit set, so a longer run is stored as several runs.
constexpr char16_t kRunCode = 1;
constexpr int kCountOffset = 30;
constexpr int kShortestRun = 3;
constexpr int kLongestRun = 0xFF - kCountOffset;

struct WordCode
{
    char16_t code;
    const char16_t *word;
};

// Replaced in this order when packing.
constexpr WordCode kWordCodes[] = {
    {2, u"VERTICAL SCALE"},
    {3, u" - "},
    {4, u"MEASURED"},
    {5, u" mV"},
    {6, u" \u00B5V"},
    {7, u"div"},
    {8, u" MHz"},
    {14, u"LIMIT"},
    {15, u"PASS"},
    {16, u"FAIL"},
};

// Checked in this order; the full stop has its own message.
constexpr char16_t kIllegalNameCharacters[] = u".\\/:*?\"<>|";

constexpr int kHeaderWidth = 72;
constexpr int kFieldUnderscores = 62;

// A log holds a few hundred lines and a status file 27 characters; anything far larger is not one of
// ours and is refused rather than read into memory.
constexpr qint64 kLargestLog = 32 * 1024 * 1024;
constexpr qint64 kLargestStatusFile = 4096;
// The largest expanded text an import builds: twice as many characters as the largest log has bytes.
// Our own lines expand about 1.55 times, so every log within the file bound imports whole; a crafted
// file of packed space runs (two bytes for 225 spaces) is still refused.
constexpr qsizetype kLargestLogText = 2 * kLargestLog;

// The reopening of an imported log is retried on the operator's word, but not for ever.
constexpr int kReopenTries = 10;

const QString kNotAvailable = QStringLiteral("N/A");

QString packWords(QString text)
{
    for (const WordCode &entry : kWordCodes)
        text.replace(QString::fromUtf16(entry.word), QString(QChar(entry.code)));
    return text;
}

constexpr char16_t kHighestWordCode = 16;

const char16_t *wordOfCode(QChar c)
{
    if (c.unicode() > kHighestWordCode)
        return nullptr;
    for (const WordCode &entry : kWordCodes)
        if (c.unicode() == entry.code)
            return entry.word;
    return nullptr;
}

// Lines end with CR LF in our files; a lone CR or LF from elsewhere ends a line too. A line end after
// the last line does not start another.
template <typename Visit>
void forEachLine(QByteArrayView data, Visit &&visit)
{
    qsizetype start = 0;
    const qsizetype size = data.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        visit(data.sliced(start, i - start));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        visit(data.sliced(start));
}

// Walks a packed line: sink.spaces(count) for a run of spaces, sink.word(text) for a word code and
// sink.character(c) for every other character. codeAt(i) is the code of the line's i-th character.
template <typename CodeAt, typename Sink>
void walkPacked(qsizetype size, CodeAt &&codeAt, Sink &sink)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = codeAt(i);
        if (c == kRunCode && i + 1 < size) {
            const int count = codeAt(i + 1) - kCountOffset;
            if (count >= 0 && count <= kLongestRun) {
                sink.spaces(count);
                ++i;
                continue;
            }
        }
        if (const char16_t *word = wordOfCode(QChar(c)))
            sink.word(QStringView(word));
        else
            sink.character(QChar(c));
    }
}

struct TextSink
{
    QString &text;
    void spaces(int count) { text.resize(text.size() + count, QLatin1Char(' ')); }
    void word(QStringView word) { text += word; }
    void character(QChar c) { text += c; }
};

struct LengthSink
{
    qsizetype length = 0;
    void spaces(int count) { length += count; }
    void word(QStringView word) { length += word.size(); }
    void character(QChar) { ++length; }
};

char16_t latin1CodeAt(QByteArrayView line, qsizetype i)
{
    return static_cast<unsigned char>(line[i]);
}

// The display text of a ".log" file: its lines expanded and joined with CR LF. Two bytes of a packed
// run stand for up to 225 spaces, so the expanded size is measured before anything is built: a text
// beyond what the display ever held is no log of ours and is refused as corrupt.
std::optional<QString> readLogText(const QString &path)
{
    const std::optional<QByteArray> data = ReadRegularFile(path, kLargestLog);
    if (!data)
        return std::nullopt;
    qsizetype total = 0;
    bool fits = true;
    forEachLine(*data, [&](QByteArrayView line) {
        if (!fits)
            return;
        LengthSink length;
        walkPacked(line.size(), [line](qsizetype i) { return latin1CodeAt(line, i); }, length);
        total += length.length + 2;
        fits = total <= kLargestLogText;
    });
    if (!fits)
        return std::nullopt;

    QString text;
    text.reserve(total);
    bool first = true;
    forEachLine(*data, [&](QByteArrayView line) {
        if (!first)
            text += QStringLiteral("\r\n");
        first = false;
        TextSink sink{text};
        walkPacked(line.size(), [line](qsizetype i) { return latin1CodeAt(line, i); }, sink);
    });
    return text;
}

std::optional<std::array<int, TestState::kTestCount>> readStatusFile(const QString &path)
{
    const std::optional<QByteArray> data = ReadRegularFile(path, kLargestStatusFile);
    if (!data)
        return std::nullopt;
    return ParseStatusFile(*data);
}

QString logPath(const Station &station, const QString &extension)
{
    return QDir(LogFolderPath(station)).filePath(station.log.LogName + extension);
}

bool logFolderExists(const Station &station)
{
    return !station.scope.LogFolder.isEmpty() && QFileInfo(LogFolderPath(station)).isDir();
}

void clearLogFields(LogState &log)
{
    log.LogSerial.clear();
    log.LogName.clear();
    log.LogOperator.clear();
    log.LogComments.clear();
}

void setAllStatus(Station &station, int status)
{
    for (int i = 1; i <= TestState::kTestCount; ++i)
        station.tests.TestStatus[static_cast<size_t>(i)] = status;
}

// The file commands while a log is open: nothing creates or imports another, nothing clears the
// display that mirrors the log.
void lockForOpenLog(MainView &view)
{
    view.setItemEnabled(MainView::Item::CreateLogFile, false);
    view.setItemEnabled(MainView::Item::AppendLogFile, false);
    view.setItemEnabled(MainView::Item::ClearTests, false);
    view.setItemEnabled(MainView::Item::ClearTests2, false);
    view.setItemEnabled(MainView::Item::CloseLogFile, true);
}

void unlockForNoLog(MainView &view)
{
    view.setItemEnabled(MainView::Item::CreateLogFile, true);
    view.setItemEnabled(MainView::Item::AppendLogFile, true);
    view.setItemEnabled(MainView::Item::ClearTests, true);
    view.setItemEnabled(MainView::Item::ClearTests2, true);
    view.setItemEnabled(MainView::Item::CloseLogFile, false);
}

bool openLogFile(Station &station, QIODevice::OpenMode mode)
{
    const QString path = logPath(station, QStringLiteral(".log"));
    auto file = std::make_unique<QFile>(path);
    if (!IsRegularOrMissing(path) || !file->open(mode))
        return false;
    station.log.file = std::move(file);
    station.log.writeErrorShown = false;
    return true;
}

// Reopens an imported log for appending. A last line without its line end (the file was cut short
// elsewhere) is ended first, so that the next line starts a line of its own.
bool reopenForAppend(Station &station)
{
    const QString path = logPath(station, QStringLiteral(".log"));
    if (!IsRegularFile(path))
        return false;
    bool needsLineEnd = false;
    {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        if (existing.size() > 0 && existing.seek(existing.size() - 1)) {
            const QByteArray last = existing.read(1);
            needsLineEnd = last != "\n" && last != "\r";
        }
    }
    if (!openLogFile(station, QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (needsLineEnd && !(station.log.file->write("\r\n") == 2 && station.log.file->flush())) {
        station.log.file.reset();
        return false;
    }
    return true;
}

bool keepDataAnyway(Station &station)
{
    const QString name = station.log.LogName;
    const QString question = QStringLiteral("The file ") + name
        + QStringLiteral(".tst which contains the PASS/FAIL data is missing or corrupt\n\n"
                         "Do you wish keep the Test data anyway and append to ")
        + name + QStringLiteral(".log") + QStringLiteral("?");
    return ShowMessage(station, question, MessageFlags::YesNo, QStringLiteral("File Error")) == MessageFlags::Yes;
}

void endImportWithoutLog(Station &station)
{
    setAllStatus(station, 0);
    TestStatusUpdate(station);
    station.view().setLogFileLabel(kNotAvailable);
    ClearDisplay(station);
}

} // namespace

QString PackLine(const QString &text)
{
    // Words are packed only in the text between the space runs: a count character must not become
    // the first letter of a word, or the run could not be expanded again.
    QString packed;
    QString plain;
    packed.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        if (text.at(i) != QLatin1Char(' ')) {
            plain += text.at(i++);
            continue;
        }
        qsizetype run = 0;
        while (i + run < size && text.at(i + run) == QLatin1Char(' '))
            ++run;
        i += run;
        if (run < kShortestRun) {
            plain += QString(run, QLatin1Char(' '));
            continue;
        }
        packed += packWords(plain);
        plain.clear();
        while (run >= kShortestRun) {
            const qsizetype part = std::min<qsizetype>(run, kLongestRun);
            packed += QChar(kRunCode);
            packed += QChar(static_cast<char16_t>(part + kCountOffset));
            run -= part;
        }
        plain = QString(run, QLatin1Char(' '));
    }
    packed += packWords(plain);
    return packed;
}

QString UnpackLine(const QString &text)
{
    QString line;
    line.reserve(text.size() * 2);
    TextSink sink{line};
    walkPacked(text.size(), [&text](qsizetype i) { return text.at(i).unicode(); }, sink);
    return line;
}

QString CheckLogFileName(const QString &name)
{
    for (const char16_t c : std::u16string_view(kIllegalNameCharacters)) {
        if (!name.contains(QChar(c)))
            continue;
        if (c == u'.')
            return QStringLiteral("Logfile Name must be without extension.");
        return QStringLiteral("Logfile Name contains illegal character: ") + QChar(c) + QStringLiteral(".");
    }
    return QString();
}

QString UpperCaseSerial(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        const QChar capital = c.toUpper();
        if (capital.unicode() <= 0xFF)
            c = capital;
    }
    return upper;
}

QStringList LogHeaderLines(const QString &scopeModel, const QString &serial, bool idLabel,
                           const QString &logOperator, const QString &logComments, const QDateTime &now)
{
    QString header = QStringLiteral("Performance Verification of ") + scopeModel + QStringLiteral(", ")
        + (idLabel ? QStringLiteral("ID: ") : QStringLiteral("S/N: "));
    if (serial.isEmpty())
        header += QString(std::max<qsizetype>(0, kHeaderWidth - header.size()), QLatin1Char('_'));
    else
        header += UpperCaseSerial(serial);
    const QString underscores(kFieldUnderscores, QLatin1Char('_'));
    return {
        header,
        QString(),
        QStringLiteral("Date & Time: ") + now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(", ")
            + now.time().toString(QStringLiteral("HH:mm")),
        QString(),
        QStringLiteral("Operator: ") + (logOperator.isEmpty() ? underscores : logOperator),
        QString(),
        QStringLiteral("Comments: ") + (logComments.isEmpty() ? underscores : logComments),
        QString(),
    };
}

QByteArray StatusFileText(const std::array<int, TestState::kTestCount + 1> &testStatus)
{
    QByteArray text;
    for (int i = 1; i <= TestState::kTestCount; ++i) {
        const int status = testStatus[static_cast<size_t>(i)];
        if (status >= 0)
            text += ' ';
        text += QByteArray::number(status) + ' ';
    }
    return text;
}

std::optional<std::array<int, TestState::kTestCount>> ParseStatusFile(const QByteArray &data)
{
    static const QRegularExpression number(QStringLiteral(R"(^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$)"));
    std::array<int, TestState::kTestCount> status{};
    size_t count = 0;
    qsizetype i = 0;
    const qsizetype size = data.size();
    const auto isSeparator = [](char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n' || c == '\t'; };
    // The nine verdicts in order; whatever follows the ninth is not read.
    while (i < size && count < status.size()) {
        if (isSeparator(data.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < size && !isSeparator(data.at(i)))
            ++i;
        const QString token = QString::fromLatin1(data.mid(start, i - start));
        if (!number.match(token).hasMatch())
            return std::nullopt;
        // Only a verdict (-1, 0 or 1) is carried forward: anything else is no verdict the program wrote.
        const double value = token.toDouble();
        if (value != -1.0 && value != 0.0 && value != 1.0)
            return std::nullopt;
        status[count++] = static_cast<int>(value);
    }
    if (count != status.size())
        return std::nullopt;
    return status;
}

QString LogFolderPath(const Station &station)
{
    return QDir(DataFolder()).filePath(station.scope.LogFolder);
}

namespace {

// A log's name refused for an existing log asks for another this many times at most.
constexpr int kLogNameAsks = 10;

// The log's name and fields, from the dialog unless given, into the station's log state; whether the
// "ID: " label was asked for, or nothing when no log is made. An existing log not to be overwritten asks
// the dialog again with what was typed; cancelling it then goes on without a log, which is said once.
std::optional<bool> chooseLogName(Station &station, const std::optional<Forms::LogFileRequest> &given)
{
    LogState &log = station.log;
    Forms::LogFileRequest typed;
    for (int ask = 0; ask < kLogNameAsks; ++ask) {
        const Forms::LogFileRequest request = given ? *given : station.forms().CreateLogFileForm(station, typed);
        QString name = request.LogName;
        const bool idLabel = name.startsWith(QLatin1Char('+'));
        if (idLabel)
            name.remove(0, 1);
        if (name.isEmpty())
            break;
        // The dialog refuses these already; a name from elsewhere must not lead out of the log folder.
        if (const QString refusal = CheckLogFileName(name); !refusal.isEmpty()) {
            ShowMessage(station, refusal, MessageFlags::Critical, QStringLiteral("Filename Error"));
            return std::nullopt;
        }
        log.LogSerial = request.LogSerial;
        log.LogName = name;
        log.LogOperator = request.LogOperator;
        log.LogComments = request.LogComments;
        if (!QFileInfo::exists(logPath(station, QStringLiteral(".log"))))
            return idLabel;
        const int answer = ShowMessage(station,
                                       QStringLiteral("The Log File ") + name
                                           + QStringLiteral(" already exists.\nDo you want to overwrite it ?"),
                                       MessageFlags::YesNo | MessageFlags::Critical, QStringLiteral("File Error"));
        if (answer == MessageFlags::Yes)
            return idLabel;
        clearLogFields(log);
        // A name given without the dialog has no dialog to come back to.
        if (given)
            return std::nullopt;
        typed = request;
    }
    if (!typed.LogName.isEmpty())
        ShowMessage(station, QStringLiteral("No log file was created: the run goes on without a log."),
                    MessageFlags::Information, QStringLiteral("Log File"));
    return std::nullopt;
}

// Creates a log with the dialog's fields, asking the dialog for them unless they are given.
void createLogFile(Station &station, const std::optional<Forms::LogFileRequest> &given, DisplayLinePrinter printLine)
{
    LogState &log = station.log;
    // Only one log is open at a time; the menu item is disabled while one is.
    if (log.LogActive)
        return;
    if (!ClearScreenQuery(station))
        return;

    const QString logFolder = station.scope.LogFolder;
    if (logFolder.isEmpty()) {
        ShowMessage(station, QStringLiteral("Instrument type not defined"), MessageFlags::Critical,
                    QStringLiteral("Create Log File Error"));
        return;
    }
    const QString folder = LogFolderPath(station);
    if (!QFileInfo(folder).isDir()) {
        const int answer = ShowMessage(station,
                                       QStringLiteral("The Log Folder ") + logFolder
                                           + QStringLiteral(" doesn't exist.\nDo you want to create it ?"),
                                       MessageFlags::YesNo | MessageFlags::Critical, QStringLiteral("Folder Error"));
        if (answer != MessageFlags::Yes)
            return;
        if (!QDir().mkpath(folder)) {
            ShowMessage(station, QStringLiteral("The Log Folder ") + logFolder + QStringLiteral(" could not be created."),
                        MessageFlags::Critical, QStringLiteral("Folder Error"));
            return;
        }
    }

    const std::optional<bool> idLabel = chooseLogName(station, given);
    if (!idLabel)
        return;
    const QString name = log.LogName;

    const QStringList header = LogHeaderLines(station.scope.ScopeModel, log.LogSerial, *idLabel, log.LogOperator,
                                              log.LogComments, station.calendar().now());
    const QString underscores(kFieldUnderscores, QLatin1Char('_'));
    if (log.LogOperator.isEmpty())
        log.LogOperator = underscores;
    if (log.LogComments.isEmpty())
        log.LogComments = underscores;

    if (!openLogFile(station, QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowMessage(station, QStringLiteral("The Log File ") + name + QStringLiteral(" could not be created."),
                    MessageFlags::Critical, QStringLiteral("File Error"));
        clearLogFields(log);
        return;
    }
    log.LogActive = true;
    ClearDisplay(station);
    for (const QString &line : header)
        printLine(station, line);

    setAllStatus(station, 0);
    RewriteStatusFile(station);
    TestStatusUpdate(station);
    station.view().setLogFileLabel(name);
    lockForOpenLog(station.view());
}

} // namespace

void CreateLogFile(Station &station, DisplayLinePrinter printLine)
{
    createLogFile(station, std::nullopt, printLine);
}

void CreateLogFile(Station &station, const Forms::LogFileRequest &request, DisplayLinePrinter printLine)
{
    createLogFile(station, request, printLine);
}

void CloseLogFile(Station &station)
{
    if (!station.log.LogActive)
        return;
    const int answer = ShowMessage(station, QStringLiteral("Do you really want to close logfile: ") + station.log.LogName,
                                   MessageFlags::YesNo | MessageFlags::Question, QStringLiteral("Close Log File"));
    if (answer != MessageFlags::Yes)
        return;
    ShutLogFile(station);
    station.view().setLogFileLabel(kNotAvailable);
    unlockForNoLog(station.view());
}

void ShutLogFile(Station &station)
{
    if (station.log.file) {
        station.log.file->close();
        station.log.file.reset();
    }
    station.log.LogActive = false;
}

void AppendLogFile(Station &station)
{
    if (station.log.LogActive)
        return;
    if (!ClearScreenQuery(station))
        return;
    station.tests.TestAborted = false;

    MainView &view = station.view();
    if (!logFolderExists(station)) {
        ShowMessage(station, QDir::toNativeSeparators(LogFolderPath(station)) + QStringLiteral(" Doesn't exist."),
                    MessageFlags::OkCancel, QStringLiteral("Folder Error"));
        view.setItemEnabled(MainView::Item::AppendLogFile, false);
        return;
    }

    const QString name = station.forms().OpenLogFileForm(station, LogFolderPath(station));
    if (station.tests.TestAborted || name.isEmpty()) {
        station.tests.TestAborted = true;
        return;
    }
    station.log.LogName = name;

    // The file is read whole before anything changes, so a missing or unreadable log leaves the
    // display and the panel as they were.
    const bool plainName = !name.contains(QLatin1Char('/'));
    const std::optional<QString> text =
        plainName ? readLogText(logPath(station, QStringLiteral(".log"))) : std::nullopt;
    if (!text) {
        ShowMessage(station, QStringLiteral("The file ") + name + QStringLiteral(".log is missing or corrupt"),
                    MessageFlags::OkCancel, QStringLiteral("File Error"));
        return;
    }
    view.setLogFileLabel(name);
    ClearDisplay(station);
    view.setDisplayText(*text);
    view.showDisplayEnd();

    if (const auto status = readStatusFile(logPath(station, QStringLiteral(".tst")))) {
        for (int i = 1; i <= TestState::kTestCount; ++i)
            station.tests.TestStatus[static_cast<size_t>(i)] = (*status)[static_cast<size_t>(i - 1)];
    } else {
        setAllStatus(station, 0);
        if (!keepDataAnyway(station)) {
            endImportWithoutLog(station);
            return;
        }
    }

    for (int attempt = 1; !reopenForAppend(station); ++attempt) {
        if (attempt >= kReopenTries || !keepDataAnyway(station)) {
            endImportWithoutLog(station);
            return;
        }
    }
    TestStatusUpdate(station);
    station.log.LogActive = true;
    view.setItemEnabled(MainView::Item::PrintStart, true);
    lockForOpenLog(view);
}

void WriteLogLine(Station &station, const QString &line)
{
    LogState &log = station.log;
    if (!log.LogActive || !log.file || !log.file->isOpen())
        return;
    const QByteArray bytes = PackLine(line).toLatin1() + "\r\n";
    // Flushed at once: an immediate end or a crash loses no line already shown.
    const bool written = log.file->write(bytes) == bytes.size() && log.file->flush();
    if (written || log.writeErrorShown)
        return;
    log.writeErrorShown = true;
    ShowMessage(station, QStringLiteral("The file ") + log.LogName + QStringLiteral(".log could not be written."),
                MessageFlags::Critical, QStringLiteral("File Error"));
}

void RewriteStatusFile(Station &station)
{
    if (!station.log.LogActive)
        return;
    const QByteArray text = StatusFileText(station.tests.TestStatus);
    // Written to a new file that replaces the old one whole, so an end half-way keeps the old verdicts.
    const QString path = logPath(station, QStringLiteral(".tst"));
    QSaveFile file(path);
    if (IsRegularOrMissing(path) && file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return;
    ShowMessage(station,
                QStringLiteral("The file ") + station.log.LogName
                    + QStringLiteral(".tst which contains the PASS/FAIL data could not be written."),
                MessageFlags::Critical, QStringLiteral("File Error"));
}
