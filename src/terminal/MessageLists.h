#pragma once

#include <QString>

class Terminal;

// The outgoing message list, its ".gmg" files, the "&Message Lists" commands, "X" and the close question.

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

// The file's folder with its trailing separator.
QString FolderOfFile(const QString &path);
