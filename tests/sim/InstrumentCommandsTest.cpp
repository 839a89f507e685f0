// Every command the program sends to the test instruments is accepted by that instrument's model.
#include "BenchFixture.h"
#include "SimBusHelpers.h"

#include "sim/SimErrorLog.h"

#include <QFile>

namespace {

// Ties a tag of the command file to the profile section to open and the generator model the bench
// needs for it.
struct Target
{
    const char *tag;
    const char *generatorModel;
    const char *section;
};

// Three generator families share the Generator section, so the bench is rebuilt with another model
// for them. The rows for other instruments name SME03 just to complete the bench.
const Target kTargets[] = {
    {"AT5010", "SME03", "Attenuator"},
    {"CG5011", "SME03", "CalibrationGenerator"},
    {"FLUKE5100", "SME03", "Calibrator"},
    {"SME03", "SME03", "Generator"},
    {"FLUKE6060", "6060B", "Generator"},
    {"SG5030", "SG5030", "Generator"},
    {"SI5020", "SME03", "Router1"},
};

} // namespace

class InstrumentCommandsTest : public BenchFixture
{
};

TEST_F(InstrumentCommandsTest, EveryCommandOfTheProgramIsAccepted)
{
    QFile file(QStringLiteral(OSVANTI_TEST_DATA "/instrument_commands.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QByteArray, QList<QByteArray>> commands;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype tab = line.indexOf('\t');
        ASSERT_GT(tab, 0) << line.constData();
        // The line is split at its first tab, and what follows is kept as it stands, spaces
        // included, because it is sent to the instrument unchanged.
        commands[line.left(tab)].append(line.mid(tab + 1));
    }
    for (const Target &t : kTargets) {
        SCOPED_TRACE(t.tag);
        // A tag without commands would pass the loop below without testing anything.
        ASSERT_FALSE(commands.value(t.tag).isEmpty());
        build(QStringLiteral("auto"), [&](BenchProfile &p) {
            p.set(QStringLiteral("Generator"), QStringLiteral("Model"), QLatin1String(t.generatorModel));
        });
        const int ud = open(QLatin1String(t.section));
        for (const QByteArray &command : commands.value(t.tag)) {
            SimBusHelpers::write(sim.bus(), ud, command);
            SimBusHelpers::read(sim.bus(), ud);  // a query's reply, or a short wait for none
            // The poll comes after the read because a reply still waiting can set status bits of
            // its own.
            EXPECT_EQ(SimBusHelpers::poll(sim.bus(), ud), 0) << command.constData();
        }
        EXPECT_TRUE(sim.bus().errorLog().isEmpty()) << sim.bus().errorLog().describe().toStdString();
        bench.reset();
    }
}
