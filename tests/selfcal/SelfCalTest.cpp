/*
 * Runs SelfCal on a bench station built for the case and checks what the technician was asked and
 * shown, and which test flags were left behind. Each case starts the station through startUp, sets
 * flags or queues answers, calls SelfCal, then reads back the recorded questions, notes and flags.
 * Table-driven cases build a new station per row, so no answer or flag carries over to the next.
 */
#include "program/MainProgram.h"
#include "core/MessageFlags.h"
#include "scope/SelfCalibration.h"
#include "support/BenchStation.h"
#include "station/Roster.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

namespace {

// These texts are compared for equality, so a change of wording in the program needs the same
// change here.
const QString kRemove = QStringLiteral("Remove all input signals.");
const QString kDone = QStringLiteral("Self Calibration has been succesfully performed.");
const QString kFailed = QStringLiteral("Self Calibration Failed - Restart to try again.");
const QString kNotDone = QStringLiteral("Self Calibration NOT performed.");

// Clears the record last, so that texts() later returns only what SelfCal asked. A failed ASSERT
// here leaves this helper, not the calling test.
void startUp(BenchStation &b, bool autoMode)
{
    FormLoad(b.station(), {});
    // Queued between the two calls: the roster is read after FormLoad, and the answer must be
    // waiting before FormActivate runs.
    if (b.station().roster.SGDevice != 0)
        b.op().queueAnswer(autoMode ? MessageFlags::Yes : MessageFlags::No);
    FormActivate(b.station());
    ASSERT_EQ(b.station().tests.AutoMode, autoMode);
    b.op().clearRecord();
}

QStringList texts(BenchStation &b)
{
    QStringList out;
    for (const auto &q : b.op().questions())
        out.append(q.title + QStringLiteral(": ") + q.text);
    return out;
}

void expectCleanBench(BenchStation &b)
{
    EXPECT_TRUE(b.bench().errorLog().isEmpty()) << b.bench().errorLog().describe().toStdString();
    EXPECT_TRUE(b.technician().notUnderstood().isEmpty()) << b.technician().notUnderstood().join("\n").toStdString();
}

TEST(SelfCal, DurationFormsDecideQuestionAndProgressText)
{
    struct Case
    {
        // The sign decides the question and the size decides the wording: "2" asks and names 2
        // minutes, "0" asks without a time, "-2" skips the question but still names 2 minutes in
        // the progress text, and an empty string does neither.
        const char *duration;
        QList<int> answers;
        QStringList questions;
        QString progress;   // empty: the calibration did not run
        // True in the two rows where the technician declines, by No at the question or by Cancel
        // at the removal prompt.
        bool aborted;
    };
    const QString ask2 = QStringLiteral("SPC: Do you wish to perform a Self Cal ?\nThis will take approximately 2 minutes.");
    const QString ask = QStringLiteral("SPC: Do you wish to perform a Self Cal ?");
    const QString remove = QStringLiteral("SPC: ") + kRemove;
    const QList<Case> cases = {
        {"2", {MessageFlags::Yes, MessageFlags::OK}, {ask2, remove, "SPC: " + kDone},
         "+Self Cal in progress - Will take approximately 2 minutes.", false},
        {"2", {MessageFlags::No}, {ask2, "SPC: " + kNotDone}, "", true},
        {"2", {MessageFlags::Yes, MessageFlags::Cancel}, {ask2, remove, "SPC: " + kNotDone}, "", true},
        {"0", {MessageFlags::Yes, MessageFlags::OK}, {ask, remove, "SPC: " + kDone}, "+Self Cal in progress.", false},
        {"", {MessageFlags::OK}, {remove, "SPC: " + kDone}, "+Self Cal in progress.", false},
        {"-2", {MessageFlags::OK}, {remove, "SPC: " + kDone},
         "+Self Cal in progress - Will take approximately 2 minutes.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("duration \"") + c.duration + "\", answers " + std::to_string(c.answers.size()));
        BenchStation b("manual");
        startUp(b, false);
        for (int a : c.answers)
            b.op().queueAnswer(a);
        SelfCal(b.station(), QString::fromLatin1(c.duration));
        EXPECT_EQ(texts(b), c.questions);
        EXPECT_EQ(b.station().tests.TestAborted, c.aborted);
        if (c.progress.isEmpty()) {
            EXPECT_FALSE(b.op().notes().contains("Please Wait ..."));
        } else {
            // Only the first two notes are fixed; others may follow, but the last must be empty,
            // so the progress text does not stay up.
            EXPECT_EQ(b.op().notes().mid(0, 2), (QStringList{"Please Wait ...", c.progress}));
            EXPECT_EQ(b.op().notes().last(), "");
        }
        EXPECT_EQ(b.view().pointer(), MainView::Pointer::Default);
        expectCleanBench(b);
    }
}

TEST(SelfCal, MenuItemClearsTheStopFlagAndOpensTheRouterInAutomaticMode)
{
    BenchStation b("auto");
    startUp(b, true);
    // Set beforehand so that the false checked at the end can only come from SelfCal clearing it.
    b.station().tests.TestAborted = true;
    SelfCal(b.station());
    // No removal prompt: the router disconnects every input.
    EXPECT_EQ(texts(b), (QStringList{"SPC: Do you wish to perform a Self Cal ?\nThis will take approximately 2 minutes.",
                                     "SPC: " + kDone}));
    EXPECT_FALSE(b.station().tests.TestAborted);
    expectCleanBench(b);
}

TEST(SelfCal, ResultsInsideAndOutsideAFullSequence)
{
    struct Case
    {
        bool autoMode;
        bool sequence;
        int calResult;
        QString shown;   // empty: nothing shown at the end
        bool sequenceAfter;
    };
    // Result 1 ends an active sequence in both modes, while 3 leaves it active. In automatic mode
    // within a sequence, 0 and 3 show no closing message.
    const QList<Case> cases = {
        {false, false, 0, kDone, false},
        {false, false, 1, kFailed, false},
        {true, false, 3, kFailed, false},
        {false, true, 0, kDone, true},
        {false, true, 3, kFailed, true},
        {false, true, 1, kFailed + "\nFull Sequence disabled.", false},
        {true, true, 1, kFailed + "\nFull Sequence disabled.", false},
        {true, true, 0, "", true},
        {true, true, 3, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("auto %1 sequence %2 result %3").arg(c.autoMode).arg(c.sequence).arg(c.calResult).toStdString());
        BenchStation b(c.autoMode ? "auto" : "manual", [&](BenchProfile &p) {
            p.set("Scope", "SelfCalResult", QString::number(c.calResult));
        });
        startUp(b, c.autoMode);
        // Set directly, after the start-up, instead of running a sequence.
        b.station().tests.SequenceActive = c.sequence;
        SelfCal(b.station());
        const QStringList shown = texts(b);
        const QString last = shown.isEmpty() ? QString() : shown.last();
        // The opening question says "Self Cal ?", which does not contain "Self Calibration", so it
        // cannot trip this check when it is the last text.
        if (c.shown.isEmpty())
            EXPECT_FALSE(last.contains("Self Calibration")) << last.toStdString();
        else
            EXPECT_EQ(last, "SPC: " + c.shown);
        EXPECT_EQ(b.station().tests.SequenceActive, c.sequenceAfter);
        EXPECT_FALSE(b.station().tests.TestAborted);
        expectCleanBench(b);
    }
}

TEST(SelfCal, NoReplyAfterTheBusErrorIsReportedAsAFailure)
{
    BenchStation b("manual", [](BenchProfile &p) { p.set("Scope", "SelfCalSeconds", "2000"); });
    startUp(b, false);
    b.station().tests.SequenceActive = true;
    SelfCal(b.station(), "2");
    const auto &q = b.op().questions();
    // Guards the size() - 2 index below.
    ASSERT_GE(q.size(), 2);
    EXPECT_TRUE(q.at(q.size() - 2).title.startsWith("GPIB ERROR #")) << q.at(q.size() - 2).title.toStdString();
    EXPECT_EQ(q.last().text, kFailed);
    // A missing reply reports failure but keeps the sequence active, unlike result 1.
    EXPECT_TRUE(b.station().tests.SequenceActive);
}

} // namespace
