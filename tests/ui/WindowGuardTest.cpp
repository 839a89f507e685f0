// What every window gets from the guard installed on the application. The screenshot test checks the
// same under a real window manager.
#include "core/ui/TableSpeech.h"
#include "core/ui/WindowGuard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

namespace {

// The guard on the application for one test.
struct Guarded
{
    // The filter sits on the application object, so it sees the events of every widget and a test
    // needs no call per window. A QApplication must already exist, or instance() is null here.
    Guarded() { QApplication::instance()->installEventFilter(&guard); }
    // This runs before the guard member is destroyed, so the filter is taken off while it still
    // exists. The tests declare their Guarded first, so their windows are destroyed before it.
    ~Guarded() { QApplication::instance()->removeEventFilter(&guard); }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    WindowGuard guard;
};

void settle()
{
    // Handling one event can post others, so a single pass may not carry a show and the moves
    // after it to the end. Five passes are a fixed bound, and processEvents does not wait once
    // nothing is pending.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

TEST(WindowGuardTest, ADialogOpensCentredOverItsParent)
{
    Guarded guarded;
    QMainWindow main;
    main.setGeometry(300, 200, 600, 400);
    main.show();
    QDialog dialog(&main);
    // Only a size is given, no position. The parent at 300,200 with 600 by 400 pixels has its
    // centre at 599,399, so the dialog belongs at 500,350. The check allows two pixels in all.
    dialog.resize(200, 100);
    dialog.show();
    settle();
    // Left where it was made (the corner of the screen), it would have been "kept on the screen" there.
    EXPECT_LE((dialog.geometry().center() - main.geometry().center()).manhattanLength(), 2)
        << dialog.geometry().x() << "," << dialog.geometry().y();
}

TEST(WindowGuardTest, ScrollBarsAndCellEditorsAreNamedAfterTheirViewWhenTheyShow)
{
    Guarded guarded;
    QDialog dialog;
    auto *text = new QPlainTextEdit(&dialog);
    text->setAccessibleName(QStringLiteral("Results"));
    // An empty text needs no scroll bars, so both are forced on. A bar that never shows would give
    // the test nothing to check.
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *table = new QTableWidget(2, 2, &dialog);
    table->move(0, 150);
    table->setAccessibleName(QStringLiteral("Reference standards"));
    table->setHorizontalHeaderLabels({QStringLiteral("Role"), QStringLiteral("Serial")});
    table->setItem(0, 1, new QTableWidgetItem(QStringLiteral("A1")));
    // A scroll bar that already has a name keeps it.
    table->verticalScrollBar()->setAccessibleName(QStringLiteral("given"));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dialog.resize(400, 400);
    dialog.show();
    settle();
    EXPECT_EQ(text->verticalScrollBar()->accessibleName(), "Results, vertical scroll bar");
    EXPECT_EQ(text->horizontalScrollBar()->accessibleName(), "Results, horizontal scroll bar");
    EXPECT_EQ(table->verticalScrollBar()->accessibleName(), "given");

    table->setCurrentCell(0, 1);
    // Opening the cell's editor gives it the focus, which is how the test gets hold of it. The two
    // assertions below catch a missing focus and an edit that never began, where the table could
    // hold the focus itself.
    table->editItem(table->item(0, 1));
    settle();
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, table);
    EXPECT_EQ(editor->accessibleName(), "Reference standards, editing Serial");
}

TEST(TableSpeechTest, EveryCellSaysItsRowWholeAndAnEditSaysItAnew)
{
    QTableWidget table(2, 3);
    table.setHorizontalHeaderLabels({QStringLiteral("Role"), QStringLiteral("Serial"), QStringLiteral("Due")});
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("calibrator")));
    table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("5100-1")));
    table.setItem(0, 2, new QTableWidgetItem(QString()));
    // Row 1 has an item only in its Serial column. Its missing cells must be spoken as "none",
    // just like the empty text of cell 0,2.
    table.setItem(1, 1, new QTableWidgetItem(QStringLiteral("B2")));
    TableSpeech::keepRowsWhole(&table);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(table.item(0, c)->data(Qt::AccessibleTextRole).toString(), "Role: calibrator, Serial: 5100-1, Due: none");
    EXPECT_EQ(table.item(1, 1)->data(Qt::AccessibleTextRole).toString(), "Role: none, Serial: B2, Due: none");
    // Cell 0 is read after cell 2 changes, so one edit must renew the text of the whole row. No
    // events are processed in between, so this has to happen within setText.
    table.item(0, 2)->setText(QStringLiteral("2027-06-30"));
    EXPECT_EQ(table.item(0, 0)->data(Qt::AccessibleTextRole).toString(),
              "Role: calibrator, Serial: 5100-1, Due: 2027-06-30");
    // The text shown is the cell's own.
    EXPECT_EQ(table.item(0, 2)->text(), "2027-06-30");
}

TEST(WindowGuardTest, AWindowPartlyOffTheScreenIsMovedOnIt)
{
    Guarded guarded;
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    dialog.resize(200, 100);
    // The dialog starts 50 pixels from the right edge and 20 from the bottom, so about 150 of its
    // 200 and 80 of its 100 pixels hang over.
    dialog.move(area.right() - 50, area.bottom() - 20);
    dialog.show();
    settle();
    EXPECT_LE(dialog.frameGeometry().right(), area.right());
    EXPECT_LE(dialog.frameGeometry().bottom(), area.bottom());
}

TEST(WindowGuardTest, MenusAreGreyedWhileNoInputIsTakenAndOnlyThoseComeBack)
{
    QMainWindow first;
    first.menuBar()->addMenu(QStringLiteral("&File"));
    QMainWindow second;
    second.menuBar()->addMenu(QStringLiteral("&View"));
    // This bar is disabled before the pause. Ending the pause by enabling every menu bar would
    // pass for the first window and fail for this one.
    second.menuBar()->setEnabled(false);
    first.show();
    second.show();
    WindowGuard::pauseMenus(true);
    EXPECT_FALSE(first.menuBar()->isEnabled());
    EXPECT_FALSE(second.menuBar()->isEnabled());
    WindowGuard::pauseMenus(false);
    EXPECT_TRUE(first.menuBar()->isEnabled());
    EXPECT_FALSE(second.menuBar()->isEnabled()) << "greyed before, for a reason of its own";
}

TEST(WindowGuardTest, AWindowGrowsForItsTitleAboutItsCentre)
{
    const QString title = QStringLiteral("Embedded Error Log Viewer   -   Connected to TDS 420A @ GPIB Addr: 1");
    QDialog fixed;
    // A fixed size is an equal minimum and maximum, so widening has to raise both limits, or the
    // window could not grow or would no longer be fixed.
    fixed.setFixedSize(120, 80);
    fixed.setWindowTitle(title);
    WindowGuard::widenForTitle(&fixed);
    EXPECT_EQ(fixed.width(), WindowGuard::titleFitWidth(&fixed));
    EXPECT_EQ(fixed.minimumWidth(), fixed.maximumWidth()) << "still fixed";

    const QRect area = QApplication::primaryScreen()->availableGeometry();
    QDialog shown;
    shown.setGeometry(area.center().x() - 60, area.center().y() - 40, 120, 80);
    shown.show();
    settle();
    const int centre = shown.geometry().center().x();
    // A title that needs less than the screen's width, so the window need not move onto the screen.
    shown.setWindowTitle(QStringLiteral("About embedded Error Log Viewer"));
    ASSERT_LT(WindowGuard::titleFitWidth(&shown), area.width() - 20);
    WindowGuard::widenForTitle(&shown);
    EXPECT_EQ(shown.width(), WindowGuard::titleFitWidth(&shown));
    // One pixel is allowed because an odd growth cannot be split evenly: 120 to 301 adds 181,
    // which is 90 on one side and 91 on the other.
    EXPECT_NEAR(shown.geometry().center().x(), centre, 1);

    // A short title leaves the window as it is.
    QDialog plain;
    plain.resize(300, 80);
    plain.setWindowTitle(QStringLiteral("Syntax Check"));
    WindowGuard::widenForTitle(&plain);
    EXPECT_EQ(plain.width(), 300);
}

TEST(WindowGuardTest, AMinimisedModalWindowComesBackAndAnOtherStaysMinimised)
{
    Guarded guarded;
    QMainWindow main;
    main.show();
    QDialog question(&main);
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    QDialog note(&main);
    note.show();
    settle();
    // Both windows are already shown and are minimised together, so modality is what sets them
    // apart for the guard. A minimised application-modal dialog would go on blocking the other
    // windows while out of sight.
    question.setWindowState(Qt::WindowMinimized);
    note.setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_FALSE(question.isMinimized());
    EXPECT_TRUE(question.isVisible());
    EXPECT_TRUE(note.isMinimized());
}

} // namespace
