/*
 * Checks how LoadCompFiles fills the roster's CompTable and SkewTable from two text files, and
 * what it tells the operator when one of them cannot be used. A test builds a FilesBench, writes
 * files into its calibration folder, calls LoadCompFiles and then reads the tables, the loaded
 * flags and the recorded questions. The flatness file comes before the skew file, and a failure of
 * the first does not stop the second unless the operator cancels. Each new bench points the shared
 * folder setting at its own folder, so a bench must be used before the next one is built.
 */
#include "EquipmentBench.h"

#include "equipment/CompensationFiles.h"
#include "core/MessageFlags.h"
#include "station/Roster.h"
#include "station/TestState.h"

namespace {

// n numbers 1, 2, 3, ... as pairs, one pair a line.
QByteArray numbers(int n, const char *separator = "\n")
{
    // Odd numbers are followed by a comma and even ones by the separator, so numbers(4) gives
    // "1,2\n3,4\n". An odd n leaves the text ending in a comma.
    QByteArray text;
    for (int i = 1; i <= n; ++i)
        text += QByteArray::number(i) + (i % 2 ? "," : separator);
    return text;
}

class FilesBench : public EquipmentBench
{
public:
    FilesBench(int model = 3000, const QString &name = "R&S SME03")
    {
        roster().SGModel = model;
        // The flatness file is looked up as this name plus ".dat", so a test must write its file
        // under the same name.
        roster().SGName = name;
        roster().SkewFileName = "SysSkew.dat";
        st().tests.AutoMode = true;
    }
};

const QString kSgMissing = "Comp data file for R&S SME03 not found.";
const QString kSgShort = "Corrupt or faulty Comp data file for R&S SME03.";
const QString kSgTail = "\nAuto mode for Bandwidth test disabled.\n\nCancel terminates this application.";
const QString kSkewMissing = "Comp data file for Skew not found.";
const QString kSkewTail = "\nAuto mode for Delay Between Channels test disabled.\n\nCancel terminates this application.";

TEST(CompFiles, CompleteFilesFillBothTables)
{
    FilesBench b;
    b.writeFile("R&S SME03.dat", numbers(44));
    // Mixes commas, spaces, both line endings, exponents and a number without a leading zero,
    // because the reader must accept them all as the same 16 values.
    b.writeFile("SysSkew.dat", "0,1.5e-10,-2E-10,.3\n4,5,6,7\n8 9 10 11\r\n12,13,14,15\r\n");
    LoadCompFiles(b.st());
    EXPECT_TRUE(b.questions().isEmpty());
    EXPECT_TRUE(b.st().tests.CompDataLoaded);
    EXPECT_TRUE(b.st().tests.SkewDataLoaded);
    const Roster &r = b.roster();
    EXPECT_EQ(r.CompTable[0][0], 1.0f);
    EXPECT_EQ(r.CompTable[0][1], 2.0f);
    EXPECT_EQ(r.CompTable[21][0], 43.0f);
    EXPECT_EQ(r.CompTable[21][1], 44.0f);
    // SkewTable is filled from index 1 in both dimensions, four values a row: the second value
    // lands in [1][2] and the last one, 15, in [4][4].
    EXPECT_EQ(r.SkewTable[1][2], 1.5e-10f);
    EXPECT_EQ(r.SkewTable[1][3], -2e-10f);
    EXPECT_EQ(r.SkewTable[1][4], 0.3f);
    EXPECT_EQ(r.SkewTable[3][4], 11.0f);
    EXPECT_EQ(r.SkewTable[4][4], 15.0f);
    EXPECT_TRUE(b.st().tests.AutoMode);
}

TEST(CompFiles, Sg5030ReadsTwelvePoints)
{
    FilesBench b(5030, "SG 5030");
    // The 24 numbers are the twelve points this model needs. The 99,99 pair after them must stay
    // unread, which the zero check from point 12 on proves.
    b.writeFile("SG 5030.dat", numbers(24) + "99,99\n");
    b.writeFile("SysSkew.dat", numbers(16));
    LoadCompFiles(b.st());
    EXPECT_TRUE(b.questions().isEmpty());
    EXPECT_TRUE(b.st().tests.CompDataLoaded);
    EXPECT_EQ(b.roster().CompTable[11][1], 24.0f);
    for (int point = 12; point < Roster::kCompPoints; ++point)
        EXPECT_EQ(b.roster().CompTable[point][0], 0.0f) << point;
}

TEST(CompFiles, DamagedFlatnessFilesAreReportedAndKeepWhatWasRead)
{
    // Two failures are told apart: a file that ends before its 22 pairs gives the short-file text,
    // while a token that is not a usable float, 1e60 included, gives "Unknown error". The binary
    // row states its length of 5, because its leading zero byte would otherwise end the string at
    // once.
    const struct
    {
        QByteArray content;
        QString firstLine;
        // How many leading numbers must still be in the table afterwards: with "11,abc" after ten
        // numbers it is 11, as abc is the twelfth token.
        int valuesRead;
    } cases[] = {
        {numbers(42), kSgShort, 42},           // 21 pairs for an SME
        {"", kSgShort, 0},
        {"\n\n , ,\n", kSgShort, 0},
        {numbers(10) + "11,abc\n" + numbers(40), "Unknown error", 11},
        {numbers(6) + "1.0.2,3\n", "Unknown error", 6},
        {numbers(4) + QByteArray("\x00\xff\x7f,\x01", 5), "Unknown error", 4},
        {numbers(2) + QByteArray(10 * 1024 * 1024, '7'), "Unknown error", 2}, // one endless "number"
        {numbers(2) + "1e60,1\n", "Unknown error", 2},
    };
    for (const auto &c : cases) {
        FilesBench b;
        b.writeFile("R&S SME03.dat", c.content);
        b.writeFile("SysSkew.dat", numbers(16));
        LoadCompFiles(b.st());
        // The skew file is complete, so the single question must come from the flatness file. The
        // assertion also guards the index 0 used below.
        ASSERT_EQ(b.questions().size(), 1) << c.valuesRead;
        EXPECT_EQ(b.questions()[0].title, "SG Comp file error");
        EXPECT_EQ(b.questions()[0].text, c.firstLine + kSgTail);
        EXPECT_EQ(b.questions()[0].flags, 17);
        EXPECT_FALSE(b.st().tests.CompDataLoaded);
        EXPECT_TRUE(b.st().tests.SkewDataLoaded);
        // Value i sits in row i / 2, column i % 2. With 11 values read, [5][0] holds 11 and [5][1]
        // is still 0.
        for (int i = 0; i < 44; ++i)
            EXPECT_EQ(b.roster().CompTable[i / 2][i % 2], i < c.valuesRead ? float(i + 1) : 0.0f)
                << c.firstLine.toStdString() << " value " << i;
    }
}

TEST(CompFiles, HugeFileIsReadOnlyAsFarAsNeeded)
{
    FilesBench b;
    // Reading stops once the 44th number is in, so the megabytes of x behind it neither cost time
    // nor count as a damaged token.
    b.writeFile("R&S SME03.dat", numbers(44) + QByteArray(20 * 1024 * 1024, 'x'));
    b.writeFile("SysSkew.dat", numbers(16) + QByteArray(1024, '\0'));
    LoadCompFiles(b.st());
    EXPECT_TRUE(b.questions().isEmpty());
    EXPECT_TRUE(b.st().tests.CompDataLoaded);
    EXPECT_TRUE(b.st().tests.SkewDataLoaded);
}

TEST(CompFiles, MissingFilesLeaveAutomaticModeOn)
{
    FilesBench flatOnly;
    flatOnly.writeFile("R&S SME03.dat", numbers(44));
    LoadCompFiles(flatOnly.st());
    ASSERT_EQ(flatOnly.questions().size(), 1);
    EXPECT_EQ(flatOnly.questions()[0].title, "Skew Comp file error");
    EXPECT_EQ(flatOnly.questions()[0].text, kSkewMissing + kSkewTail);
    EXPECT_EQ(flatOnly.questions()[0].flags, 17);
    EXPECT_TRUE(flatOnly.st().tests.CompDataLoaded);
    EXPECT_FALSE(flatOnly.st().tests.SkewDataLoaded);

    FilesBench none;
    LoadCompFiles(none.st());
    // The order of the questions is fixed: flatness first, then skew.
    ASSERT_EQ(none.questions().size(), 2);
    EXPECT_EQ(none.questions()[0].text, kSgMissing + kSgTail);
    EXPECT_EQ(none.questions()[1].text, kSkewMissing + kSkewTail);
    EXPECT_FALSE(none.st().tests.CompDataLoaded);
    EXPECT_FALSE(none.st().tests.SkewDataLoaded);
    // Only the two loaded flags record the failure; the AutoMode flag itself keeps its value.
    EXPECT_TRUE(none.st().tests.AutoMode);

    // Without a skew file name only the flatness file is read.
    FilesBench unnamed;
    unnamed.roster().SkewFileName.clear();
    unnamed.writeFile("R&S SME03.dat", numbers(44));
    LoadCompFiles(unnamed.st());
    EXPECT_TRUE(unnamed.questions().isEmpty());
    EXPECT_FALSE(unnamed.st().tests.SkewDataLoaded);
}

TEST(CompFiles, CancelEndsTheProgram)
{
    FilesBench b;
    b.sim.op().queueAnswer(MessageFlags::Cancel);
    EXPECT_THROW(LoadCompFiles(b.st()), ProgramEnded);
    // Both files are missing, yet only one question was asked: Cancel ends the program before the
    // skew file is tried.
    EXPECT_EQ(b.questions().size(), 1);

    FilesBench skew;
    skew.writeFile("R&S SME03.dat", numbers(44));
    // One value short of the 16 that the skew table needs.
    skew.writeFile("SysSkew.dat", numbers(15));
    skew.sim.op().queueAnswer(MessageFlags::Cancel);
    EXPECT_THROW(LoadCompFiles(skew.st()), ProgramEnded);
    EXPECT_EQ(skew.questions()[0].text, "Corrupt or faulty Comp data file for Skew." + kSkewTail);
}

TEST(CompFiles, GeneratorNamesCannotLeaveTheCalibrationFolder)
{
    const QStringList names{"../R&S SME03", "sub/R&S SME03", "sub\\R&S SME03", "..", QString("SME") + QChar(0)};
    for (const QString &name : names) {
        FilesBench b(3000, name);
        b.writeFile("R&S SME03.dat", numbers(44));
        QDir(b.folder()).mkdir("sub");
        // With this copy the "sub/" name does point to a readable, complete file, so "not found"
        // shows that the name itself was refused.
        QFile::copy(QDir(b.folder()).filePath("R&S SME03.dat"), QDir(b.folder()).filePath("sub/R&S SME03.dat"));
        b.writeFile("SysSkew.dat", numbers(16));
        LoadCompFiles(b.st());
        ASSERT_EQ(b.questions().size(), 1);
        EXPECT_EQ(b.questions()[0].text, "Comp data file for " + name + " not found." + kSgTail);
        EXPECT_FALSE(b.st().tests.CompDataLoaded);
    }

    // A folder in place of the file is an unknown error, not a missing file.
    FilesBench folder;
    QDir(folder.folder()).mkdir("R&S SME03.dat");
    folder.writeFile("SysSkew.dat", numbers(16));
    LoadCompFiles(folder.st());
    ASSERT_EQ(folder.questions().size(), 1);
    EXPECT_EQ(folder.questions()[0].text, "Unknown error" + kSgTail);
}

} // namespace
