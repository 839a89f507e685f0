// The answers of an unattended run, and the exit status that tells a script what was verified.
#include "station/AutoAnswer.h"
#include "program/ExitStatus.h"
#include "core/MessageFlags.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

namespace {

constexpr int kYesNo = MessageFlags::YesNo | MessageFlags::Critical;
constexpr int kOkCancel = MessageFlags::OkCancel | MessageFlags::Exclamation;

// Asks the questions in turn, round after round, until one is declined; returns the answers.
QList<int> askUntilDeclined(AutoAnswer &answers, const QList<QPair<QString, int>> &loop, int rounds)
{
    QList<int> codes;
    for (int round = 0; round < rounds; ++round) {
        for (const auto &question : loop) {
            const AutoAnswer::Answer a = answers.answer(question.first, question.second, QStringLiteral("Title"));
            codes.append(a.code);
            if (a.refused)
                return codes;
        }
    }
    return codes;
}

TEST(AutoAnswer, AQuestionThatKeepsComingBackIsDeclinedAfterTenAffirmativeAnswers)
{
    {
        AutoAnswer answers;
        const QList<int> codes = askUntilDeclined(answers, {{"Try again ?", kYesNo}}, 50);
        ASSERT_EQ(codes.size(), AutoAnswer::kMaxRepeats + 1);
        EXPECT_EQ(codes.count(MessageFlags::Yes), AutoAnswer::kMaxRepeats);
        EXPECT_EQ(codes.last(), MessageFlags::No);
    }
    {
        // Two questions taking turns in one loop: Cancel where the box has it.
        AutoAnswer answers;
        const QList<int> codes = askUntilDeclined(answers, {{"Continue ?", kYesNo}, {"Increase it.", kOkCancel}}, 50);
        EXPECT_EQ(codes.size(), 2 * AutoAnswer::kMaxRepeats + 1);
        EXPECT_EQ(codes.last(), MessageFlags::No);
    }
    {
        // A box with OK alone cannot be declined: it is answered, and its caller has its own bound.
        AutoAnswer answers;
        EXPECT_EQ(askUntilDeclined(answers, {{"Note", 64}}, 30).size(), 30);
    }
    {
        // A run that moves on (other questions between) starts counting again.
        AutoAnswer answers;
        QList<QPair<QString, int>> progress;
        for (int i = 0; i < 4; ++i)
            progress.append({QStringLiteral("Step %1").arg(i), kOkCancel});
        progress.append({"Set the generator.", kOkCancel});
        EXPECT_EQ(askUntilDeclined(answers, progress, 20).size(), 5 * 20);
    }
}

TEST(AutoAnswer, NoToOverwritingStoredResultsUnlessTheScriptChoseIt)
{
    const QString overwrite = "The Log File Night already exists.\nDo you want to overwrite it ?";
    for (const bool chosen : {false, true}) {
        AutoAnswer answers;
        answers.setOverwrite(chosen);
        int ended = 0;
        answers.setKeptHandler([&ended] { ++ended; });
        const AutoAnswer::Answer a = answers.answer(overwrite, kYesNo, "File Error");
        answers.shown(a);
        EXPECT_EQ(a.code, chosen ? MessageFlags::Yes : MessageFlags::No);
        EXPECT_EQ(a.kept, !chosen);
        EXPECT_EQ(ended, chosen ? 0 : 1);
        // Other questions keep their affirmative answer.
        const AutoAnswer::Answer other = answers.answer("Do you really want to close logfile: Night", kYesNo, "Close");
        answers.shown(other);
        EXPECT_EQ(other.code, MessageFlags::Yes);
        EXPECT_EQ(ended, chosen ? 0 : 1);
    }
}

TEST(RunExitStatus, ZeroOnlyWhenSomethingWasVerifiedAndAllOfItPassed)
{
    const struct
    {
        const char *what;
        TestState tests;
        QStringList commands;
        int status;
    } cases[] = {
        {"a passed test", [] { TestState t; t.TestsEnded = 1; return t; }(), {"Offset"}, 0},
        {"a failed test", [] { TestState t; t.TestsEnded = 2; t.TestsNotPassed = 1; return t; }(), {"Offset", "Gain"}, 1},
        {"no test ran", TestState{}, {"FSeq"}, 1},
        {"a passed sequence",
         [] { TestState t; t.TestsEnded = 9; t.SequencesBegun = 1; t.SequencesPassed = 1; return t; }(), {"FSeq"}, 0},
        {"an incomplete sequence", [] { TestState t; t.TestsEnded = 9; t.SequencesBegun = 1; return t; }(), {"FSeq"}, 1},
        {"a failed self calibration", [] { TestState t; t.SequencesBegun = 1; t.SelfCalsNotPassed = 1; return t; }(),
         {"FSeq"}, 1},
        {"a self calibration alone", TestState{}, {"SPC"}, 0},
        {"a log alone", TestState{}, {"CreateLogFile"}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunExitStatus(c.tests, c.commands), c.status) << c.what;
}

} // namespace
