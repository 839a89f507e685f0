/*
 * Runs the program's start-up against simulated benches and checks what it leaves behind: device
 * handles, instrument names, window state and the questions put to the operator. The start-up
 * tests build a fresh BenchStation, call FormLoad to find the instruments and, where the
 * automatic-mode offer matters, FormActivate after it. An answer has to be queued before the call
 * that asks for it. The program's end arrives as a thrown ProgramEnded, so a test can go on to
 * inspect the station.
 */
#include "core/DataFolders.h"
#include "program/MainProgram.h"
#include "core/Settings.h"
#include "support/BenchStation.h"
#include "station/Roster.h"
#include "station/ScopeState.h"
#include "station/TestState.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(AppVersion, RunsMinorAndRevisionTogetherAndDropsAFinalZero)
{
    // The zero in the middle stays and a zero revision at the end goes: 2, 0, 4 gives 2.04, while
    // 2, 1, 0 gives 2.1 and not 2.10.
    EXPECT_EQ(AppVersionText(2, 0, 4), "2.04");
    EXPECT_EQ(AppVersionText(2, 1, 0), "2.1");
    EXPECT_EQ(AppVersionText(3, 1, 2), "3.12");
}

TEST(Startup, FullBenchIsFoundWithoutAMessage)
{
    BenchStation b("auto");
    FormLoad(b.station(), {});
    const Roster &r = b.station().roster;
    // A handle of 0 means the instrument was not found. The scope's handle is kept in the scope
    // state, the others in the roster.
    EXPECT_NE(b.station().scope.ScopeDevice, 0);
    EXPECT_NE(r.AttDevice, 0);
    EXPECT_NE(r.CalGenDevice, 0);
    EXPECT_NE(r.CalibratorDevice, 0);
    EXPECT_NE(r.SGDevice, 0);
    EXPECT_NE(r.RouterDevice1, 0);
    EXPECT_NE(r.RouterDevice2, 0);
    EXPECT_EQ(r.SGName, "SG 5030");
    EXPECT_EQ(r.SGModel, 5030);
    EXPECT_EQ(r.CalibratorName, "Fluke 5100A/B");
    EXPECT_EQ(b.station().scope.ScopeModel, "TDS 420A");
    EXPECT_EQ(b.view().title(), "Osvanti Performance Verification, v2.04 - Feb 2025 / QX");
    EXPECT_TRUE(b.view().scopeLabel().startsWith("TDS 420A, F/W: v"));
    // FormLoad alone leaves the File menu disabled; FormActivate has not run in this test.
    EXPECT_FALSE(b.view().menuEnabled(MainView::Menu::File));
    EXPECT_TRUE(b.op().questions().isEmpty());
    EXPECT_TRUE(b.bench().errorLog().isEmpty()) << b.bench().errorLog().describe().toStdString();
}

TEST(Startup, ScopeAloneIsFoundWithoutAMessage)
{
    BenchStation b("manual");
    FormLoad(b.station(), {});
    const Roster &r = b.station().roster;
    EXPECT_NE(b.station().scope.ScopeDevice, 0);
    // With handles that are not negative, a sum of 0 means that each of the six is 0.
    EXPECT_EQ(r.AttDevice + r.CalGenDevice + r.CalibratorDevice + r.SGDevice + r.RouterDevice1 + r.RouterDevice2, 0);
    // Without an instrument behind them the names stay general, where the full bench gives "SG
    // 5030" and "Fluke 5100A/B".
    EXPECT_EQ(r.SGName, "Signal Generator");
    EXPECT_EQ(r.CalibratorName, "Calibrator");
    EXPECT_TRUE(b.op().questions().isEmpty());

    FormActivate(b.station());
    EXPECT_FALSE(b.station().tests.AutoMode);
    // No automatic-mode offer without the full bench; the equipment reset asks for 0 V by hand.
    for (const auto &q : b.op().questions())
        EXPECT_NE(q.title, "Auto mode possible");
    EXPECT_TRUE(b.technician().notUnderstood().isEmpty()) << b.technician().notUnderstood().join("\n").toStdString();
    EXPECT_TRUE(b.view().menuEnabled(MainView::Menu::PV));
    // One intro was shown, with interval 3. The SkipSplash setting in the automatic-mode test
    // leaves this list empty.
    EXPECT_EQ(b.forms().introIntervals(), QList<int>{3});
    // No log folder yet for this model: importing is not offered.
    EXPECT_FALSE(b.view().itemEnabled(MainView::Item::AppendLogFile));
    EXPECT_TRUE(b.bench().errorLog().isEmpty()) << b.bench().errorLog().describe().toStdString();
}

TEST(Startup, QuestionMarkArgumentShowsTheAboutBoxAndTouchesNoBus)
{
    BenchStation b("auto");
    // Counted after the bench is built, so the comparison below covers only what FormLoad does on
    // the bus.
    const long calls = b.bus().callCount();
    EXPECT_THROW(FormLoad(b.station(), {"--x", "what?"}), ProgramEnded);
    EXPECT_EQ(b.forms().aboutShown(), 1);
    EXPECT_EQ(b.bus().callCount(), calls);
}

TEST(Startup, AcceptingAutomaticModeLoadsTheCorrectionsAndShowsTheCabling)
{
    struct Case
    {
        const char *model;
        const char *channelLine;
    };
    const Case cases[] = {
        {"410A", "Connect the System Channel cables (1 & 2) to CH 1 and CH 2."},
        {"460A", "Connect the System Channel cables (1 thru 4) to CH 1 thru CH 4."},
    };
    for (const Case &c : cases) {
        // The model is changed in the profile before the simulated bench is made from it, so
        // discovery meets the scope of this case.
        BenchStation b("auto", [&](BenchProfile &p) { p.set("Scope", "Model", c.model); });
        // Stored settings outlive the BenchStation, so the entry is written before start-up and
        // deleted again after it; left behind, it would hide the intro from the tests that expect
        // one.
        SaveSetting("Osvanti PV", "Settings", "SkipSplash", "1");
        FormLoad(b.station(), {});
        // 6 is Yes. It must be queued before FormActivate, which puts the question.
        b.op().queueAnswer(6);
        FormActivate(b.station());
        DeleteSetting("Osvanti PV", "Settings", "SkipSplash");
        const TestState &t = b.station().tests;
        EXPECT_TRUE(t.AutoMode);
        EXPECT_TRUE(t.CompDataLoaded);
        EXPECT_TRUE(t.SkewDataLoaded);
        EXPECT_TRUE(b.forms().introIntervals().isEmpty());
        EXPECT_TRUE(b.view().title().endsWith(" / QX  (Auto)"));
        EXPECT_TRUE(b.view().itemEnabled(MainView::Item::DisableAuto));
        // Stops the test here if a question is missing, since the lines below index both: first
        // the offer, then the cabling instructions.
        ASSERT_EQ(b.op().questions().size(), 2) << c.model;
        const auto &offer = b.op().questions()[0];
        EXPECT_EQ(offer.title, "Auto mode possible");
        EXPECT_EQ(offer.flags, 35);
        EXPECT_EQ(offer.text, "Do you wish to continue in Auto mode ?\nSG 5030 will be used for SG.\n\n"
                              "Cancel terminates this application.");
        const auto &setup = b.op().questions()[1];
        EXPECT_EQ(setup.title, "Setup");
        EXPECT_EQ(setup.flags, 64);
        EXPECT_EQ(setup.text, QString(c.channelLine) + " - Don't use any terminators.\n\n"
                              "Connect the System AUX TRIG cable (#2) to the rear panel AUX TRIG via a 50 ohm terminator.\n\n"
                              "Connect the System Probe Cal cable via clips to the front panel PROBE COMP and GROUND");
        EXPECT_TRUE(b.bench().errorLog().isEmpty()) << b.bench().errorLog().describe().toStdString();
    }
}

TEST(Startup, CancelAtTheAutomaticModeOfferClosesTheProgram)
{
    BenchStation b("auto");
    FormLoad(b.station(), {});
    // 2 is Cancel, which the offer's own text says terminates the application.
    b.op().queueAnswer(2);
    EXPECT_THROW(FormActivate(b.station()), ProgramEnded);
    // The note was given before the exception left FormActivate, so the operator sees it ahead of
    // the end.
    EXPECT_TRUE(b.op().notes().contains("Please wait while the program shuts down."));
    EXPECT_FALSE(b.station().tests.AutoMode);
}

TEST(Startup, MissingScopeEndsTheProgram)
{
    // Only the scope is taken out of the full bench; the other instruments alone do not keep the
    // program running.
    BenchStation b("auto", [](BenchProfile &p) { p.remove("Scope"); });
    EXPECT_THROW(FormLoad(b.station(), {}), ProgramEnded);
    // The checks below read the first question, so an empty list has to stop the test here.
    ASSERT_FALSE(b.op().questions().isEmpty());
    EXPECT_TRUE(b.op().questions()[0].title.startsWith("Expected Id-response from device not found"));
    EXPECT_TRUE(b.op().questions()[0].text.endsWith("Program will end."));
}

} // namespace
