#pragma once

#include "terminal/TerminalControls.h"

#include <QString>

// The terminal's persisted options: application "Baltrix", section "Settings".
namespace TerminalOptions {

// The settings key of an option and its value when the key is absent.
QString key(TerminalOption option);
QString defaultValue(TerminalOption option);

// An option's stored state: the number in the text, a non-number counting as 0.
bool read(TerminalOption option);
void write(TerminalOption option, bool value);

QString readSelectedDataFolder(const QString &defaultFolder);
void writeSelectedDataFolder(const QString &folder);

} // namespace TerminalOptions
