/*
 * Tests the .ccp protocol reader by writing small XML files into a temporary folder, loading them
 * into a CCCPODManger and comparing a text dump of the model, or one decoded frame, with the
 * expected text. The parameterised cases cover how identifiers are read and split into standard
 * and extended keys, which of several lists wins, duplicates, value types and malformed
 * attributes. Bad files must fail to load and leave both message maps empty. Further tests check
 * the nesting and attribute limits, that signals share value-type texts, and that
 * NewProtocolReader picks this reader by file extension.
 */
#include "CCPODManger.h"
#include "NestedXml.h"
#include "ProtocolDump.h"
#include "ProtocolReader.h"
#include "TempDir.h"
#include "kit/codec.h"
#include "kit/xml_nesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A .ccp file in code page 936 around the given children of the root.
std::string CcpFile(const std::string& children)
{
    // The whole text is converted from UTF-8 to GBK, so Chinese item names and descriptions match
    // the GB2312 declaration.
    return kit::Utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Protocol>\n" + children + "</Protocol>\n");
}

// The reader takes the identifier from the item whose FlagDataPos is 帧ID. The case
// without_identifier_item_not_stored uses "ID" instead, and no message is stored.
std::string IdList(const std::string& value)
{
    return "<FlagSugmentList><Item FlagDataPos=\"其他\" Value=\"1\"/><Item FlagDataPos=\"帧ID\" Value=\"" + value +
           "\"/></FlagSugmentList>";
}

// Every signal built here dumps as kSpeedSignal apart from its name. The extra attributes are
// placed before the closing "/>".
std::string Signal(const std::string& name, const std::string& extra = "")
{
    return "<S Name=\"" + name + "\" StartBit=\"8\" DataLen=\"8\" Factor=\"0.5\" Offset=\"-40\" Maximun=\"100\" "
           "Minimum=\"-40\" Unit=\"km/h\" " + extra + "/>";
}

// Holds two types named Switch, and the first Switch repeats key 1. The expected dump keeps only
// 0=关 and 1=开, so the first matching type and the first entry for each key win.
const std::string kValueTypes =
    "<ValueTypeList><T Name=\"Other\"><E Key=\"1\" Desc=\"wrong\"/></T>"
    "<T Name=\"Switch\"><E Key=\"0\" Desc=\"关\"/><E Key=\"1\" Desc=\"开\"/><E Key=\"1\" Desc=\"again\"/></T>"
    "<T Name=\"Switch\"><E Key=\"2\" Desc=\"later type\"/></T></ValueTypeList>\n";

// An empty dump means the file loads but stores no message.
struct CcpCase {
    const char* name;
    std::string children;
    std::string dump;
};

void PrintTo(const CcpCase& c, std::ostream* os) { *os << c.name; }

// Each case gets a fresh folder and model, so no messages carry over between cases.
class CcpReader : public testing::TestWithParam<CcpCase> {
protected:
    testsupport::TempDir folder;
    CCCPODManger model;
};

TEST_P(CcpReader, LoadsTheMessages)
{
    ASSERT_TRUE(model.Load(folder.write("bus.ccp", CcpFile(GetParam().children))));
    EXPECT_EQ(protocol_dump::DumpModel(model), GetParam().dump);
}

// The expected dump line for Signal("V"): StartBit 8, length 8, factor 0.5, offset -40, range -40
// to 100.
const std::string kSpeedSignal = "  signal name=V start=8 len=8 order=intel factor=0.5 offset=-40 min=-40 max=100 unit=km/h\n";

// The dump lists standard keys before extended ones, each ordered by key. "2047" stays standard,
// "2048" becomes extended 0x800, and "010" gives key 8, which is read as octal. A later message
// with the same identifier replaces the earlier one. An empty FlagSugmentList after the identifier
// drops the signals that follow. Odd attributes fall back: "8x" gives dlc 8, "abc" gives factor 0,
// a missing StartBit gives 0, and -3 is kept.
INSTANTIATE_TEST_SUITE_P(
    Files, CcpReader,
    testing::Values(
        CcpCase{"hex_29_bit_identifier_kept_exactly",
                "<MessageList><M Name=\"EEC1\" DataLen=\"8\">" + IdList("0x18FEF117") + "<SingleList>" +
                    Signal("V") + "</SingleList></M></MessageList>",
                "message ext key=0x18FEF117 name=EEC1 dlc=8 tx= signals=1\n" + kSpeedSignal},
        CcpCase{"2047_standard_2048_extended",
                "<MessageList><M Name=\"A\" DataLen=\"8\">" + IdList("2047") + "</M><M Name=\"B\" DataLen=\"8\">" +
                    IdList("2048") + "</M><M Name=\"C\" DataLen=\"1\">" + IdList("010") + "</M></MessageList>",
                "message std key=0x00000008 name=C dlc=1 tx= signals=0\n"
                "message std key=0x000007FF name=A dlc=8 tx= signals=0\n"
                "message ext key=0x00000800 name=B dlc=8 tx= signals=0\n"},
        CcpCase{"without_identifier_item_not_stored",
                "<MessageList><M Name=\"A\" DataLen=\"8\"><FlagSugmentList><I FlagDataPos=\"ID\" Value=\"5\"/>"
                "</FlagSugmentList></M></MessageList>",
                ""},
        CcpCase{"signals_before_the_identifier",
                "<MessageList><M Name=\"A\" DataLen=\"8\"><SingleList>" + Signal("V") + "</SingleList>" +
                    IdList("5") + "</M></MessageList>",
                "message std key=0x00000005 name=A dlc=8 tx= signals=1\n" + kSpeedSignal},
        CcpCase{"last_signal_list_wins",
                "<MessageList><M Name=\"A\" DataLen=\"8\">" + IdList("5") + "<SingleList>" + Signal("Old") +
                    Signal("Older") + "</SingleList><!-- note --><SingleList>" + Signal("V") +
                    "</SingleList></M></MessageList>",
                "message std key=0x00000005 name=A dlc=8 tx= signals=1\n" + kSpeedSignal},
        CcpCase{"no_signals_inherited",
                "<MessageList><M Name=\"A\" DataLen=\"8\">" + IdList("5") + "<SingleList>" + Signal("V") +
                    "</SingleList></M><M Name=\"B\" DataLen=\"8\">" + IdList("6") + "</M></MessageList>",
                "message std key=0x00000005 name=A dlc=8 tx= signals=1\n" + kSpeedSignal +
                    "message std key=0x00000006 name=B dlc=8 tx= signals=0\n"},
        CcpCase{"identifier_item_missing_later_stops_the_message",
                "<MessageList><M Name=\"A\" DataLen=\"8\">" + IdList("5") +
                    "<FlagSugmentList/><SingleList>" + Signal("V") + "</SingleList></M></MessageList>",
                "message std key=0x00000005 name=A dlc=8 tx= signals=0\n"},
        CcpCase{"same_identifier_replaces",
                "<MessageList><M Name=\"A\" DataLen=\"8\">" + IdList("5") + "</M><M Name=\"B\" DataLen=\"2\">" +
                    IdList("5") + "</M></MessageList>",
                "message std key=0x00000005 name=B dlc=2 tx= signals=0\n"},
        CcpCase{"value_types_first_match_first_key",
                kValueTypes + "<MessageList><M Name=\"A\" DataLen=\"8\">" + IdList("5") + "<SingleList>" +
                    Signal("V", "StatuValue=\"Switch\"") + Signal("W", "StatuValue=\"None\"") +
                    "</SingleList></M></MessageList>",
                "message std key=0x00000005 name=A dlc=8 tx= signals=2\n" + kSpeedSignal +
                    "    value 0=关\n    value 1=开\n"
                    "  signal name=W start=8 len=8 order=intel factor=0.5 offset=-40 min=-40 max=100 unit=km/h\n"},
        CcpCase{"missing_and_odd_attributes",
                "<MessageList><M DataLen=\"8x\">" + IdList("0x1F") +
                    "<SingleList><S Name=\"帧计数\" DataLen=\"-3\" Factor=\"abc\"/></SingleList></M></MessageList>",
                "message std key=0x0000001F name= dlc=8 tx= signals=1\n"
                "  signal name=帧计数 start=0 len=-3 order=intel factor=0 offset=0 min=0 max=0 unit=\n"},
        CcpCase{"last_message_list_counts",
                "<MessageList><M Name=\"A\" DataLen=\"8\">" + IdList("5") + "</M></MessageList><Other/>"
                "<MessageList><M Name=\"B\" DataLen=\"8\">" + IdList("6") + "</M></MessageList>",
                "message std key=0x00000006 name=B dlc=8 tx= signals=0\n"},
        CcpCase{"no_message_list", "<ValueTypeList/>", ""}),
    [](const auto& info) { return info.param.name; });

// In "18FEF117#0001" the second data byte, 0x01, fills bits 8–15, so raw is 1 and the Switch type
// names it 开. An identifier with no message gives name=-- and no signal lines.
TEST(CcpDecoding, ValueTypeTextNamesTheRawValue)
{
    testsupport::TempDir folder;
    CCCPODManger model;
    ASSERT_TRUE(model.Load(folder.write("bus.ccp", CcpFile(kValueTypes + "<MessageList><M Name=\"A\" DataLen=\"8\">" +
                                                            IdList("0x18FEF117") + "<SingleList>" +
                                                            Signal("V", "StatuValue=\"Switch\"") +
                                                            "</SingleList></M></MessageList>"))));
    std::string out;
    ASSERT_TRUE(protocol_dump::DecodeLine(model, "18FEF117#0001", out));
    EXPECT_EQ(out, "frame 18FEF117#0001 name=A\n  V=1.00 raw=1 desc=开\n");
    out.clear();
    ASSERT_TRUE(protocol_dump::DecodeLine(model, "18FEF100#0001", out));
    EXPECT_EQ(out, "frame 18FEF100#0001 name=--\n");
}

struct BadFile {
    const char* name;
    std::string bytes;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class CcpBadFiles : public testing::TestWithParam<BadFile> {};

// A failed load must not leave any part of the file's messages in either map.
TEST_P(CcpBadFiles, DoNotLoad)
{
    testsupport::TempDir folder;
    CCCPODManger model;
    EXPECT_FALSE(model.Load(folder.write("bad.ccp", GetParam().bytes)));
    EXPECT_TRUE(model.StandardMessages.empty() && model.ExtendedMessages.empty());
}

// A root element of the given number of attributes.
std::string WithAttributes(int attributes)
{
    std::string xml = "<Protocol";
    for (int i = 0; i < attributes; ++i) xml += " a" + std::to_string(i) + "=\"1\"";
    return xml + "/>";
}

// For example, 2 gives <a x="<b>"><a x="<b>"></a></a>, with an unescaped '<' inside each attribute
// value.
std::string Nested(int levels)
{
    std::string xml;
    for (int i = 0; i < levels; ++i) xml += "<a x=\"<b>\">";
    for (int i = 0; i < levels; ++i) xml += "</a>";
    return xml;
}

// The binary case passes its length, 5, so that the embedded NUL byte is kept. The cases one past
// each limit fail, while the tests below load files exactly at the limits.
INSTANTIATE_TEST_SUITE_P(
    Files, CcpBadFiles,
    testing::Values(BadFile{"empty", ""}, BadFile{"not_xml", "BO_ 1 M: 8 E\n"},
                    BadFile{"unclosed", CcpFile("<MessageList>")}, BadFile{"binary", std::string("\x00\xFF<\x01>", 5)},
                    BadFile{"nested_100000_levels", Nested(100000)},
                    BadFile{"nested_beyond_limit", Nested(kit::kMaxXmlNesting + 1)},
                    BadFile{"nested_behind_a_comment", testsupport::NestedBehindAComment()},
                    BadFile{"nested_behind_an_unknown_tag", "<r><1 \"" + testsupport::Repeat("<a>", 100000)},
                    BadFile{"attributes_beyond_limit", WithAttributes(kit::kMaxXmlAttributes + 1)},
                    BadFile{"attributes_40000", WithAttributes(40000)}),
    [](const auto& info) { return info.param.name; });

// Nesting exactly at the limit loads even without a Protocol root, while a file that does not
// exist fails.
TEST(CcpFiles, NestingUpToTheLimitLoads)
{
    testsupport::TempDir folder;
    CCCPODManger model;
    EXPECT_TRUE(model.Load(folder.write("deep.ccp", Nested(kit::kMaxXmlNesting))));
    EXPECT_FALSE(model.Load(folder.file("missing.ccp")));
}

TEST(CcpFiles, AttributesUpToTheLimitLoad)
{
    testsupport::TempDir folder;
    CCCPODManger model;
    EXPECT_TRUE(model.Load(folder.write("wide.ccp", WithAttributes(kit::kMaxXmlAttributes))));
}

// A value type's texts are read once and shared by the signals naming it, whatever their number;
// a reader that searched the list for each signal's value type and read its texts again would
// hold them once per signal. A value type missing from the list leaves the signal without texts.
TEST(CcpFiles, SignalsShareTheirValueType)
{
    // Builds 50 types, T0 to T49, each with the single key i. Odd-numbered signals name T1, and
    // even-numbered ones name T99, which is not in the list.
    std::string types = "<ValueTypeList>";
    std::string signals;
    for (int i = 0; i < 50; ++i) {
        types += "<T Name=\"T" + std::to_string(i) + "\"><E Key=\"" + std::to_string(i) + "\" Desc=\"d\"/></T>";
        signals += Signal("S" + std::to_string(i), "StatuValue=\"T" + std::to_string(i % 2 ? 1 : 99) + "\"");
    }
    testsupport::TempDir folder;
    CCCPODManger model;
    // Message A has no DataLen; only its key 5 and its signals are checked.
    ASSERT_TRUE(model.Load(
        folder.write("shared.ccp", CcpFile(types + "</ValueTypeList><MessageList><M Name=\"A\">" + IdList("5") +
                                           "<SingleList>" + signals + "</SingleList></M></MessageList>"))));
    const auto& read = model.StandardMessages.at(5).Signals;
    ASSERT_EQ(read.size(), 50u);
    // read[1] is the first signal naming T1, so it serves as the reference for the shared entry.
    const CValueTexts& first = read[1].ValueTable.Values;
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(read[i].Name);
        const CValueTable& table = read[i].ValueTable;
        // Signals naming the missing T99 keep an empty type name and no texts.
        EXPECT_EQ(table.SignalName, i % 2 ? "T1" : "");
        EXPECT_EQ(table.Values.size(), i % 2 ? 1u : 0u);
        if (i % 2) {
            EXPECT_EQ(table.Values.find(1)->second, "d");
            // Shared texts: the same entry, not an equal one.
            EXPECT_EQ(&*table.Values.begin(), &*first.begin());
        }
    }
}

struct ReaderCase {
    const char* path;
    bool ccp;
};

TEST(CcpFiles, ReaderIsChosenByTheFileNamesExtension)
{
    // Only the extension of the last path component counts, in either letter case, so "a.ccp.bak",
    // "/p/x.ccp.d/bus" and a bare ".ccp" do not pick the .ccp reader.
    const ReaderCase cases[] = {
        {"/p/bus.ccp", true},    {"/p/bus.CCP", true},         {"/p/bus.dbc", false},
        {"/p/bus.txt", false},   {"/p/a.ccp.bak", false},      {"/p/x.ccp.d/bus.dbc", false},
        {"/p/x.ccp.d/bus", false}, {".ccp", false},            {"/p/bus", false},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.path);
        // The reader's dynamic type shows which reader the path selected.
        EXPECT_EQ(dynamic_cast<CCCPODManger*>(NewProtocolReader(c.path).get()) != nullptr, c.ccp);
    }
}

}  // namespace
