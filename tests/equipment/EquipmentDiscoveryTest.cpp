/*
 * Checks which instruments the start-up searches accept and what they write into the roster, and
 * how the router's route table is read and used. A DiscoveryBench test attaches simulated
 * instruments with canned answers, writes SI5020.cfg if needed, calls startUp once and compares
 * the roster. The roster holds device handles, so padOf turns them back into bus addresses for the
 * comparison. The RouteTable tests skip the searches and call ReadRouterConfig and SetRoute
 * directly on a plain EquipmentBench.
 */
#include "EquipmentBench.h"

#include "bus/BusStartup.h"
#include "bus/GpibConstants.h"
#include "equipment/EquipmentDiscovery.h"
#include "equipment/SignalRouter.h"
#include "station/Roster.h"

namespace {

using Answers = QMap<QByteArray, QByteArray>;

class DiscoveryBench : public EquipmentBench
{
public:
    // The answers are keyed by the exact query text; a query without an entry gets no reply at
    // all.
    void attachAt(int pad, Answers answers) { attach(pad, QString::number(pad), std::move(answers)); }

    // The oscilloscope is searched first, then the instruments in their fixed order.
    void startUp()
    {
        // Instruments and the route file must be in place before startUp is called, since the
        // searches run only here.
        attachAt(1, {{"ID?", "TEK/TDS 420A,CF:91.1CT FV:v2.1e"}});
        InitBus(st());
        // A failed assertion leaves only this method, not the calling test, so the roster checks
        // would then fail as well.
        ASSERT_NE(FindDevice(st(), "ID?", "TDS 4"), 0);
        FindAttenuator(st());
        FindCalGenerator(st());
        FindCalibrator(st());
        FindSignalGenerator(st());
        FindRouter(st());
    }

    int padOf(int handle)
    {
        if (handle == 0)
            return 0;
        // Not a valid address, so a query that leaves pad unwritten shows up as a mismatch and is
        // not mistaken for "no device".
        int pad = -1;
        sim.bus().ibask(handle, Gpib::IbaPAD, &pad);
        return pad;
    }
};

TEST(Discovery, NoTestInstrumentLeavesTheRosterEmptyWithoutAMessage)
{
    DiscoveryBench b;
    // This instrument answers both identification queries, so it must be turned down for what it
    // says and not for staying silent.
    b.attachAt(9, {{"ID?", "HEWLETT-PACKARD,34401A"}, {"*IDN?", "HEWLETT-PACKARD,34401A"}});
    b.startUp();
    const Roster &r = b.roster();
    EXPECT_EQ(r.AttDevice, 0);
    EXPECT_EQ(r.CalGenDevice, 0);
    EXPECT_EQ(r.CalibratorDevice, 0);
    EXPECT_EQ(r.CalibratorModel, 0);
    EXPECT_EQ(r.CalibratorName, "Calibrator");
    EXPECT_EQ(r.SGDevice, 0);
    EXPECT_EQ(r.SGModel, 0);
    EXPECT_EQ(r.SGName, "Signal Generator");
    EXPECT_EQ(r.RouterDevice1, 0);
    EXPECT_EQ(r.RouterDevice2, 0);
    EXPECT_TRUE(b.questions().isEmpty());
}

TEST(Discovery, FullBenchFillsEveryRole)
{
    DiscoveryBench b;
    b.attachAt(3, {{"ID?", "TEK/AT5010,V81.1,F1.2"}});
    b.attachAt(4, {{"ID?", "TEK/CG5011,V81.1,F1.0"}});
    b.attachAt(5, {{"ID?", "0."}});
    b.attachAt(6, {{"*IDN?", "ROHDE&SCHWARZ,SME03,831234/005,1.17"}});
    b.attachAt(7, {{"ID?", "TEK/SI5020,V81.1"}});
    b.attachAt(8, {{"ID?", "TEK/SI5020,V81.1"}});
    // The line breaks vanish when the file is read; since each entry already ends in a semicolon,
    // none is added.
    b.writeFile("SI5020.cfg", "CH1:A1;\nCALIB:A1B2;\n");
    b.startUp();
    const Roster &r = b.roster();
    EXPECT_EQ(b.padOf(r.AttDevice), 3);
    EXPECT_EQ(b.padOf(r.CalGenDevice), 4);
    EXPECT_EQ(b.padOf(r.CalibratorDevice), 5);
    EXPECT_EQ(r.CalibratorModel, 5100);
    EXPECT_EQ(r.CalibratorName, "Fluke 5100A/B");
    EXPECT_EQ(b.padOf(r.SGDevice), 6);
    // Both routers give the same reply, so only the address order decides which one becomes the
    // first.
    EXPECT_EQ(b.padOf(r.RouterDevice1), 7);
    EXPECT_EQ(b.padOf(r.RouterDevice2), 8);
    EXPECT_EQ(r.RouterConfig, "CH1:A1;CALIB:A1B2;");
    EXPECT_TRUE(b.questions().isEmpty());
}

TEST(Discovery, EachGeneratorFamilyGivesItsModelAndName)
{
    struct Case
    {
        Answers answers;
        int model;
        const char *name;
    };
    const Case cases[] = {
        {{{"*IDN?", "ROHDE&SCHWARZ,SME03,831234/005,1.17"}}, 3000, "R&S SME03"},
        {{{"*IDN?", "Rohde&Schwarz,SME02,1"}}, 2000, "R&S SME02"},
        {{{"*IDN?", "ROHDE&SCHWARZ,SME06,8"}}, 6000, "R&S SME06"},
        {{{"ID?", "6061A"}, {"ID??", "6061A"}}, 6061, "Fluke 6061A"},
        {{{"ID?", "6060B"}, {"ID??", "6060B"}}, 6060, "Fluke 6060B"},
        {{{"ID?", "TEK/SG5030,V81.1,F1.1"}}, 5030, "SG 5030"},
    };
    for (const Case &c : cases) {
        DiscoveryBench b;
        b.attachAt(6, c.answers);
        b.startUp();
        EXPECT_EQ(b.padOf(b.roster().SGDevice), 6) << c.name;
        EXPECT_EQ(b.roster().SGModel, c.model) << c.name;
        EXPECT_EQ(b.roster().SGName, c.name);
    }
}

TEST(Discovery, CalibratorMustAnswerExactlyZeroPoint)
{
    // The reply must equal "0." once leading blanks are dropped: "0.5" only starts with it and
    // "10." only ends with it. The newline that LoggingDevice adds to each reply does not count,
    // but trailing blanks do.
    const struct
    {
        const char *reply;
        bool found;
    } cases[] = {{"0.", true}, {"  0.", true}, {"0.  ", false}, {"0.5", false}, {"10.", false}, {"0", false}};
    for (const auto &c : cases) {
        DiscoveryBench b;
        b.attachAt(5, {{"ID?", c.reply}});
        b.startUp();
        EXPECT_EQ(b.roster().CalibratorDevice != 0, c.found) << c.reply;
        EXPECT_EQ(b.roster().CalibratorModel, c.found ? 5100 : 0) << c.reply;
        EXPECT_EQ(b.roster().CalibratorName, c.found ? "Fluke 5100A/B" : "Calibrator") << c.reply;
    }
}

TEST(Discovery, RoutersNeedTwoSi5020AndTheirTableOrOneSi5010)
{
    struct Case
    {
        int si5020;
        bool si5010;
        bool table;
        int pad1; // expected addresses, 0 = none
        int pad2;
    };
    // A pair of SI 5020 wins over an SI 5010, but only if the table file can be read. The SI 5010
    // serves alone and needs no table, so it also steps in when just one SI 5020 is present.
    const Case cases[] = {
        {2, false, true, 7, 8},
        {2, false, false, 0, 0},
        {1, false, true, 0, 0}, // the lone SI 5020 is claimed, but no router is kept
        {1, true, true, 9, 0},
        {0, true, false, 9, 0},
        {2, true, true, 7, 8},
    };
    for (const Case &c : cases) {
        DiscoveryBench b;
        for (int i = 0; i < c.si5020; ++i)
            b.attachAt(7 + i, {{"ID?", "TEK/SI5020,V81.1"}});
        if (c.si5010)
            b.attachAt(9, {{"ID?", "TEK/SI5010,V81.1"}});
        if (c.table)
            b.writeFile("SI5020.cfg", "CH1:A1;\n");
        b.startUp();
        const Roster &r = b.roster();
        const auto label = QStringLiteral("%1 SI5020, SI5010 %2, table %3").arg(c.si5020).arg(c.si5010).arg(c.table);
        EXPECT_EQ(b.padOf(r.RouterDevice1), c.pad1) << label.toStdString();
        EXPECT_EQ(b.padOf(r.RouterDevice2), c.pad2) << label.toStdString();
        EXPECT_TRUE(b.questions().isEmpty());
    }
}

TEST(RouteTable, ToleratesUntidyFiles)
{
    EquipmentBench b;
    QByteArray file = "CH1:A1\r\n\r\ncalib:A2;\nCALIB:A1B2;\nJUNK\x01\xff:zz\nLONG:";
    file += QByteArray(20000, 'Q');
    file += "\rCH2:C3";
    // The zero byte is inserted afterwards because one inside the literal would cut the text off
    // at that point.
    file.insert(file.indexOf("JUNK") + 4, '\0');
    b.writeFile("SI5020.cfg", file);
    ASSERT_TRUE(ReadRouterConfig(b.st()));
    const QString config = b.roster().RouterConfig;
    // A line end closes an entry with a semicolon unless one is there already, so the empty line
    // yields the second one in ";;". A lone carriage return counts as a line end, and the last
    // line is closed even without one.
    EXPECT_TRUE(config.startsWith("CH1:A1;;calib:A2;CALIB:A1B2;JUNK")) << config.left(40).toStdString();
    EXPECT_TRUE(config.endsWith(QString(20000, 'Q') + ";CH2:C3;"));

    b.roster().RouterDevice1 = static_cast<int16_t>(b.attach(7, "R1"));
    b.roster().RouterDevice2 = static_cast<int16_t>(b.attach(8, "R2"));
    // The lower-case request picks CALIB:A1B2 and not the earlier lower-case entry. C3 of CH2
    // belongs to the second router, which receives it as A3.
    SetRoute(b.st(), "calib,ch2");
    EXPECT_EQ(b.messages(), QStringList({"R1: INIT;CLOSE A1,B2,", "R2: INIT;CLOSE A3,"}));
    EXPECT_TRUE(b.questions().isEmpty());
}

TEST(RouteTable, HugeOrMissingFileNeverStopsTheProgram)
{
    EquipmentBench b;
    EXPECT_FALSE(ReadRouterConfig(b.st()));
    EXPECT_TRUE(b.roster().RouterConfig.isEmpty());

    QByteArray huge;
    // 300000 entries of 8 bytes make 2,400,000 bytes, more than the 2,097,152 allowed below, so
    // the reader has to stop early.
    for (int i = 0; i < 300000; ++i)
        huge += "CH1:A1;\n";
    b.writeFile("SI5020.cfg", huge);
    ASSERT_TRUE(ReadRouterConfig(b.st()));
    EXPECT_TRUE(b.roster().RouterConfig.startsWith("CH1:A1;CH1:A1;"));
    EXPECT_LE(b.roster().RouterConfig.size(), 2 * 1024 * 1024);

    // A folder where the file should be cannot be read.
    QDir(b.folder()).remove("SI5020.cfg");
    QDir(b.folder()).mkdir("SI5020.cfg");
    EXPECT_FALSE(ReadRouterConfig(b.st()));
}

} // namespace
