/*
 * Names the nine tests, turns their stored verdicts into the status panel's lines and counts, and
 * clears both verdicts and display. TestStatus is the shared source: the panel is redrawn from it,
 * so a change shows only after TestStatusUpdate runs. NameTests has to come before that, since the
 * lines take their names from the station and not from the table here.
 */
#include "station/TestCatalogue.h"

#include "station/MainView.h"
#include "station/MessageBoxApi.h"
#include "core/MessageFlags.h"
#include "station/Station.h"
#include "station/AppState.h"
#include "station/TestState.h"

#include <QStringList>

#include <array>

namespace {

// Zero-based, while TestNames and TestStatus use slots 1 to 9. A missing name would still compile
// and leave a null pointer at the end.
constexpr std::array<const char *, TestState::kTestCount> kTestNames{{
    "Offset",
    "DC Voltage Measurement",
    "Analog Bandwidth",
    "Delay Between Channels",
    "Delta Time",
    "Long Term Sample Rate",
    "Trigger Level or Threshold",
    "Edge Trigger Sensitivity & AUX",
    "Probe Adjust",
}};

// One more than the longest name, which has 30 characters.
constexpr int kNameField = 31;
// Used both as index into the counts and as the column number given to the view, so the values
// must match the view's order.
enum Count { Passed = 0, Failed = 1, NotRun = 2 };

// Display positions of the panel, in twips.
constexpr int kDisplayTopCovering = 0;
constexpr int kDisplayHeightCovering = 7680;
// The display moves down by 1680 and shrinks by as much (1680 + 6000 = 7680), so its bottom edge
// stays in place.
constexpr int kDisplayTopBelowPanel = 1680;
constexpr int kDisplayHeightBelowPanel = 6000;

} // namespace

QStringList CatalogueTestNames()
{
    QStringList names;
    for (const char *name : kTestNames)
        names.append(QLatin1String(name));
    return names;
}

void NameTests(Station &station)
{
    for (int i = 1; i <= TestState::kTestCount; ++i)
        station.app.TestNames[static_cast<size_t>(i)] = QString::fromLatin1(kTestNames[static_cast<size_t>(i - 1)]);
}

QString StatusText(int status)
{
    switch (status) {
    case -1: return QStringLiteral("FAIL");
    case 0: return QStringLiteral("N/A");
    case 1: return QStringLiteral("PASS");
    default: return QStringLiteral("INVALID (%1)").arg(status);
    }
}

void TestStatusUpdate(Station &station)
{
    std::array<int, 3> counts{};
    QStringList lines;
    for (int i = 1; i <= TestState::kTestCount; ++i) {
        // A value outside -1 to 1 still gets its line but enters no count, so the three counts can
        // add up to less than nine.
        const int status = station.tests.TestStatus[static_cast<size_t>(i)];
        if (status == -1)
            ++counts[Failed];
        else if (status == 1)
            ++counts[Passed];
        else if (status == 0)
            ++counts[NotRun];
        // Right-aligns the name by padding in front and keeping the last 31 characters: "Offset"
        // gets 25 spaces. A longer name would lose its beginning.
        const QString name = QString(kNameField, QLatin1Char(' ')) + station.app.TestNames[static_cast<size_t>(i)];
        lines.append(name.right(kNameField) + QStringLiteral(" - ") + StatusText(status));
    }
    MainView &view = station.view();
    view.setStatusLines(lines);
    for (int c = 0; c < 3; ++c)
        view.setCountText(c, QString::number(counts[static_cast<size_t>(c)]));
    view.setFailedCountRed(counts[Failed] > 0);
}

void ShowTestStatus(Station &station)
{
    MainView &view = station.view();
    // The item's check mark is the only record of whether the panel is shown, so geometry and mark
    // change together.
    if (view.itemChecked(MainView::Item::ShowTestStatus)) {
        view.setDisplayGeometry(kDisplayTopCovering, kDisplayHeightCovering);
        view.setItemChecked(MainView::Item::ShowTestStatus, false);
    } else {
        view.setDisplayGeometry(kDisplayTopBelowPanel, kDisplayHeightBelowPanel);
        view.setItemChecked(MainView::Item::ShowTestStatus, true);
    }
}

bool ClearScreenQuery(Station &station)
{
    // An empty display skips the question, even when verdicts are set.
    if (station.view().displayIsEmpty())
        return true;
    const int answer = ShowMessage(station,
                                   QStringLiteral("This will clear screen and (re)set all test status.\r\n"
                                                  "Do you want to continue ?"),
                                   MessageFlags::YesNo | MessageFlags::Question, QStringLiteral("Create Log File"));
    return answer != MessageFlags::No;
}

void ClearTests(Station &station)
{
    if (!ClearScreenQuery(station))
        return;
    for (int i = 1; i <= TestState::kTestCount; ++i)
        station.tests.TestStatus[static_cast<size_t>(i)] = 0;
    // The verdicts are already zero here, so the redraw that follows shows every test as N/A.
    ClearDisplay(station);
    TestStatusUpdate(station);
    station.view().setItemEnabled(MainView::Item::ClearTests, false);
}

void ClearDisplay(Station &station)
{
    station.view().setDisplayText(QString());
    station.view().setItemEnabled(MainView::Item::PrintStart, false);
}
