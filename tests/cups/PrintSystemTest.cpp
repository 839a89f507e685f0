// Printing on a real print system: a private CUPS scheduler with two file queues.
#include "program/ui/GuiPlatform.h"
#include "report/DefaultPrinter.h"
#include "report/PrintModule.h"
#include "report/ui/QtPrinter.h"
#include "support/PdfText.h"
#include "support/PrivateCups.h"
#include "support/SimStation.h"
#include "station/AppState.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPrintDialog>
#include <QTimer>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

// The two queue names. kDefault is the scheduler's default destination in every test, and the
// lpstat checks spell out its name.
const QString kDefault = QStringLiteral("Front");
const QString kOther = QStringLiteral("Back");

QString displayOf(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(QStringLiteral("L%1 result line %1").arg(i, 2, 10, QLatin1Char('0')));
    return lines.join(QStringLiteral("\r\n"));
}

// Finds one result word and the footer on page 1, then reads whole lines at those heights. Using
// the same heights on page 2 also checks that both pages share one layout.
void expectTwoPageReport(const PdfText &pdf)
{
    ASSERT_EQ(pdf.pages, 2);
    const PdfWord *first = pdf.find(QStringLiteral("L01"), 1);
    const PdfWord *footer = pdf.find(QStringLiteral("Page"), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(pdf.lineAt(1, footer->yMin), QStringLiteral("Page 1 of 2"));
    EXPECT_EQ(pdf.lineAt(2, footer->yMin), QStringLiteral("Page 2 of 2"));
    EXPECT_EQ(pdf.lineAt(1, first->yMin), QStringLiteral("L01 result line 01"));
    // L48 lies 47 line steps of 5.0 below L01, which is 235.0, and may be off by 0.5. This pins
    // the line spacing as well as the page break.
    EXPECT_EQ(pdf.lineAt(1, first->yMin + 47 * 5.0, 0.5), QStringLiteral("L48 result line 48"));
    EXPECT_EQ(pdf.lineAt(2, first->yMin), QStringLiteral("L49 result line 49"));
}

} // namespace

TEST(PrintSystem, AnotherPrinterThanTheDefaultGetsTheJobAndTheDefaultStays)
{
    PrivateCups cups({kDefault, kOther}, kDefault);
    ASSERT_TRUE(cups.error().isEmpty()) << qPrintable(cups.error());
    ASSERT_EQ(DefaultDestination(), kDefault);

    SimStation sim;
    sim.view().setDisplayText(displayOf(49));
    // The printer has to be queued before PrintStart, which takes its choice of printer from the
    // platform.
    sim.platform().queuePrinter(QtPrinter::forQueue(kOther));
    PrintStart(sim.station());
    EXPECT_FALSE(sim.station().app.CommandFailed);

    // The scheduler works on the job after PrintStart has returned, so the output file is read
    // only once the job counts as completed.
    ASSERT_TRUE(cups.waitForCompletedJobs(kOther, 1));
    EXPECT_EQ(cups.completedJobs(kOther), 1);
    expectTwoPageReport(PdfText::read(cups.outputFile(kOther)));
    EXPECT_EQ(cups.completedJobs(kDefault), 0);
    EXPECT_FALSE(QFile::exists(cups.outputFile(kDefault)));

    // The default destination is what it was, for the scheduler and for the user.
    EXPECT_EQ(DefaultDestination(), kDefault);
    EXPECT_EQ(cups.client(QStringLiteral("lpstat"), {QStringLiteral("-d")}).trimmed(),
              QStringLiteral("system default destination: Front"));
    // CUPS keeps a user's own default printer in this file, so its absence shows that none was
    // saved for the user.
    EXPECT_FALSE(QFile::exists(cups.home() + QStringLiteral("/.cups/lpoptions")));
}

TEST(PrintSystem, TwoCopiesAreTwoJobsEachWithItsOwnPageNumbers)
{
    PrivateCups cups({kDefault, kOther}, kDefault);
    ASSERT_TRUE(cups.error().isEmpty()) << qPrintable(cups.error());

    SimStation sim;
    sim.view().setDisplayText(displayOf(49));
    sim.platform().queuePrinter(QtPrinter::forQueue(kDefault, 2));
    PrintStart(sim.station());

    ASSERT_TRUE(cups.waitForCompletedJobs(kDefault, 2));
    EXPECT_EQ(cups.completedJobs(kDefault), 2);
    // Each job is one copy: the queue's file holds the last job, a whole report of its own.
    expectTwoPageReport(PdfText::read(cups.outputFile(kDefault)));
    EXPECT_EQ(DefaultDestination(), kDefault);
}

TEST(PrintSystem, ThePrintDialogChoosesThePrinterOfOneJobOnly)
{
    PrivateCups cups({kDefault, kOther}, kDefault);
    ASSERT_TRUE(cups.error().isEmpty()) << qPrintable(cups.error());

    // The operator picks the other queue in Qt's own print dialog and prints.
    bool chosen = false;
    // The timer is set before PrintStart because the modal dialog blocks that call. The dialog's
    // own event loop then fires the timer and finds it as the active modal widget.
    QTimer::singleShot(0, [&chosen] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        const int index = printers ? printers->findText(kOther) : -1;
        if (index >= 0) {
            printers->setCurrentIndex(index);
            chosen = true;
            dialog->accept();
        } else {
            // Closes the dialog even when the queue is not listed, since otherwise PrintStart
            // would never return. The chosen flag then stays false and fails the test.
            dialog->reject();
        }
    });
    SimStation sim;
    // Replaces the simulated platform, so that PrintStart opens the real print dialog.
    sim.station().setPlatform(std::make_unique<GuiPlatform>());
    sim.view().setDisplayText(displayOf(49));
    PrintStart(sim.station());
    ASSERT_TRUE(chosen);

    ASSERT_TRUE(cups.waitForCompletedJobs(kOther, 1));
    expectTwoPageReport(PdfText::read(cups.outputFile(kOther)));
    EXPECT_EQ(cups.completedJobs(kDefault), 0);
    EXPECT_EQ(DefaultDestination(), kDefault);
    EXPECT_EQ(cups.client(QStringLiteral("lpstat"), {QStringLiteral("-d")}).trimmed(),
              QStringLiteral("system default destination: Front"));
    EXPECT_FALSE(QFile::exists(cups.home() + QStringLiteral("/.cups/lpoptions")));
}
