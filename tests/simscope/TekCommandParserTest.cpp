/*
 * Checks the parser from raw bytes to resolved commands: splitMessages cuts a write into messages,
 * parse looks each header up in the table given to the constructor, and matches decides whether a
 * typed word is an accepted form of one keyword. The tests compare keys in their short form
 * without digits, while the digits are read from the suffix list, so a header gives the same key
 * however it was typed.
 */
#include "sim/TekCommandParser.h"

#include <gtest/gtest.h>

TEST(TekCommandParser, RelativeHeadersHangUnderThePreviousBranch)
{
    // Capitals mark the shortest form. An omitted number reads as 1 where the last keyword has a
    // placeholder (SOU) and as 0 where it has none (TYP).
    const TekCommandParser parser({"MEASUrement:MEAS<n>:TYPe", "MEASUrement:MEAS<n>:SOUrce[n]",
                                   "MEASUrement:MEAS<n>:DELay:EDGE<n>", "MEASUrement:MEAS<n>:DELay:DIRection",
                                   "MEASUrement:METHod", "HORizontal:SCAle", "HORizontal:TRIGger:POSition"});
    // DEL is first an argument, then a header. DEL:EDGE1 moves the branch down a level, so EDGE2
    // and DIR resolve beneath DEL; a leading colon starts again at the root.
    const auto commands =
        parser.parse("measurement:MEAS2:TYP DEL;SOU CH1;SOURCE2 CH3;DEL:EDGE1 RIS;EDGE2 FALL;DIR FORW;"
                     ":MEASU:METH MINM;*CLS;:HOR:SCA 1;TRIG:POS 25");
    const struct
    {
        const char *key;
        int lastSuffix;
        const char *argument;
    } expected[] = {
        {"MEASU:MEAS:TYP", 0, "DEL"},  {"MEASU:MEAS:SOU", 1, "CH1"},  {"MEASU:MEAS:SOU", 2, "CH3"},
        {"MEASU:MEAS:DEL:EDGE", 1, "RIS"}, {"MEASU:MEAS:DEL:EDGE", 2, "FALL"}, {"MEASU:MEAS:DEL:DIR", 0, "FORW"},
        {"MEASU:METH", 0, "MINM"},     {"*CLS", 0, ""},               {"HOR:SCA", 0, "1"},
        {"HOR:TRIG:POS", 0, "25"},
    };
    ASSERT_EQ(commands.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(commands.at(i).known);
        EXPECT_EQ(commands.at(i).key, QByteArray(expected[i].key));
        // QList::value gives 0 for an index outside the list, so an empty suffix list compares as
        // 0.
        EXPECT_EQ(commands.at(i).suffixes.value(commands.at(i).suffixes.size() - 1), expected[i].lastSuffix);
        EXPECT_EQ(commands.at(i).argument, QByteArray(expected[i].argument));
    }
    // Suffixes are indexed by header level from 0, so level 1 is the 2 of MEAS2.
    EXPECT_EQ(commands.at(0).suffix(1), 2);
}

TEST(TekCommandParser, KeywordFormsAndQuotedSemicolons)
{
    const struct
    {
        const char *word;
        bool accepted;
    } cases[] = {{"SETL", true}, {"setlev", true}, {"SETLEVEL", true}, {"SET", false}, {"SETLEVELS", false},
                 {"SETLX", false}};
    for (const auto &c : cases)
        EXPECT_EQ(TekCommandParser::matches(c.word, "SETLevel"), c.accepted) << c.word;

    const TekCommandParser parser({"PASSWORD", "ID"});
    const auto commands = parser.parse("PASSWORD \"a;b\";ID?;NOPE;ID?");
    ASSERT_EQ(commands.size(), 3);   // the rest of a message after an unknown header is dropped
    EXPECT_EQ(commands.at(0).argument, QByteArray("\"a;b\""));
    EXPECT_TRUE(commands.at(1).query);
    EXPECT_FALSE(commands.at(2).known);
}

namespace {

TEST(TekCommandParser, AWriteSplitsIntoItsMessages)
{
    const struct
    {
        // A carriage return stays in its message, but one standing alone makes no message.
        QByteArray bytes;
        QList<QByteArray> messages;
    } cases[] = {
        {"CH1:SCA 0.1\nCH1:SCA?\r\n", {"CH1:SCA 0.1", "CH1:SCA?\r"}},
        {"ID?", {"ID?"}},
        {"\n\r\n", {}},
        {"MESSAGE:SHOW \"two\nlines\"\nID?", {"MESSAGE:SHOW \"two\nlines\"", "ID?"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TekCommandParser::splitMessages(c.bytes), c.messages) << c.bytes.constData();
}

} // namespace
