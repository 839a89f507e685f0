// The ResultsDatabase setting: SQLite by default, a lab's PostgreSQL, none, and a clear refusal of
// anything else (never with a password in it).
#include "station/DatabaseTarget.h"

#include <gtest/gtest.h>

namespace {

TEST(DatabaseTarget, ReadsTheThreeForms)
{
    const DatabaseTarget sqlite = DatabaseTarget::parse("  ", "/data/results.sqlite");
    EXPECT_EQ(sqlite.kind, DatabaseTarget::Kind::Sqlite);
    EXPECT_EQ(sqlite.sqlitePath, "/data/results.sqlite");
    EXPECT_EQ(DatabaseTarget::parse("none", "x").kind, DatabaseTarget::Kind::None);
    EXPECT_TRUE(DatabaseTarget::parse("None", "x").valid());

    const DatabaseTarget lab = DatabaseTarget::parse("postgresql://pv@lab-db.example:6543/results", "x");
    ASSERT_TRUE(lab.valid()) << lab.problem.toStdString();
    EXPECT_EQ(lab.kind, DatabaseTarget::Kind::Postgres);
    EXPECT_EQ(lab.user, "pv");
    EXPECT_EQ(lab.host, "lab-db.example");
    EXPECT_EQ(lab.port, 6543);
    EXPECT_EQ(lab.database, "results");
    EXPECT_EQ(lab.displayName(), "postgresql://pv@lab-db.example:6543/results");

    const DatabaseTarget socket = DatabaseTarget::parse("postgresql://pv@localhost/results?host=/run/postgresql", "x");
    ASSERT_TRUE(socket.valid()) << socket.problem.toStdString();
    EXPECT_EQ(socket.host, "/run/postgresql");
    EXPECT_EQ(socket.port, 5432);

    const DatabaseTarget several = DatabaseTarget::parse("postgresql://bench@h1:6543,h2.example/lab", "x");
    ASSERT_TRUE(several.valid()) << several.problem.toStdString();
    EXPECT_EQ(several.host, "h1,h2.example");
    EXPECT_EQ(several.ports, "6543,5432");
    EXPECT_EQ(several.database, "lab");
    EXPECT_EQ(several.displayName(), "postgresql://bench@h1:6543,h2.example:5432/lab");
}

TEST(DatabaseTarget, RefusesWhatIsNoAddressWithAMessageAndNoDatabase)
{
    const struct
    {
        const char *setting;
        const char *reason;
    } cases[] = {
        {"results.sqlite", "not a PostgreSQL address"},
        {"mysql://pv@lab/results", "not a PostgreSQL address"},
        {"postgresql://pv:s3cret@lab/results", "a password does not belong in the setting"},
        {"postgresql://pv:@lab/results", "a password does not belong in the setting"},
        {"postgresql://lab/results", "no user name"},
        {"postgresql://pv@/results", "no host"},
        {"postgresql://pv@lab/", "no database name"},
        {"postgresql://pv@lab/a/b", "no database name"},
        {"postgresql://pv@lab:99999/results", "not a PostgreSQL address"},
        {"postgresql://pv@lab/results?sslmode=disable", "the only option is host=SOCKETDIR"},
        {"postgresql://pv@lab/results?host=relative/dir", "the only option is host=SOCKETDIR"},
        {"postgresql://pv@lab/results';DROP TABLE runs", "not a PostgreSQL address"},
        {"postgresql://pv@h1,h2 x/results", "a host list item that is no HOST[:PORT]"},
        {"postgresql://pv@h1,/results", "a host list item that is no HOST[:PORT]"},
        {"postgresql://pv@h1,h2:99999/results", "a host list item that is no HOST[:PORT]"},
        {"postgresql://pv:s3cret@h1,h2/results", "a password does not belong in the setting"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        const DatabaseTarget target = DatabaseTarget::parse(QString::fromUtf8(c.setting), "x");
        EXPECT_FALSE(target.valid());
        EXPECT_EQ(target.kind, DatabaseTarget::Kind::None);
        EXPECT_TRUE(target.problem.startsWith("ResultsDatabase: ")) << target.problem.toStdString();
        EXPECT_TRUE(target.problem.contains(QLatin1String(c.reason))) << target.problem.toStdString();
        EXPECT_TRUE(target.problem.contains("postgresql://USER@HOST[:PORT]/DB[?host=SOCKETDIR]"));
        EXPECT_FALSE(target.problem.contains("s3cret"));
    }
}

} // namespace
