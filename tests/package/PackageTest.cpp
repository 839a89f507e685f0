// The Debian package as a technician gets it: built once per test run (the PackageBuild fixture), taken
// apart here with dpkg-deb into a temporary folder and run from there. Nothing is installed on the system.
#include "app/ProgramRun.h"
#include "core/ProgramVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

// The version compiled into these tests is the reference for the package's file name, its control
// field, the --version output, the metainfo release and the manual page's header, so a package
// built for another version is not accepted.
QString programVersion()
{
    return QStringLiteral("%1.%2.%3").arg(kProgramVersionMajor).arg(kProgramVersionMinor).arg(kProgramVersionRevision);
}

// A tool of the system, run to its end; its output or an empty text when it failed.
ProgramRun tool(const QString &program, const QStringList &arguments)
{
    return runProgramFile(program, arguments, {}, {}, 240000);
}

// The architecture is part of the file name, so dpkg is asked for it. Its output ends in a line
// break, which trimmed() takes off. Version 1.2.3 on amd64 gives osvanti-pv_1.2.3_amd64.deb.
QString packageFile()
{
    const QString architecture = tool("dpkg", {"--print-architecture"}).out.trimmed();
    return QStringLiteral(OSVANTI_PACKAGE_DIR "/osvanti-pv_%1_%2.deb").arg(programVersion(), architecture);
}

// A file that cannot be opened reads as an empty text, so a check that looks for something in it
// fails by itself without a separate test for the file.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every long option a text names (--bench, --run, ...), sorted, with the manual page's escapes undone.
QStringList longOptions(QString text)
{
    // Matches the three ways to write a roff font change, \f[name], \f(xx and \fX, and the spacing
    // escapes. They must go first: in \fB\-\-run the B would otherwise stand directly before the
    // dashes, and the lookbehind of the option pattern would reject the option.
    static const QRegularExpression fontChange(QStringLiteral("\\\\f(\\[[^\\]]*\\]|\\(..|.)|\\\\[,/&]"));
    text.remove(fontChange).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    // The dashes may not follow a word character or another dash, so neither a--b nor a rule of
    // dashes counts as an option. The match ends at the first character that is not a lower-case
    // letter or dash, so --bench=NAME gives --bench.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*"));
    // The set drops repeated mentions, but its order is unspecified. Only after sorting can the
    // lists of two texts be compared with each other.
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : option.globalMatch(text))
        found.insert(match.captured());
    QStringList sorted(found.begin(), found.end());
    sorted.sort();
    return sorted;
}

// The package is unpacked once for the whole suite and the folder is shared by its tests, so a
// test must leave the unpacked files as they are and write into a temporary folder of its own.
class PackageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The unpacked program must find its library by itself, as it does once installed.
        qunsetenv("LD_LIBRARY_PATH");
        s_root = std::make_unique<QTemporaryDir>();
        const ProgramRun unpack = tool("dpkg-deb", {"-x", packageFile(), s_root->path()});
        ASSERT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
    }

    // Destroying the QTemporaryDir removes the unpacked tree as soon as the suite is done, before
    // static objects are destroyed at exit.
    static void TearDownTestSuite() { s_root.reset(); }

    // The path must be relative, without a leading slash, as QTemporaryDir::filePath rejects
    // absolute paths and returns an empty string.
    static QString unpacked(const QString &path) { return s_root->filePath(path); }
    static QString program() { return unpacked("usr/bin/osvanti-pv"); }

    static std::unique_ptr<QTemporaryDir> s_root;
};

std::unique_ptr<QTemporaryDir> PackageTest::s_root;

TEST_F(PackageTest, CarriesTheProgramsVersionItsLinkedLibrariesAndWhatItLoadsAtRunTime)
{
    // With no field named, dpkg-deb prints the whole control record, one field after the other, so
    // the checks below can all search this one text.
    const ProgramRun fields = tool("dpkg-deb", {"--field", packageFile()});
    ASSERT_EQ(fields.exitCode, 0) << fields.err.toStdString();
    const QString control = fields.out;
    EXPECT_TRUE(control.contains("Package: osvanti-pv\n"));
    // The line break closes the number. Without it version 1.2.3 would also be found in 1.2.34.
    EXPECT_TRUE(control.contains("Version: " + programVersion() + "\n")) << control.toStdString();
    // Depends comes from the binaries: Qt, the print system's client library, the C library.
    for (const char *library : {"libqt6core6", "libqt6widgets6", "libqt6printsupport6", "libcups2", "libc6"})
        EXPECT_TRUE(control.contains(QRegularExpression(QStringLiteral("Depends: .*\\b%1\\b").arg(library))))
            << library << "\n" << control.toStdString();
    // Qt loads its database drivers as plugins at run time, so they do not show among the linked
    // libraries. The PostgreSQL driver is only recommended, and the program can be installed
    // without it.
    EXPECT_TRUE(control.contains("Recommends: cups, libqt6sql6-psql\n")) << control.toStdString();
    // The SQLite driver has to be a hard dependency. The leading line break keeps a field such as
    // Pre-Depends from matching, and [^\n]* keeps the search within the one Depends line.
    EXPECT_TRUE(QRegularExpression("\nDepends: [^\n]*libqt6sql6-sqlite").match(control).hasMatch()) << control.toStdString();
}

TEST_F(PackageTest, LaysOutTheProgramItsLibraryAndItsDesktopFiles)
{
    for (const char *path : {"usr/bin/osvanti-pv", OSVANTI_PRIVATE_LIBDIR "/libStrivel.so",
                             "usr/share/applications/osvanti-pv.desktop",
                             "usr/share/icons/hicolor/scalable/apps/osvanti-pv.svg",
                             "usr/share/metainfo/example.osvanti.OsvantiPV.metainfo.xml",
                             "usr/share/man/man1/osvanti-pv.1.gz", "usr/share/doc/osvanti-pv/copyright",
                             "usr/share/doc/osvanti-pv/changelog.gz", "usr/share/doc/osvanti-pv/record.md"})
        EXPECT_TRUE(QFileInfo(unpacked(path)).isFile()) << path;
    EXPECT_TRUE(QFileInfo(program()).isExecutable());
    // The control library belongs to the private library folder alone; a copy beside the program
    // would let it be found there and hide a wrong search path.
    EXPECT_FALSE(QFileInfo::exists(unpacked("usr/bin/libStrivel.so")));
}

TEST_F(PackageTest, ChangesNoSystemPermissions)
{
    // No maintainer scripts: nothing runs as root on installation (no groups, no device rules).
    QTemporaryDir control;
    // This extracts only the package's control files, among which any maintainer scripts would lie
    // under their fixed names.
    ASSERT_EQ(tool("dpkg-deb", {"--control", packageFile(), control.path()}).exitCode, 0);
    for (const char *script : {"preinst", "postinst", "prerm", "postrm", "config"})
        EXPECT_FALSE(QFileInfo::exists(control.filePath(script))) << script;

    // Nothing set-user-id or set-group-id, everything root's, nothing in /etc or among udev's rules.
    const ProgramRun contents = tool("dpkg-deb", {"--contents", packageFile()});
    ASSERT_EQ(contents.exitCode, 0) << contents.err.toStdString();
    const QStringList lines = contents.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        // The listing pads its columns with spaces, which simplified() reduces to one each. The
        // six columns are permissions, owner/group, size, date, time and path, so the path has
        // index 5.
        const QStringList columns = line.simplified().split(' ');
        ASSERT_GE(columns.size(), 6) << line.toStdString();
        // In the permissions column s marks a set-id bit together with execute permission and S
        // the same bit without it; both are refused, for folders too.
        EXPECT_FALSE(columns[0].contains(QRegularExpression("[sS]"))) << line.toStdString();
        EXPECT_EQ(columns[1], "root/root") << line.toStdString();
        const QString path = columns[5];
        EXPECT_FALSE(path.startsWith("./etc/") || path.contains("/udev/")) << line.toStdString();
    }
}

TEST_F(PackageTest, UnpackedProgramPrintsItsNameAndVersion)
{
    // The whole output is compared, the final line break included, so any extra line on standard
    // output fails the test.
    const ProgramRun run = runProgramFile(program(), {"--version"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "osvanti-pv (Osvanti Performance Verification) " + programVersion() + "\n");
}

TEST_F(PackageTest, UnpackedProgramRunsAFullSequenceOnTheSimulatedBench)
{
    const ProgramRun run = runProgramFile(program(), {"--console", "--run", "FSeq", "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Full Sequence Passed.")) << run.out.toStdString();
}

TEST_F(PackageTest, UnpackedProgramFindsItsControlLibraryWithoutLibraryPath)
{
    // The about box registers the library it finds in the user's control registry; the window's
    // unattended run shows the box for a second.
    QTemporaryDir home;
    // The home folder is a temporary one, so the settings written here and the registry read below
    // belong to this run and not to the user's own.
    ASSERT_TRUE(writeSkipSplash(home.path()));

    const ProgramRun run = runProgramFile(program(), {"--run", "About", "--yes", "--speed", "1000"}, {}, home.path());
    // The value -1 is checked apart from the other failures, so that a box left waiting for an
    // answer is named as such.
    ASSERT_NE(run.exitCode, -1) << "the about box waited for an answer";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The library is looked up in two steps: the ProgID entry gives the class id in braces, and
    // the CLSID entry under that id, without the braces, gives the library's path.
    const QSettings registry(home.filePath("config/ControlRegistry/registry.ini"), QSettings::IniFormat);
    const QString classId = registry.value("ProgID/StrivelLib.LineSeparator").toString().remove('{').remove('}');
    ASSERT_FALSE(classId.isEmpty()) << "the control library was not found";
    const QString library = registry.value("CLSID/" + classId + "/InprocServer").toString();
    // Canonical paths are compared because the same file can be reached through a symbolic link or
    // a path with dot segments in it.
    EXPECT_EQ(QFileInfo(library).canonicalFilePath(),
              QFileInfo(unpacked(OSVANTI_PRIVATE_LIBDIR "/libStrivel.so")).canonicalFilePath());
}

TEST_F(PackageTest, DesktopEntryAndMetadataValidateAndShowTheReadmesScreenshots)
{
    const QString desktop = unpacked("usr/share/applications/osvanti-pv.desktop");
    const ProgramRun entry = tool("desktop-file-validate", {desktop});
    EXPECT_EQ(entry.exitCode, 0) << entry.out.toStdString() << entry.err.toStdString();
    const QString entryText = readText(desktop);
    // The line breaks on both sides demand the complete line, so an additional category or a
    // longer value does not pass.
    EXPECT_TRUE(entryText.contains("\nCategories=Science;Electronics;\n")) << entryText.toStdString();
    EXPECT_TRUE(entryText.contains("\nIcon=osvanti-pv\n"));

    const QString metainfo = unpacked("usr/share/metainfo/example.osvanti.OsvantiPV.metainfo.xml");
    // With --no-net appstreamcli does not try to fetch the addresses in the file, so the result
    // does not depend on a network connection.
    const ProgramRun metadata = tool("appstreamcli", {"validate", "--no-net", metainfo});
    EXPECT_EQ(metadata.exitCode, 0) << metadata.out.toStdString() << metadata.err.toStdString();
    const QString metaText = readText(metainfo);
    EXPECT_TRUE(metaText.contains("<launchable type=\"desktop-id\">osvanti-pv.desktop</launchable>"));
    // The tag is left open after the version, since a release element can carry further
    // attributes.
    EXPECT_TRUE(metaText.contains("<release version=\"" + programVersion() + "\"")) << metaText.toStdString();

    // Every picture of the README, with its caption.
    static const QRegularExpression picture(QStringLiteral("!\\[([^\\]]+)\\]\\(docs/[^)]+\\.png\\)"));
    // The loop checks nothing when the README cannot be read or its picture syntax changes. The
    // count turns that silent pass into a failure.
    int pictures = 0;
    for (const QRegularExpressionMatch &match : picture.globalMatch(readText(OSVANTI_README))) {
        ++pictures;
        EXPECT_TRUE(metaText.contains("<caption>" + match.captured(1) + "</caption>")) << match.captured(1).toStdString();
    }
    EXPECT_GT(pictures, 0);
}

TEST_F(PackageTest, ManualPageMatchesHelp)
{
    const ProgramRun help = runProgramFile(program(), {"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    const ProgramRun page = tool("gzip", {"-dc", unpacked("usr/share/man/man1/osvanti-pv.1.gz")});
    ASSERT_EQ(page.exitCode, 0) << page.err.toStdString();

    const QStringList helpOptions = longOptions(help.out);
    // Two empty lists would compare equal below; a known option in the help shows that the
    // extraction worked at all.
    EXPECT_TRUE(helpOptions.contains("--version"));
    // Equality works both ways: an option missing from the manual page fails, and so does one the
    // page still names after the help has dropped it. Joining each list to one text lets a failure
    // show both in full.
    EXPECT_EQ(longOptions(page.out).join(' ').toStdString(), helpOptions.join(' ').toStdString());
    // Every exit status and every setting is stated.
    const QString exitStatus = page.out.section(QStringLiteral(".SH \"EXIT STATUS\""), 1).section(QStringLiteral("\n.SH "), 0, 0);
    for (const char *status : {".B 0\n", ".B 1\n", ".B 2\n", ".B 3\n", ".B 128 + N\n"})
        EXPECT_TRUE(exitStatus.contains(QLatin1String(status))) << status << exitStatus.toStdString();
    // The text is cut from behind the SETTINGS heading up to the next .SH heading, so a key
    // mentioned only elsewhere on the page does not count.
    const QString settings = page.out.section(QStringLiteral(".SH SETTINGS"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    for (const char *key : {"Bench", "GpibLibrary", "CalibrationFolder", "SkipSplash", "ServicePassword", "ResultsDatabase",
                            "UpdateHost", "AuthorCredit", "AuthorEmail", "CertificatePrefix", "SignatoryFunction",
                            "TemperatureLow", "TemperatureHigh", "DecisionRule", "SelectedDataFolder"})
        EXPECT_TRUE(settings.contains(QLatin1String(key))) << key;
    // The search includes a line break before .TH, so the macro must not stand on the very first
    // line of the page. If it did, the header would come out empty and both checks would fail.
    const QString header = page.out.section(QStringLiteral("\n.TH "), 1).section('\n', 0, 0);
    EXPECT_TRUE(header.startsWith("OSVANTI-PV \"1\"")) << header.toStdString();
    EXPECT_TRUE(header.contains(programVersion())) << header.toStdString();
}

TEST_F(PackageTest, LintianFindsNoErrors)
{
    // With --fail-on error only errors change lintian's exit status; warnings and notes are
    // displayed but do not fail the test.
    const ProgramRun lintian = tool("lintian", {"--display-info", "--fail-on", "error", packageFile()});
    // The warnings and notes go into the test's output for whoever reads it.
    std::cout << lintian.out.toStdString() << lintian.err.toStdString();
    EXPECT_EQ(lintian.exitCode, 0);
    // The multiline option lets ^ match at the start of each line; without it only the first line
    // of the output would be examined.
    EXPECT_FALSE(lintian.out.contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)));
}

} // namespace
