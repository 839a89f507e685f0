#pragma once

#include <QString>

class Terminal;

// The outgoing message list, its ".gmg" files, the "&Message Lists" commands, "X", the close question
// and the editing aids of the outgoing box.

inline const QString HelpEntry = QStringLiteral("<Help>");

// Replaces the list with the file's entries; false (list unchanged, the operator told) when the file
// cannot be read.
bool ReadMessageList(Terminal &t, const QString &path);
// Writes every entry but "<Help>"; false after the "File Write error" message.
bool WriteMessageList(Terminal &t, const QString &path);
// Writes the default list to the start-up file; true when it was NOT saved.
bool SaveDefaultMessageList(Terminal &t);
// Loads the start-up list at opening; a missing file is first created with the default list.
void LoadStartUpList(Terminal &t);

void SortMessageList(Terminal &t);
void ClrMessageList(Terminal &t);
void SaveMessageList(Terminal &t);
void LoadStartupMessageList(Terminal &t);
void RestoreMessageList(Terminal &t);
void ImportAlternateMessageList(Terminal &t);
void SaveAlternateMessageList(Terminal &t);
void DeleteOutgoingMessageEntry(Terminal &t);
// True when the window may close.
bool CloseQuestion(Terminal &t);

// The outgoing box: its text set by the program (no entry selected) or an entry chosen (-1: none).
void setOutgoingText(Terminal &t, const QString &text);
void selectEntry(Terminal &t, int index);
// The operator's edits: a typed character (returned as it goes in), a new text, a released key
// (its key code), a choice from the drop-down, focus gained and lost.
QChar OutgoingKeyPress(Terminal &t, QChar typed);
void OutgoingTextEdited(Terminal &t, const QString &text);
void OutgoingKeyUp(Terminal &t, int keyCode);
void OutgoingChosen(Terminal &t, int index);
void OutgoingFocusLost(Terminal &t);

// The file's folder with its trailing separator.
QString FolderOfFile(const QString &path);
// Leading and trailing spaces removed (spaces only).
QString TrimBlanks(const QString &text);
