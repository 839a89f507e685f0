#pragma once

#include <QString>
#include <QStringList>

// What the test frame and the commands need from the main window. The window implements it with
// widgets, the console front end prints, the tests record.
class MainView
{
public:
    enum class Pointer
    {
        Default,
        Hourglass,
    };

    // The five top-level menus, locked together while a test runs.
    enum class Menu
    {
        File,
        PV,
        Utilities,
        View,
        About,
    };

    // Menu items and buttons whose state the commands change (named as the window names them).
    enum class Item
    {
        CreateLogFile,
        AppendLogFile,
        CloseLogFile,
        PrintStart,
        DisableAuto,
        ShowTestStatus,
        ClearTests,       // menu "&Clear Display/Status"
        ClearTests2,      // the panel's "&Clear Display" button
        ExitTestButton,
    };

    virtual ~MainView() = default;

    virtual void setTitle(const QString &title) = 0;
    virtual QString title() const = 0;

    virtual void setMenuEnabled(Menu menu, bool enabled) = 0;
    virtual bool menuEnabled(Menu menu) const = 0;
    virtual void setItemEnabled(Item item, bool enabled) = 0;
    virtual bool itemEnabled(Item item) const = 0;
    virtual void setItemChecked(Item item, bool checked) = 0;
    virtual bool itemChecked(Item item) const = 0;
    virtual void setItemCaption(Item item, const QString &caption) = 0;
    virtual QString itemCaption(Item item) const = 0;

    // The result display: lines joined with CR LF.
    virtual bool displayIsEmpty() const = 0;
    virtual QString displayText() const = 0;
    virtual void setDisplayText(const QString &text) = 0;
    // Appends CR LF and the line, or makes the line the whole text of an empty display.
    virtual void appendDisplayLine(const QString &line) = 0;
    // Focus on the display, caret at the start of its last line.
    virtual void showDisplayEnd() = 0;
    // Position of the display in twips (the status panel lies behind it).
    virtual void setDisplayGeometry(int top, int height) = 0;

    // The status panel: one line per test and the three counts (passed, failed, not run).
    virtual void setStatusLines(const QStringList &lines) = 0;
    virtual void setCountText(int index, const QString &text) = 0;
    virtual QString countText(int index) const = 0;
    virtual void setFailedCountRed(bool red) = 0;
    // Label8: the open log's name, "N/A" when none.
    virtual void setLogFileLabel(const QString &text) = 0;
    // Label1: the oscilloscope's model and firmware.
    virtual void setScopeLabel(const QString &text) = 0;

    virtual void setMousePointer(Pointer pointer) = 0;
};
