/*
 * Drives the calibrator and router functions on a simulated bench and checks what reaches the
 * instruments and the operator. Each case builds a fresh bench and puts device handles, and for
 * routers the relay table, into the roster before the call. Commands then come back as "name:
 * command" strings, boxes as questions, and waiting as time on a virtual clock that starts at 0. A
 * calibrator without a handle turns its command into a box for the operator, while a router
 * without one does nothing.
 */
#include "EquipmentBench.h"

#include "equipment/Calibrator.h"
#include "equipment/SignalRouter.h"
#include "core/MessageFlags.h"
#include "station/Roster.h"
#include "station/TestState.h"

namespace {

TEST(Calibrator, SendsFluke5100Commands)
{
    const struct
    {
        float value;
        const char *unit;
        float frequency;
        const char *command;
    } cases[] = {
        {5, "V", 0, "+5V,N"},
        {5, "*V", 0, "CC+5V,N"},
        {-0.3f, "V", 0, "-.3V,N"},
        {0, "V", 0, "+0V,N"},
        {-1.5f, " V ", 0, "-1.5V,N"},
        {0.5f, "A", 0, "+.5A,N"},
        {5, "4V", 0, "+5VX1R1,N"},
        {5, "2V", 0, "+5VX0R0,N"},
        {100, "2R", 0, "+100ZX0,N"},
        {1000, "*4R", 0, "CC+1000ZX1,N"},
        {1, "V", 1000, "1V1000H,N"},
        {0, "v", 0, "+0V,N"},
    };
    for (const auto &c : cases) {
        EquipmentBench b;
        b.roster().CalibratorDevice = static_cast<int16_t>(b.attach(5, "CAL"));
        SetCalibrator(b.st(), c.value, c.unit, c.frequency);
        EXPECT_EQ(b.messages(), QStringList{QStringLiteral("CAL: ") + c.command}) << c.unit << " " << c.value;
        EXPECT_DOUBLE_EQ(b.sim.clock().now(), 1.0); // the calibrator settles
        EXPECT_TRUE(b.questions().isEmpty());
    }
}

TEST(Calibrator, WrongCallsEndTheProgram)
{
    const struct
    {
        float value;
        const char *unit;
        float frequency;
        const char *title;
        const char *text;
    } cases[] = {
        {5, "R", 1000, "SetCalibrator Parameter mismatch", " 5, R, 1000"},
        {-1, "R", 0, "SetCalibrator Parameter mismatch", "-1, R, 0"},
        {-0.5f, "V", 50, "SetCalibrator Parameter mismatch", "-.5, V, 50"},
        {-0.5f, "A", 50, "SetCalibrator Parameter mismatch", "-.5, A, 50"},
        {1, "Q", 0, "SetCalibrator Unknown Function", "Function: Q"},
        {1, "", 0, "SetCalibrator Unknown Function", "Function: "},
        {1, "2v", 0, "SetCalibrator Unknown Function", "Function: v"},
    };
    // The same box must come with and without a calibrator, so the arguments are checked before
    // the choice between sending and asking.
    for (bool present : {true, false}) {
        for (const auto &c : cases) {
            EquipmentBench b;
            if (present)
                b.roster().CalibratorDevice = static_cast<int16_t>(b.attach(5, "CAL"));
            EXPECT_THROW(SetCalibrator(b.st(), c.value, c.unit, c.frequency), ProgramEnded);
            ASSERT_EQ(b.questions().size(), 1);
            EXPECT_EQ(b.questions()[0].title, c.title);
            EXPECT_EQ(b.questions()[0].text, QString(c.text) + "\n\nCorrect problem and restart.");
            EXPECT_EQ(b.questions()[0].flags, 16);
            EXPECT_TRUE(b.messages().isEmpty());
        }
    }
}

TEST(Calibrator, AsksTheOperatorWithoutACalibrator)
{
    const struct
    {
        float value;
        const char *unit;
        float frequency;
        const char *text;
        int flags;
    } cases[] = {
        {5, "V", 0, "5 V, DC", 49},
        {-0.3f, "*V", 0, "-300 mV, DC", 49},
        {0.02f, "A", 0, "20 mA, DC", 49},
        {1, "V", 1000, "1 V, 1.0 kHz", 49},
        {1, "V", 1500, "1 V, 1.5 kHz", 49},
        {100, "4R", 0, "100 Ohm", 49},
        {0, "v", 0, "0 V, DC", 48},
    };
    for (const auto &c : cases) {
        EquipmentBench b;
        SetCalibrator(b.st(), c.value, c.unit, c.frequency);
        ASSERT_EQ(b.questions().size(), 1);
        EXPECT_EQ(b.questions()[0].title, "Set the Calibrator");
        EXPECT_EQ(b.questions()[0].text, c.text);
        EXPECT_EQ(b.questions()[0].flags, c.flags);
        EXPECT_FALSE(b.st().tests.TestAborted);
    }

    EquipmentBench cancelled;
    // Queued before the call, because the box is answered while SetCalibrator is still running.
    cancelled.sim.op().queueAnswer(MessageFlags::Cancel);
    SetCalibrator(cancelled.st(), 5, "V", 0);
    EXPECT_TRUE(cancelled.st().tests.TestAborted);
}

TEST(Calibrator, ResetsReturnToSafeStates)
{
    EquipmentBench manual;
    ResetCalibrator(manual.st());
    ASSERT_EQ(manual.questions().size(), 1);
    EXPECT_EQ(manual.questions()[0].text, "0 V, DC");
    EXPECT_EQ(manual.questions()[0].flags, 48); // cannot be cancelled
    ResetCalGenerator(manual.st());
    EXPECT_TRUE(manual.messages().isEmpty());

    for (bool autoMode : {false, true}) {
        EquipmentBench b;
        b.st().tests.AutoMode = autoMode;
        b.roster().CalibratorDevice = static_cast<int16_t>(b.attach(5, "CAL"));
        b.roster().CalGenDevice = static_cast<int16_t>(b.attach(4, "CG"));
        ResetCalibrator(b.st());
        // Checked between the two resets so that the wait counts for the calibrator alone: 1 s in
        // automatic mode, none otherwise.
        EXPECT_DOUBLE_EQ(b.sim.clock().now(), autoMode ? 1.0 : 0.0);
        ResetCalGenerator(b.st());
        EXPECT_EQ(b.messages(), QStringList({"CAL: CC", "CG: INIT"}));
        EXPECT_TRUE(b.questions().isEmpty());
    }
}

// A bench with two routers, so that one route can be split between them by relay letter.
class RouterBench : public EquipmentBench
{
public:
    explicit RouterBench(const QString &config)
    {
        roster().RouterDevice1 = static_cast<int16_t>(attach(7, "R1"));
        roster().RouterDevice2 = static_cast<int16_t>(attach(8, "R2"));
        roster().RouterConfig = config;
    }
};

TEST(Router, ClosesTheRelaysOfEveryPoint)
{
    // Letters A and B are relays of the first router; C and D are A and B of the second. CG:D3B1C4
    // therefore closes B1 on the first and B3 and A4 on the second.
    const QString table = "CH1:A1;CALIB:A1B2;CH3:C3;CG:D3B1C4;SG:B4;";
    const struct
    {
        const char *route;
        const char *first;
        const char *second;
    } cases[] = {
        {"CALIB,CH1", "INIT;CLOSE A1,B2,", "INIT"},
        {"calib,ch1,", "INIT;CLOSE A1,B2,", "INIT"},
        {"CH1,CH3,CG", "INIT;CLOSE A1,B1,", "INIT;CLOSE A3,B3,A4,"},
        {"-CG", "INIT", "INIT;CLOSE B3,"},
        {"-calib,SG", "INIT;CLOSE A1,B4,", "INIT"},
    };
    for (const auto &c : cases) {
        RouterBench b(table);
        SetRoute(b.st(), c.route);
        EXPECT_EQ(b.messages(), QStringList({QString("R1: ") + c.first, QString("R2: ") + c.second})) << c.route;
        EXPECT_DOUBLE_EQ(b.sim.clock().now(), 1.0);
        EXPECT_TRUE(b.questions().isEmpty());
    }
}

TEST(Router, UnknownPointSwitchesNothing)
{
    // A known CH1 ahead of the bad name must not be switched either, so the whole route is looked
    // up before anything is sent. An empty name between two commas counts as unknown, unlike the
    // trailing comma accepted above.
    for (const char *route : {"CH1,AUXTR", "AUXTR", "CH1,,CALIB", "CH1:A1"}) {
        RouterBench b("CH1:A1;CALIB:A1B2;");
        SetRoute(b.st(), route);
        ASSERT_EQ(b.questions().size(), 1) << route;
        EXPECT_EQ(b.questions()[0].title, "Command Error");
        EXPECT_TRUE(b.questions()[0].text.startsWith("SI 5020 Unsupported command: "));
        EXPECT_EQ(b.questions()[0].flags, 16);
        EXPECT_TRUE(b.messages().isEmpty()) << route;
    }
    RouterBench b("CH1:A1;");
    SetRoute(b.st(), "ch1,auxtr");
    EXPECT_EQ(b.questions()[0].text, "SI 5020 Unsupported command: AUXTR");

    // A lone SI 5010 has no table: every route is refused.
    EquipmentBench single;
    single.roster().RouterDevice1 = static_cast<int16_t>(single.attach(9, "SI5010"));
    SetRoute(single.st(), "CH1");
    EXPECT_EQ(single.questions()[0].text, "SI 5020 Unsupported command: CH1");
    EXPECT_TRUE(single.messages().isEmpty());
}

TEST(Router, EmptyRouteAndResetOpenEverything)
{
    RouterBench b("CH1:A1;");
    SetRoute(b.st(), "");
    ResetRouter(b.st());
    // An empty route sends the same INIT to both routers as a reset does.
    EXPECT_EQ(b.messages(), QStringList({"R1: INIT", "R2: INIT", "R1: INIT", "R2: INIT"}));

    EquipmentBench none;
    // Without a router the route is not even looked up: no error box and no settling time.
    SetRoute(none.st(), "CH1");
    ResetRouter(none.st());
    EXPECT_TRUE(none.questions().isEmpty());
    EXPECT_DOUBLE_EQ(none.sim.clock().now(), 0.0);
}

} // namespace
