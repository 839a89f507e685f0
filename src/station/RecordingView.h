/*
 * Holds each piece of view state in a member: a setter overwrites it, and its getter gives back
 * the last value or a default. The display is the one part with more behaviour, a list of lines
 * that setDisplayText replaces and appendDisplayLine extends. Both store first and then pass each
 * new line to lineShown, the hook through which a subclass gets output as it happens.
 */
#pragma once

#include "station/MainView.h"

#include <QMap>

// A main view that keeps everything in memory: the console front end prints through it and the
// tests read it back.
class RecordingView : public MainView
{
public:
    void setTitle(const QString &title) override { m_title = title; }
    QString title() const override { return m_title; }

    void setMenuEnabled(Menu menu, bool enabled) override { m_menus[menu] = enabled; }
    // Until it is set, a menu or item reads as enabled and an item as unchecked.
    bool menuEnabled(Menu menu) const override { return m_menus.value(menu, true); }
    void setItemEnabled(Item item, bool enabled) override { m_enabled[item] = enabled; }
    bool itemEnabled(Item item) const override { return m_enabled.value(item, true); }
    void setItemChecked(Item item, bool checked) override { m_checked[item] = checked; }
    bool itemChecked(Item item) const override { return m_checked.value(item, false); }
    void setItemCaption(Item item, const QString &caption) override { m_captions[item] = caption; }
    QString itemCaption(Item item) const override { return m_captions.value(item); }

    // A single empty line counts as empty too: after "" is appended the list is {""}, and the next
    // append replaces that line instead of leaving a blank one on top.
    bool displayIsEmpty() const override { return m_lines.isEmpty() || (m_lines.size() == 1 && m_lines[0].isEmpty()); }
    // Joins with the separator setDisplayText splits on, so "a\r\nb" is held as two lines and
    // reads back unchanged.
    QString displayText() const override { return m_lines.join(QStringLiteral("\r\n")); }
    void setDisplayText(const QString &text) override;
    void appendDisplayLine(const QString &line) override;
    void showDisplayEnd() override {}
    void setDisplayGeometry(int top, int height) override
    {
        m_displayTop = top;
        m_displayHeight = height;
    }

    void setStatusLines(const QStringList &lines) override { m_statusLines = lines; }
    void setCountText(int index, const QString &text) override { m_counts[index] = text; }
    QString countText(int index) const override { return m_counts.value(index); }
    void setFailedCountRed(bool red) override { m_failedRed = red; }
    void setLogFileLabel(const QString &text) override { m_logLabel = text; }
    void setScopeLabel(const QString &text) override { m_scopeLabel = text; }
    void setMousePointer(Pointer pointer) override { m_pointer = pointer; }

    const QStringList &lines() const { return m_lines; }
    const QStringList &statusLines() const { return m_statusLines; }
    bool failedCountRed() const { return m_failedRed; }
    QString logFileLabel() const { return m_logLabel; }
    QString scopeLabel() const { return m_scopeLabel; }
    Pointer pointer() const { return m_pointer; }
    int displayTop() const { return m_displayTop; }
    int displayHeight() const { return m_displayHeight; }

protected:
    // Called for every line that reaches the display (the console prints it).
    virtual void lineShown(const QString &) {}

private:
    QString m_title;
    QMap<Menu, bool> m_menus;
    QMap<Item, bool> m_enabled;
    QMap<Item, bool> m_checked;
    QMap<Item, QString> m_captions;
    // An override of lineShown must not change this list: setDisplayText is still walking it when
    // it calls the hook.
    QStringList m_lines;
    QStringList m_statusLines;
    QMap<int, QString> m_counts;
    bool m_failedRed = false;
    QString m_logLabel;
    QString m_scopeLabel;
    Pointer m_pointer = Pointer::Default;
    int m_displayTop = 0;
    int m_displayHeight = 7680;
};
