/*
 * Keeps the terminal's options and data folder in the settings store, under one application and
 * section. A table supplies each option's key and default text, so an absent value goes through
 * the same number test as a stored one.
 */
#include "terminal/TerminalOptions.h"

#include "core/Settings.h"

#include <array>

namespace {

const QString kApplication = QStringLiteral("Baltrix");
const QString kSection = QStringLiteral("Settings");

struct Entry
{
    TerminalOption option;
    const char *key;
    const char *defaultValue;
};

// Rows have to stay in the order of TerminalOption: entryOf uses the enum value as the index and
// does not look at the option field.
constexpr std::array<Entry, TerminalControls::kOptionCount> kOptions{{
    {TerminalOption::ID, "ID", "1"},
    {TerminalOption::IDN, "IDN", "1"},
    {TerminalOption::FindMatching, "Find Matching Commands", "0"},
    {TerminalOption::Caps, "Caps Only", "1"},
    {TerminalOption::AllowMultiple, "Allow Multiple Commands", "0"},
    {TerminalOption::AddCR, "Add CR", "0"},
    {TerminalOption::AddLF, "Add LF", "0"},
    {TerminalOption::SelectNext, "Select Next ListItem", "0"},
    {TerminalOption::AutoClear, "Auto Clear", "0"},
    {TerminalOption::SendToFile, "Send To File", "0"},
}};

const Entry &entryOf(TerminalOption option)
{
    return kOptions[static_cast<size_t>(option)];
}

} // namespace

namespace TerminalOptions {

QString key(TerminalOption option)
{
    return QString::fromLatin1(entryOf(option).key);
}

QString defaultValue(TerminalOption option)
{
    return QString::fromLatin1(entryOf(option).defaultValue);
}

bool read(TerminalOption option)
{
    bool isNumber = false;
    // " 1 " and "-1" read as true; "0.0" and "True" read as false, the latter because it is no
    // number.
    const double value = GetSetting(kApplication, kSection, key(option), defaultValue(option)).trimmed().toDouble(&isNumber);
    return isNumber && value != 0;
}

void write(TerminalOption option, bool value)
{
    // Only "1" or "0" is written, so a stored "-1" becomes "1" once saved.
    SaveSetting(kApplication, kSection, key(option), value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString readSelectedDataFolder(const QString &defaultFolder)
{
    return GetSetting(kApplication, kSection, QStringLiteral("SelectedDataFolder"), defaultFolder);
}

void writeSelectedDataFolder(const QString &folder)
{
    SaveSetting(kApplication, kSection, QStringLiteral("SelectedDataFolder"), folder);
}

} // namespace TerminalOptions
