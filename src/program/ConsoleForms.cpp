/*
 * Carries out the program's forms as text: each one prints a heading, then reads its answers line
 * by line or, when answerYes is set, supplies them itself. Questions go through askLine, except in
 * the delayed trigger form, which must tell an empty line from the end of the input. Output is
 * buffered, so it is flushed before a read and wherever a form has finished printing. Results go
 * back as return values, through the dialog object, or as flags on the station.
 */
#include "program/ConsoleForms.h"

#include "core/MessageFlags.h"
#include "errorlog/ErrorLogViewer.h"
#include "about/AboutText.h"
#include "station/AutoAnswer.h"
#include "core/ConsoleText.h"
#include "station/MessageBoxApi.h"
#include "station/Station.h"
#include "report/LogFile.h"
#include "core/DelayedTrigControls.h"

#include <QDateTime>
#include <QDir>

ConsoleForms::ConsoleForms(bool answerYes, FILE *in, FILE *out)
    : m_answerYes(answerYes)
    , m_in(in)
    , m_out(out, QIODevice::WriteOnly)
{
}

void ConsoleForms::showAbout(Station &station)
{
    m_out << "\n[" << AboutCaption() << "]\n  " << VersionDateText(station.app) << "\n\n";
    for (const QString &line : DescriptionLines())
        m_out << "  " << ShownCaption(line) << '\n';
    m_out << "\n  " << AuthorCredit() << "\n  " << AuthorEmail() << '\n';
    m_out.flush();
}

void ConsoleForms::showUtilityAbout(Station &, const QString &caption, const QString &versionLine)
{
    m_out << "\n[" << caption << "]\n  " << versionLine << "\n  " << AuthorCredit() << "\n  " << AuthorEmail() << '\n';
    m_out.flush();
}

void ConsoleForms::openUrl(const QUrl &url)
{
    // No desktop to hand it to: the address is for the reader.
    m_out << "  (Open " << url.toString(QUrl::FullyEncoded) << ")\n";
    m_out.flush();
}

QString ConsoleForms::askLine(const QString &prompt)
{
    m_out << prompt;
    // Without this the prompt could still sit in the buffer while the program waits for the
    // answer.
    m_out.flush();
    // The end of the input reads as an empty answer, which the callers take as "keep" or "cancel".
    const QString line = m_in.readLine().value_or(QString()).trimmed();
    // Piped input is not echoed by a terminal, so the answer is printed to keep the output
    // readable as a dialogue.
    if (m_in.isPiped())
        m_out << line << '\n';
    return line;
}

Forms::LogFileRequest ConsoleForms::CreateLogFileForm(Station &station, const LogFileRequest &typed)
{
    LogFileRequest request;
    m_out << "\n[Create a Logfile]\n";
    // Without questions, the name is made from the current time and the typed values are not used.
    if (m_answerYes) {
        request = AutoAnswer::logFileRequest(QDateTime::currentDateTime());
        // What the command line entered for the run heads the log made for it.
        const RunRecord &entries = station.results.record();
        request.LogSerial = entries.serial.toUpper();
        request.LogOperator = entries.operatorName;
        request.LogComments = entries.comments;
        m_out << "  Logfile Name: " << request.LogName << '\n';
        m_out.flush();
        return request;
    }
    // Asked again (the log exists and is kept): an empty answer keeps what was typed, shown in brackets.
    const auto field = [this](const QString &caption, const QString &before) {
        // With "AB12" typed before, the prompt reads "Serial Number [AB12]: ". An empty answer
        // returns AB12, so a value can be replaced here but not cleared.
        const QString line = askLine(QStringLiteral("  ") + caption
                                     + (before.isEmpty() ? QStringLiteral(": ") : QStringLiteral(" [%1]: ").arg(before)));
        return line.isEmpty() ? before : line;
    };
    request.LogSerial = field(QStringLiteral("Serial Number"), typed.LogSerial).toUpper();
    for (;;) {
        // Cut to the allowed length before it is checked, so the check sees the name that will be
        // used.
        request.LogName = askLine(QStringLiteral("  Logfile Name (empty cancels): ")).left(kLogFileNameLength);
        // This also ends the loop when the input runs out, since askLine then gives an empty line.
        // The request returned is empty, with the serial number dropped too.
        if (request.LogName.isEmpty())
            return {};
        // An empty problem text means that the name is accepted; otherwise the message is shown
        // and only the name is asked for again.
        const QString problem = CheckLogFileName(request.LogName);
        if (problem.isEmpty())
            break;
        ShowMessage(station, problem, MessageFlags::Critical, QStringLiteral("Filename Error"));
    }
    request.LogOperator = field(QStringLiteral("Operator"), typed.LogOperator);
    request.LogComments = field(QStringLiteral("Comments"), typed.LogComments);
    return request;
}

QString ConsoleForms::OpenLogFileForm(Station &station, const QString &folder)
{
    // QDir::Time lists the newest log first.
    const QFileInfoList logs =
        QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Time);
    m_out << "\n[Open Log File]\n";
    for (const QFileInfo &log : logs)
        m_out << "  " << log.fileName() << '\n';
    QString name;
    if (m_answerYes) {
        name = AutoAnswer::newestLog(folder);
        m_out << "  -> " << name << '\n';
        m_out.flush();
    } else {
        name = askLine(QStringLiteral("  Log file (empty cancels): "));
        // The list above shows full file names, so one may be typed as shown: "run7.LOG" becomes
        // "run7". A name without the ending is taken as it is.
        if (name.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
            name.chop(4);
    }
    // Covers a cancelled question, the end of the input and a folder where no newest log was
    // found. The flag tells the caller's run to stop.
    if (name.isEmpty())
        station.tests.TestAborted = true;
    return name;
}

void ConsoleForms::showDelayedTrig(const DelayedTrigControls &dialog)
{
    m_out << "  Delayed trig level: " << dialog.level() << " mV  [";
    for (int i = 0; i < DelayedTrigControls::kLevelButtonCount; ++i) {
        const DelayedTrigControls::LevelButton &button = DelayedTrigControls::kLevelButtons[static_cast<size_t>(i)];
        // Only the level buttons that can be used now are offered, so the line is printed anew
        // before each question.
        if (dialog.isLevelButtonEnabled(i))
            m_out << QString::fromLatin1(button.caption).remove(QLatin1Char('&')) << " " << button.label << ", ";
    }
    m_out << "W Won't Trig, T Trig'd, C Cancel]\n";
    m_out.flush();
}

void ConsoleForms::DlydTrigManualForm(DelayedTrigControls &dialog)
{
    m_out << "\n[" << dialog.caption() << "]\n" << DelayedTrigControls::instructions().replace(QLatin1String("\r\n"), QLatin1String("\n"))
          << '\n';
    dialog.activate();
    // A handler, if set, goes first and takes precedence over answerYes. Whatever it leaves open
    // is then asked for in the loop below; a dialog already closed skips the loop.
    if (m_delayedTrigHandler) {
        m_delayedTrigHandler(dialog);
    } else if (m_answerYes) {
        dialog.trigd();
    }
    while (dialog.isOpen()) {
        showDelayedTrig(dialog);
        m_out << "  Button: ";
        m_out.flush();
        // Read directly and not through askLine: an empty line only asks again, but the end of the
        // input has to close the dialog.
        const std::optional<QString> read = m_in.readLine();
        if (!read) {
            // No one left to answer: stop rather than wait for ever.
            dialog.cancel();
            break;
        }
        const QString answer = read->trimmed().toUpper();
        if (m_in.isPiped())
            m_out << answer << '\n';
        // Stays -1 when no level button matches. The captions are compared without their "&"
        // mnemonic mark, and the answer is in capitals by now, so a letter in a caption must be a
        // capital to match.
        int index = -1;
        for (int i = 0; i < DelayedTrigControls::kLevelButtonCount; ++i) {
            if (answer == QString::fromLatin1(DelayedTrigControls::kLevelButtons[static_cast<size_t>(i)].caption).remove(QLatin1Char('&')))
                index = i;
        }
        // Level buttons are tried before the letters W, T and C. An answer that fits nothing
        // changes nothing, and the loop asks again while the dialog is open.
        if (index >= 0)
            dialog.clickLevel(index);
        else if (answer == QLatin1String("W"))
            dialog.wontTrig();
        else if (answer == QLatin1String("T"))
            dialog.trigd();
        else if (answer == QLatin1String("C"))
            dialog.cancel();
    }
    // Printed however the dialog was closed, a cancel included.
    m_out << "  -> " << dialog.level() << " mV\n";
    m_out.flush();
}

void ConsoleForms::ErrorLogForm(Station &station)
{
    ErrorLogViewer viewer(station);
    // Reads the viewer anew at each call, so the same lambda shows the log before and after it is
    // cleared.
    const auto list = [this, &viewer] {
        for (const QString &entry : viewer.List1())
            m_out << "  " << ConsoleText(entry) << '\n';
        m_out << viewer.Label1() << '\n';
        m_out.flush();
    };
    // Comes before the caption and the entries are read from the viewer.
    viewer.Activate();
    m_out << '\n' << '[' << ConsoleText(viewer.Caption()) << "]\n";
    list();
    // Marks the command as failed but does not return: the viewer's own state decides below
    // whether clearing is still offered.
    if (viewer.ReadFailed())
        station.app.CommandFailed = true;
    // Answering yes to everything is not enough to clear the log; an unattended run needs
    // m_clearErrorLog as well.
    if (!viewer.CommandsEnabled() || (m_answerYes && !m_clearErrorLog))
        return;
    // Listed again only if the log was really cleared.
    if (viewer.ClearErrorLog())
        list();
}
