// File / Laboratory... and File / Reference Standards... under a real window manager, filled as a lab
// fills them, the register with its accuracies. Run by ScreenshotTest on a display of its own, at each scale.
#include "WindowProbe.h"

#include "core/ui/WindowGuard.h"
#include "program/ui/LaboratoryDialog.h"
#include "program/ui/MainForm.h"
#include "program/ui/ReferenceStandardsDialog.h"
#include "support/StartedBench.h"
#include "station/AppState.h"
#include "station/Laboratory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

namespace {

TEST(ScreenshotWindows, TheLaboratoryAndReferenceStandardsDialogs)
{
    // The parent case sets this variable for its child process and counts a skipped case in the
    // child's output as a failure.
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by ScreenshotTest on its own display";
    WindowGuard guard;
    QCoreApplication::instance()->installEventFilter(&guard);
    // Declared after the guard, so it is destroyed first: the filter is removed while the guard
    // still exists.
    const auto uninstall = qScopeGuard([&guard] { QCoreApplication::instance()->removeEventFilter(&guard); });
    StartedBench t(QStringLiteral("auto"), 6);
    Station &station = t.b.station();
    // The laboratory's details go into the station before the dialog is constructed from it.
    station.lab.name = QStringLiteral("Kalibrierlabor Nord");
    station.lab.address = QStringLiteral("Hafenstr. 3\n24103 Kiel");
    station.lab.accreditationBody = QStringLiteral("DAkkS");
    station.lab.accreditationNumber = QStringLiteral("D-K-12345-01-00");
    station.lab.certificatePrefix = QStringLiteral("KLN");
    station.lab.signatoryName = QStringLiteral("Dr. A. Berg");
    station.lab.signatoryFunction = QStringLiteral("Head of Laboratory");
    station.lab.decisionRule = DecisionRule::GuardedAcceptance;
    MainForm form;
    station.setView(&form);
    form.setTitle(station.app.MainCaption);
    ASSERT_TRUE(showFramed(&form));
    const QRect area = form.screen()->availableGeometry();

    LaboratoryDialog lab(station, &form);
    expectWholeTitle(&lab, QStringLiteral("laboratory"));
    EXPECT_TRUE(onScreen(&lab, area));
    // The parent looks for a picture of this name plus the scale's suffix, so renaming it means
    // changing its list too.
    saveShot(&lab, QStringLiteral("laboratory"));
    lab.hide();

    ReferenceStandardsDialog standards(station, &form);
    // Dates are relative to today, so the picture shows the same mix whenever it is taken. Each
    // period spans twelve months: the first ends in 20 days, the second ended a month ago and the
    // third has ten months left.
    const QDate today = QDate::currentDate();
    standards.show({{"calibrator", "Fluke 5100A/B", "4711", "K-17/2026", "Cal Lab Nord", today.addYears(-1).addDays(20),
                     today.addDays(20), true, {0.005, 5e-6, 1.0, 1.5, 1.0}},
                    {"generator", "Tektronix SG 5030", "B021144", "K-22/2026", "Cal Lab Nord", today.addMonths(-13),
                     today.addMonths(-1), true, {std::nullopt, std::nullopt, 0.25, 3.0, 1.5}},
                    {"attenuator", "Tektronix AT 5010", "B010377", "T-9/2026", "Tek Service", today.addMonths(-2),
                     today.addMonths(10), true, {}}});
    expectWholeTitle(&standards, QStringLiteral("standards"));
    EXPECT_TRUE(onScreen(&standards, area));
    // Every column shows its widest cell and its title whole, and the table needs no scrolling sideways.
    QTableWidget *table = standards.StandardList;
    for (int column = 0; column + 1 < table->columnCount(); ++column) {
        // Reading row 0 relies on the entries passed to show() above; in an empty table item()
        // would return null.
        EXPECT_GE(table->columnWidth(column), table->fontMetrics().horizontalAdvance(table->item(0, column)->text()))
            << column;
        // Titles are measured with the header's own font metrics, which can differ from those of
        // the cells.
        EXPECT_GE(
            table->columnWidth(column),
            table->horizontalHeader()->fontMetrics().horizontalAdvance(table->horizontalHeaderItem(column)->text()))
            << column;
    }
    // Must run before hide(), because a scroll bar in a hidden window reports itself as not
    // visible and the check would pass whatever the column widths.
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    saveShot(&standards, QStringLiteral("standards"));
    standards.hide();
}

} // namespace
