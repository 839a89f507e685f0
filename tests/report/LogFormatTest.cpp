#include "report/LogFile.h"

#include <gtest/gtest.h>

namespace {

QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

QString code(int c)
{
    return QString(QChar(static_cast<char16_t>(c)));
}

const QString kMicro = QString(QChar(0xB5));

TEST(PackLineTest, StoresSpaceRunsAndWordsAsCodes)
{
    struct Case
    {
        QString line;
        QString packed;
    };
    const Case cases[] = {
        {"CH1" + spaces(6) + "10 mV", "CH1" + code(1) + code(36) + "10" + code(5)},
        {"CH1   PASS", "CH1" + code(1) + "!" + code(15)},
        {" FAIL  >PASS", " " + code(16) + "  >" + code(15)},
        {"VERTICAL SCALE - MEASURED LIMIT", code(2) + code(3) + code(4) + " " + code(14)},
        {"5 " + kMicro + "V, 3 MHz, 2 div", "5" + code(6) + ", 3" + code(8) + ", 2 " + code(7)},
        {"  two spaces stay", "  two spaces stay"},
        // A run longer than one count character holds is stored as several runs.
        {spaces(300), code(1) + code(255) + code(1) + code(105)},
        {spaces(227), code(1) + code(255) + "  "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PackLine(c.line), c.packed) << c.line.toStdString();
        EXPECT_EQ(UnpackLine(c.packed), c.line) << c.line.toStdString();
    }
}

TEST(PackLineTest, EveryMixOfWordsFragmentsAndSpaceRunsComesBack)
{
    // Words, their fragments (a count character can be the missing first letter: 40 spaces give "F"),
    // and text the program writes.
    const QStringList pieces = {
        "",      "VERTICAL SCALE", "ERTICAL SCALE", " - ", "- ", "-", "MEASURED", "EASURED", " mV", "mV",
        " " + kMicro + "V", kMicro,  "div",   "iv",       " MHz", "MHz",  "LIMIT", "IMIT", "PASS", "ASS",
        "FAIL",  "AIL",  "CH1",   ">PASS",  "!",   "~",    "\t",
    };
    for (const QString &left : pieces) {
        for (const QString &right : pieces) {
            for (int run = 0; run <= 230; ++run) {
                const QString line = left + spaces(run) + right;
                ASSERT_EQ(UnpackLine(PackLine(line)), line) << "run " << run << " between \"" << left.toStdString()
                                                            << "\" and \"" << right.toStdString() << "\"";
            }
        }
    }
}

TEST(PackLineTest, PackedLinesNeverHoldLineEndsOrTabs)
{
    QString everyCharacter;
    for (int c = 32; c <= 0xFF; ++c)
        everyCharacter += QChar(static_cast<char16_t>(c)) + spaces(c % 7);
    const QString packed = PackLine(everyCharacter);
    for (const QChar c : packed) {
        EXPECT_FALSE(c.unicode() >= 9 && c.unicode() <= 13) << int(c.unicode());
        EXPECT_LE(c.unicode(), 0xFF);
    }
    EXPECT_EQ(UnpackLine(packed), everyCharacter);
}

TEST(UnpackLineTest, KeepsWhatIsNotAPackingCode)
{
    struct Case
    {
        QString packed;
        QString line;
    };
    const Case cases[] = {
        // Code 1 with nothing after it, or with a count below zero, stays as it is.
        {"A" + code(1), "A" + code(1)},
        {code(1) + code(5), code(1) + " mV"},
        {code(1) + code(29) + "x", code(1) + code(29) + "x"},
        {code(1) + code(30) + "x", "x"},
        {code(1) + code(0x100), code(1) + code(0x100)},
        {code(0) + code(9) + code(13) + code(17) + code(31) + code(127), code(0) + code(9) + code(13) + code(17) + code(31) + code(127)},
        {code(1) + code(1) + "#", code(1) + spaces(5)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnpackLine(c.packed), c.line);
}

TEST(CheckLogFileNameTest, RefusesEachIllegalCharacterWithItsMessage)
{
    struct Case
    {
        QString name;
        QString message;
    };
    const Case cases[] = {
        {"LOG1", ""},
        {"B010203 run 2", ""},
        {"+ID_1-a", ""},
        {"log.txt", "Logfile Name must be without extension."},
        {"..", "Logfile Name must be without extension."},
        {"a\\b", "Logfile Name contains illegal character: \\."},
        {"a/b", "Logfile Name contains illegal character: /."},
        {"c:x", "Logfile Name contains illegal character: :."},
        {"a*", "Logfile Name contains illegal character: *."},
        {"a?", "Logfile Name contains illegal character: ?."},
        {"a\"b", "Logfile Name contains illegal character: \"."},
        {"<a", "Logfile Name contains illegal character: <."},
        {"a>", "Logfile Name contains illegal character: >."},
        {"a|b", "Logfile Name contains illegal character: |."},
        // The characters are checked in their order, not in the name's.
        {"|/x", "Logfile Name contains illegal character: /."},
        {"../etc", "Logfile Name must be without extension."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckLogFileName(c.name), c.message) << c.name.toStdString();
}

TEST(LogHeaderTest, FirstLineAndFieldsFollowTheDialog)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 59));
    struct Case
    {
        QString serial;
        bool id;
        QString first;
    };
    const Case cases[] = {
        {"", false, "Performance Verification of TDS 420A, S/N: " + QString(29, QLatin1Char('_'))},
        {"", true, "Performance Verification of TDS 420A, ID: " + QString(30, QLatin1Char('_'))},
        {"b012345", false, "Performance Verification of TDS 420A, S/N: B012345"},
        {"bench-2 " + kMicro, true, "Performance Verification of TDS 420A, ID: BENCH-2 " + kMicro},
    };
    for (const Case &c : cases) {
        const QStringList lines = LogHeaderLines("TDS 420A", c.serial, c.id, "", "", when);
        ASSERT_EQ(lines.size(), 8);
        EXPECT_EQ(lines[0], c.first);
        if (c.serial.isEmpty()) {
            EXPECT_EQ(lines[0].size(), 72);
        }
    }

    const QStringList lines = LogHeaderLines("TDS 460", "1", false, "J. Doe", "", when);
    EXPECT_EQ(lines, QStringList({"Performance Verification of TDS 460, S/N: 1", "", "Date & Time: 2026-03-07, 14:05", "",
                                  "Operator: J. Doe", "", "Comments: " + QString(62, QLatin1Char('_')), ""}));
    EXPECT_EQ(LogHeaderLines("TDS 460", "", false, "", "late", QDateTime(QDate(2026, 12, 31), QTime(9, 3)))[2],
              "Date & Time: 2026-12-31, 09:03");
}

TEST(StatusFileTest, WritesNineNumbersOnOneLine)
{
    std::array<int, TestState::kTestCount + 1> status{};
    EXPECT_EQ(StatusFileText(status), QByteArray(" 0  0  0  0  0  0  0  0  0 "));
    status[3] = -1;
    EXPECT_EQ(StatusFileText(status), QByteArray(" 0  0 -1  0  0  0  0  0  0 "));
    status = {0, 1, -1, 1, 1, 1, 1, 1, 1, 12};
    EXPECT_EQ(StatusFileText(status), QByteArray(" 1 -1  1  1  1  1  1  1  12 "));
}

TEST(StatusFileTest, ReadsTheFirstNineVerdictsOrNothing)
{
    using Status = std::array<int, TestState::kTestCount>;
    struct Case
    {
        QByteArray text;
        std::optional<Status> status;
    };
    const Case cases[] = {
        {" 0  0 -1  0  0  0  0  0  0 ", Status{0, 0, -1, 0, 0, 0, 0, 0, 0}},
        {"1,-1,1,0,0,0,0,0,1", Status{1, -1, 1, 0, 0, 0, 0, 0, 1}},
        {"1\r\n-1\r\n1\n0\r0\r\n\r\n0, 0 ,0\t+1\r\n", Status{1, -1, 1, 0, 0, 0, 0, 0, 1}},
        {" 1.0  -1.  0  0  0  0  0  0 1E0 ", Status{1, -1, 0, 0, 0, 0, 0, 0, 1}},
        {" 0  0  0  0  0  0  0  0  1  7 ", Status{0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {QByteArray(" 0  0  0  0  0  0  0  0  0 \0", 28), Status{}},
        {"", std::nullopt},
        {" 0  0  0  0  0  0  0  0 ", std::nullopt},
        {" 0  0  0  0  x  0  0  0  0 ", std::nullopt},
        {" 0  0  0  0  1.5  0  0  0  0 ", std::nullopt},
        {" 0  0  0  0  - 0  0  0  0 ", std::nullopt},
        {" 0  0  0  0  0  0  0  0  40000 ", std::nullopt},
        {" 0  5  0  0  0  0  0  0  0 ", std::nullopt},
        {" 0  0  0  0  0  0  0  0 -32768 ", std::nullopt},
        {" 0  0  0  0  0  0  0  0 .5 ", std::nullopt},
        {QByteArray("\0\xff\x01 0 0 0 0 0 0 0 0 0", 21), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseStatusFile(c.text), c.status) << c.text.toStdString();
}

} // namespace
