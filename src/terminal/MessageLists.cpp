/*
 * Keeps the list of outgoing messages and moves it between memory and text files, one message per
 * line. The help entry is held at index 0 in memory and left out of the files, so real messages
 * start at index 1. Handlers ask the operator first where entries could be lost, then go through
 * ReadMessageList, WriteMessageList or resetList. ListChanged records that the list has unsaved
 * changes, and CloseQuestion relies on it when the terminal closes.
 */
#include "terminal/MessageLists.h"

#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "core/RegularFile.h"
#include "station/Station.h"
#include "terminal/OutgoingText.h"
#include "terminal/Terminal.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QStringList kDefaultList = {
    QStringLiteral("ID?"), QStringLiteral("*IDN?"), QStringLiteral("INIT"), QStringLiteral("FAC"), QStringLiteral("SET?"),
};
const QString kListFilter = QStringLiteral("GPIB Message Files (*.gmg)|*.gmg");
const QString kKeepOrSave = QStringLiteral(
    "Select Yes to continue without saving the current Outgoing Message List.\n\n"
    "Select No if you want to save the current Outgoing Message List and go to MessageLists Menu.\n\n");
const QString kContinue = QStringLiteral("Do wish to continue ?");

// Any answer other than Yes counts as a refusal.
bool yes(Terminal &t, const QString &text, const QString &title)
{
    return ShowMessage(t.station(), text, MessageFlags::YesNo | MessageFlags::Question, title) == MessageFlags::Yes;
}

void listChanged(Terminal &t)
{
    t.state().ListChanged = true;
    t.controls().restoreEnabled = true;
}

// Puts the help entry back in front and keeps the selection within the new list: index 7 with
// three new entries becomes 3, the last of four items. Callers that want nothing selected set
// listIndex to -1 first, which the limit leaves alone.
void resetList(Terminal &t, const QStringList &entries)
{
    TerminalControls &c = t.controls();
    c.list = QStringList{kHelpEntry} + entries;
    c.listIndex = std::min(c.listIndex, int(c.list.size()) - 1);
}

bool writeLines(const QString &path, const QStringList &entries)
{
    QByteArray bytes;
    // Each entry ends in CR LF, the last one too, so "ID?" and "INIT" make 5 + 6 = 11 bytes. The
    // help entry is skipped because resetList adds it again after reading.
    for (const QString &entry : entries)
        if (entry != kHelpEntry)
            bytes += TrimBlanks(entry).toLatin1() + "\r\n";
    QFile file(path);
    // The kind of file is tested before the open, since opening a FIFO for writing can block and a
    // device is no place for a list.
    if (!IsRegularOrMissing(path) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // QFile buffers writes, so a full disk may show only when close flushes them. That is why the
    // error is read after close and not just the count from write.
    return written && file.error() == QFileDevice::NoError;
}

void writeError(Terminal &t, const QString &path)
{
    ShowMessage(t.station(), QStringLiteral("Can't write to the file ") + path + QStringLiteral(". It is probably write protected."),
                MessageFlags::Exclamation, QStringLiteral("File Write error"));
}

} // namespace

QString FolderOfFile(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    // Only the root folder already ends in a slash: /data/a.dat gives /data/, while /a.dat gives /
    // and not two slashes.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Replaces the list by the file's lines. On failure it reports the error and returns before
// touching the list. ListChanged is left to the callers, because the start-up list and an
// alternate list need different values.
bool ReadMessageList(Terminal &t, const QString &path)
{
    // A message list is a few lines of text; anything far larger is not one.
    constexpr qint64 kMaxListBytes = 1 << 20;
    const std::optional<QByteArray> content = ReadRegularFile(path, kMaxListBytes);
    if (!content) {
        ShowMessage(t.station(), QStringLiteral("Can't read the file ") + path + QStringLiteral("."),
                    MessageFlags::Exclamation, QStringLiteral("File Read error"));
        return false;
    }
    QStringList entries;
    // A line ends at LF (a CR before it belongs to the line end); a last line without one counts too.
    QList<QByteArray> lines = content->split('\n');
    // split leaves an empty last piece after a final LF: "ID?\r\nINIT\n" gives three pieces and
    // two entries. An empty file gives one empty piece and so no entries. Empty lines in between
    // are kept as empty entries.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        entries.append(TrimBlanks(QString::fromLatin1(line)));
    }
    TerminalControls &c = t.controls();
    // An old index would point at an unrelated message in the new list, so the selection is
    // dropped, and sending and deleting are disabled below to match.
    c.listIndex = -1;
    resetList(t, entries);
    c.outGoingFile = path;
    c.restoreEnabled = false;
    c.sendEnabled = false;
    c.deleteEnabled = false;
    t.refresh();
    return true;
}

// Saves the current list and takes over the file name only after a successful write. ListChanged
// is not cleared here, so each caller has to do that on true.
bool WriteMessageList(Terminal &t, const QString &path)
{
    const bool written = writeLines(path, t.controls().list);
    if (!written) {
        writeError(t, path);
        return false;
    }
    t.controls().outGoingFile = path;
    t.refresh();
    return true;
}

// Returns true when the write failed, the opposite of WriteMessageList, so callers test it the
// other way round. It writes the defaults to the start-up file and leaves the list in memory as it
// is.
bool SaveDefaultMessageList(Terminal &t)
{
    const QString &path = t.state().StartUpFile;
    if (writeLines(path, kDefaultList))
        return false;
    writeError(t, path);
    return true;
}

void LoadStartUpList(Terminal &t)
{
    const QString &path = t.state().StartUpFile;
    // Only a missing start-up file is replaced by the default list, and it is read once more only.
    if (!QFileInfo::exists(path) && SaveDefaultMessageList(t)) {
        // The defaults could not be written, so they are used from memory instead of being read
        // back from a file that does not exist.
        resetList(t, kDefaultList);
        t.controls().outGoingFile = path;
        return;
    }
    // A start-up file that exists but can't be read is not overwritten; the list then holds the
    // help entry alone.
    if (!ReadMessageList(t, path))
        resetList(t, {});
}

void SortMessageList(Terminal &t)
{
    if (yes(t, QStringLiteral("This will sort the entries in the current Outgoing Message List. \n"
                              "It can't be undone but nothing will be saved.\n\n")
                   + kContinue,
            QStringLiteral("Sort Outgoing Messages"))) {
        // The help entry is left out of the sort and put back in front by resetList. Case is
        // ignored: b, A, a becomes A, a, b, where A stays before a because it came first.
        QStringList entries = t.controls().list.mid(1);
        // The sorted hidden list keeps the order of entries that compare equal.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // Sorting moves the entries, so the old index would select a different message; selection
        // and outgoing text are both dropped.
        t.controls().listIndex = -1;
        resetList(t, entries);
        setOutgoingText(t, QString());
        listChanged(t);
    }
    t.refresh();
    t.focusOutgoing();
}

void ClrMessageList(Terminal &t)
{
    QString text = QStringLiteral("This will clear ALL entries in the current Outgoing Message List.\n");
    // The hint about the clear button is added only when there is an outgoing message it could
    // clear.
    if (!t.controls().outgoingText.isEmpty())
        text += QStringLiteral("Select the Clear Messages button [X] if you want to clear only the currently shown Outgoing Message.\n");
    text += QStringLiteral("\nSelect Yes to continue without saving the current Outgoing List.\n"
                           "If you want to save the List select No and then go to MessageLists Menu.\n\n")
            + kContinue;
    if (yes(t, text, QStringLiteral("Clear Outgoing Messages"))) {
        t.controls().listIndex = -1;
        resetList(t, {});
        listChanged(t);
        // Only the help entry is left, and that one can't be deleted.
        t.controls().deleteEnabled = false;
        t.refresh();
    }
    t.focusOutgoing();
}

void SaveMessageList(Terminal &t)
{
    if (yes(t, QStringLiteral("This will save the current Outgoing Message List to the file which is loaded at start up.\n\n")
                   + kContinue,
            QStringLiteral("Save Outgoing Messages"))) {
        // A list that could not be written stays marked as changed, so it is not lost without a word.
        if (WriteMessageList(t, t.state().StartUpFile)) {
            t.state().ListChanged = false;
            t.controls().restoreEnabled = false;
        }
        t.refresh();
    }
    t.focusOutgoing();
}

void LoadStartupMessageList(Terminal &t)
{
    QString text = QStringLiteral("This will reload the start up Outgoing Message List.\n\n");
    if (t.state().ListChanged)
        text += kKeepOrSave;
    // The file is read only after a Yes, and the change mark is cleared only if the read worked;
    // otherwise the unsaved list is still there and still marked.
    if (yes(t, text + kContinue, QStringLiteral("Reload Start Up Outgoing Messages")) && ReadMessageList(t, t.state().StartUpFile))
        t.state().ListChanged = false;
    t.focusOutgoing();
}

void RestoreMessageList(Terminal &t)
{
    // The conditions run in order: ask, write the defaults, load them back. A No or a failed write
    // stops the chain with the current list and its mark unchanged.
    if (yes(t, QStringLiteral("This will restore the Outgoing Message List with default values and save it to the start up file.\n\n")
                   + kKeepOrSave + kContinue,
            QStringLiteral("Restore Outgoing Messages"))
        && !SaveDefaultMessageList(t) && ReadMessageList(t, t.state().StartUpFile))
        t.state().ListChanged = false;
    t.focusOutgoing();
}

// The question is asked only when unsaved changes would be lost. Marking the list as changed has
// to follow ReadMessageList, because reading switches restoreEnabled off.
void ImportAlternateMessageList(Terminal &t)
{
    if (t.state().ListChanged
        && !yes(t, QStringLiteral("This will load an alternate Outgoing Message List. The current Outgoing Message List will be discarded.\n\n")
                       + kKeepOrSave + kContinue,
                QStringLiteral("Load Alternate Outgoing Messages"))) {
        t.focusOutgoing();
        return;
    }
    const QString path = t.view().chooseFile(TerminalView::Dialog::Open, QStringLiteral("Load Alternative Outgoing Message List"),
                                             t.state().TerminalFolder, QString(), kListFilter);
    if (path.isEmpty() || !ReadMessageList(t, path)) {
        t.focusOutgoing();
        return;
    }
    // The loaded list counts as a change of the start-up list.
    listChanged(t);
    t.refresh();
}

void SaveAlternateMessageList(Terminal &t)
{
    const QString path = t.view().chooseFile(TerminalView::Dialog::Save, QStringLiteral("Save Alternate Outgoing Message List"),
                                             t.state().TerminalFolder, QStringLiteral("Message"), kListFilter);
    if (!path.isEmpty()) {
        t.state().SelectedDataFolder = FolderOfFile(path);
        if (WriteMessageList(t, path))
            t.state().ListChanged = false;
    }
    t.focusOutgoing();
}

void DeleteOutgoingMessageEntry(Terminal &t)
{
    TerminalControls &c = t.controls();
    const int i = c.listIndex;
    // Covers both no selection (-1) and the help entry (0). Neither can be deleted, so only the
    // outgoing text is cleared.
    if (i <= 0) {
        setOutgoingText(t, QString());
        t.focusOutgoing();
        return;
    }
    if (ShowMessage(t.station(), QStringLiteral("Do you really want to delete the selected entry in Outgoing Message List ?"),
                    MessageFlags::YesNo, QStringLiteral("Delete Entry"))
        == MessageFlags::Yes) {
        c.list.removeAt(i);
        t.state().ListChanged = true;
        const bool onlyHelp = c.list.size() == 1;
        c.restoreEnabled = true;
        // Selects the entry above the deleted one: after deleting 3, index 2. After deleting 1 it
        // is index 1, the message that moved up, or the help entry at 0 if no message is left.
        selectEntry(t, (i > 1 || onlyHelp) ? i - 1 : 1);
        // Comes after selectEntry so that this value stands, whatever the selection did to the
        // button.
        if (onlyHelp)
            c.deleteEnabled = false;
        t.refresh();
    }
    t.focusOutgoing();
}

// Returns true when the terminal may close, which it may at once if nothing has changed.
bool CloseQuestion(Terminal &t)
{
    TerminalState &s = t.state();
    if (!s.ListChanged)
        return true;
    const int answer = ShowMessage(t.station(),
                                   QStringLiteral("Changes have been done to the current Outgoing Message List.\n\n\n"
                                                  "Select Yes to save it as the default start file.\n\n"
                                                  "Selec No to Exit without save.\n\n"
                                                  "Select Cancel and go to Outgoing Message List menu to save it as an alternate Message List file."),
                                   MessageFlags::YesNoCancel | MessageFlags::Question, QStringLiteral("Exit"));
    // A failed save keeps the window open and the list marked, so the next close asks again.
    if (answer == MessageFlags::Yes && !WriteMessageList(t, s.StartUpFile))
        return false;
    s.ListChanged = false;
    return answer != MessageFlags::Cancel;
}
