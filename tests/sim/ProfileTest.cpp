// Bench profiles: the built-in benches, bases and overrides, and what a broken profile reports.
#include "sim/BenchProfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// Checks that a bench profile can come from a built-in name, from a file or from text, and that
// all three report failure by returning no value. Successful profiles are read back through their
// scope parameters, section presence and single numbers. The override test shows that settings not
// mentioned in a file come from its base.
TEST(BenchProfileTest, BuiltInProfilesDescribeTheirBenches)
{
    const QStringList models{QStringLiteral("410"), QStringLiteral("420"), QStringLiteral("460"), QStringLiteral("410A"),
                             QStringLiteral("420A"), QStringLiteral("430A"), QStringLiteral("460A")};
    for (const QString &model : models) {
        // Profile names are lower case while the reported model is upper case: tds410a gives 410A.
        const std::optional<BenchProfile> p = BenchProfile::builtIn(QStringLiteral("tds") + model.toLower());
        ASSERT_TRUE(p.has_value()) << model.toStdString();
        EXPECT_EQ(p->scopeParams().model, model);
        EXPECT_TRUE(p->has(QStringLiteral("Router2")));
    }
    const std::optional<BenchProfile> manual = BenchProfile::builtIn(QStringLiteral("manual"));
    ASSERT_TRUE(manual.has_value());
    EXPECT_TRUE(manual->has(QStringLiteral("Scope")));
    // The manual bench has an oscilloscope and nothing else that could be driven over the bus.
    for (const char *absent : {"Attenuator", "CalibrationGenerator", "Calibrator", "Generator", "Router1", "Router2"})
        EXPECT_FALSE(manual->has(QLatin1String(absent))) << absent;
    EXPECT_FALSE(BenchProfile::builtIn(QStringLiteral("tds999")).has_value());
}

TEST(BenchProfileTest, AProfileFileStartsFromItsBaseAndOverridesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("failing.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text mixes allowed spellings on purpose: a comment line, a lower-case section name, and
    // spaces around an equals sign. The section [scope] must still change the oscilloscope that
    // the base describes.
    file.write("; CH2 offset out of limits, no SI 5020 pair\n"
               "[Profile]\nBase=tds460a\n"
               "[scope]\nCH2.OffsetError=0.01\nFirmware = 2.7\n"
               "[Router2]\nPresent=0\n");
    file.close();
    QString error;
    const std::optional<BenchProfile> p = BenchProfile::load(path, &error);
    ASSERT_TRUE(p.has_value()) << error.toStdString();
    const TdsParams params = p->scopeParams();
    EXPECT_EQ(params.model, QStringLiteral("460A"));
    EXPECT_EQ(params.firmware, QStringLiteral("2.7"));
    // Channel numbers in the file start at 1 and the array at 0, so CH2.OffsetError lands in
    // channels[1] and channels[0] keeps zero.
    EXPECT_DOUBLE_EQ(params.channels[1].offsetError, 0.01);
    EXPECT_DOUBLE_EQ(params.channels[0].offsetError, 0.0);
    // Present=0 removes a section that the base supplies; Router1 is untouched.
    EXPECT_FALSE(p->has(QStringLiteral("Router2")));
    EXPECT_TRUE(p->has(QStringLiteral("Router1")));
    // The file does not mention the generator, so 28 comes from the base. The fallback of 0 would
    // show that the key had been lost.
    EXPECT_EQ(p->number(QStringLiteral("Generator"), QStringLiteral("Address"), 0), 28);
}

TEST(BenchProfileTest, BrokenProfilesSayWhy)
{
    const struct
    {
        const char *text;
        const char *error;
    } cases[] = {
        {"[Scope]\nModel 420A\n", "Line 2"},
        {"Model=420A\n", "Line 1"},
        {"[Profile]\nBase=nowhere\n", "Unknown base profile"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(BenchProfile::fromText(QLatin1String(c.text), &error).has_value()) << c.text;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
    // A file that cannot be read must also fill in the error text, though its wording is left
    // open.
    QString error;
    EXPECT_FALSE(BenchProfile::load(QStringLiteral("/nonexistent/profile.ini"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}
