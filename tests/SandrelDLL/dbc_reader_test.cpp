/*
 * Drives the DBC reader CDBCODManager through gtest cases. The two reader fixtures build a
 * temporary folder, then a CQuorvelLog on that folder's path, then the reader on that log, so
 * dbcLog.log lands in the folder. Most tests load DBC text or a shared file and compare the model
 * through protocol_dump::DumpModel, the texts written to the log, or single signal numbers. Other
 * tests cover the Motorola start-bit conversion, identifier keying, frame decoding, reading
 * numbers under a decimal-comma locale, line and log bounds, and inputs that must neither crash
 * nor hang.
 */
#include "DBCODManager.h"
#include "NestedXml.h"
#include "ProtocolDump.h"
#include "QuorvelLog.h"
#include "SharedTestData.h"
#include "TempDir.h"
#include "kit/codec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Text the reader appends to each line it could not read before logging it; every expected log
// entry is built as the line, or a quoted part of it, followed by this.
const std::string kFailed = "解析出错";

// Whether line is "YYYY-MM-DD  HH:MM:SS >> " and text; '0' in the form stands for a digit.
bool IsStampedLine(const std::string& line, const std::string& text)
{
    // Template of the stamp, 24 characters: ten of date, two blanks, eight of time, then " >> ".
    // Each '0' accepts any decimal digit, and every other character must match exactly.
    const std::string form = "0000-00-00  00:00:00 >> ";
    // The line must be exactly the stamp plus text and must end with text, so a stamp of the wrong
    // width or any extra character fails before the per-character check.
    if (line.size() != form.size() + text.size() || line.substr(form.size()) != text) return false;
    for (size_t i = 0; i < form.size(); ++i) {
        // The unsigned char cast keeps std::isdigit defined for bytes above 127; only the 24 stamp
        // positions are checked here.
        if (form[i] == '0' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != form[i]) return false;
    }
    return true;
}

// A reader whose log lies in a temporary folder.
class DbcReader : public testing::Test {
protected:
    // Writes text as protocol.dbc in the folder and passes the path that write returns to Load,
    // returning Load's result.
    bool LoadText(const std::string& text)
    {
        return model.Load(folder.write("protocol.dbc", text));
    }
    // Reads dbcLog.log, converts it from code page 936 to UTF-8 and splits it at each CR LF; an
    // empty log gives no lines.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        const std::string content = kit::GbkToUtf8(testsupport::TempDir::read(folder.file("dbcLog.log")));
        size_t start = 0;
        // Only text followed by CR LF becomes a line, and start ends just after the last CR LF, so
        // a lone LF inside an entry stays part of that entry.
        for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(content.substr(start, end - start));
        }
        // Anything after the last CR LF is not returned as a line, so this check reports it and
        // fails the calling test when the final entry lacks its CR LF.
        EXPECT_EQ(start, content.size()) << "log ends without CR LF";
        return lines;
    }
    // The logged texts without their time stamps.
    std::vector<std::string> LoggedTexts() const
    {
        std::vector<std::string> texts;
        // Drops everything up to and including the first " >> " (four characters), which leaves
        // the text the reader logged; a logged text that itself holds " >> " keeps that part.
        for (const auto& line : LogLines()) texts.push_back(line.substr(line.find(" >> ") + 4));
        return texts;
    }

    // Members are built in declaration order: the folder first, then the log on its path, then the
    // reader given the log. Moving them would hand the log or the reader an unbuilt neighbour, and
    // destruction runs in the reverse order.
    testsupport::TempDir folder;
    CQuorvelLog log{folder.path().string()};
    CDBCODManager model{log};
};

// One DBC text and the dump its model must give; name also becomes the test's name.
struct LineCase {
    const char* name;
    std::string dbc;
    std::string dump;  // protocol-dump form of the model
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class DbcLines : public DbcReader, public testing::WithParamInterface<LineCase> {};

TEST_P(DbcLines, LoadIntoTheModel)
{
    // ASSERT stops the case if Load reports failure, since the dump would then say nothing about
    // how the lines were read.
    ASSERT_TRUE(LoadText(GetParam().dbc));
    // The cases pin these read rules. Identifiers up to 2047 stay standard, and larger ones are
    // extended and keyed by PGN: 2566844695 is 0x98FEF117, which gives key 0x00FEF100. A leading
    // zero reads as octal, so 0100 becomes 64, or 0x40. A later message with the same key replaces
    // the earlier one. Blanks inside a unit collapse to one. A value listed twice keeps its first
    // text. A CR before LF and a last line without LF are both read.
    EXPECT_EQ(protocol_dump::DumpModel(model), GetParam().dump);
    // Every form in these cases is accepted, so any logged line means the reader took one of them
    // as a failure.
    EXPECT_TRUE(LogLines().empty());
}

// More cases. A Motorola start bit becomes the position of the least significant bit, so 7 with 16
// bits becomes 8. A signal before any message, and the pseudo-message with its signals, leave no
// trace. Comment, attribute and transmitter lines are passed over even when they quote a message
// line. Value lines find their message by key, so an extended identifier with another source
// address (0x98FEF180) reaches message X. Code page 936 names and units arrive in the model as
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Forms, DbcLines,
    testing::Values(
        LineCase{"intel_signal_with_leading_blank",
                 "BO_ 100 Speed: 8 ECU\n SG_ V : 0|16@1+ (0.1,0) [0|250] \"km/h\" Dash\n",
                 "message std key=0x00000064 name=Speed dlc=8 tx=ECU signals=1\n"
                 "  signal name=V start=0 len=16 order=intel factor=0.10000000000000001 offset=0 min=0 max=250 "
                 "unit=\"km/h\"\n"},
        LineCase{"motorola_start_converted",
                 "BO_ 1 M: 8 E\n\tSG_ A : 7|16@0+ (1,-5) [-1.5|2] \"\" X\n SG_ B : 5|4@0- (2,0) [0|0] \"\" X\n",
                 "message std key=0x00000001 name=M dlc=8 tx=E signals=2\n"
                 "  signal name=A start=8 len=16 order=motorola factor=1 offset=-5 min=-1.5 max=2 unit=\"\"\n"
                 "  signal name=B start=2 len=4 order=motorola factor=2 offset=0 min=0 max=0 unit=\"\"\n"},
        LineCase{"identifier_2047_standard_2048_extended", "BO_ 2047 S: 8 E\nBO_ 2566844695 X: 8 E\n",
                 "message std key=0x000007FF name=S dlc=8 tx=E signals=0\n"
                 "message ext key=0x00FEF100 name=X dlc=8 tx=E signals=0\n"},
        LineCase{"pdu1_extended_drops_destination", "BO_ 2565484561 P: 8 E\n",
                 "message ext key=0x00EA0000 name=P dlc=8 tx=E signals=0\n"},
        LineCase{"leading_zero_is_octal", "BO_ 0100 O: 8 E\n",
                 "message std key=0x00000040 name=O dlc=8 tx=E signals=0\n"},
        LineCase{"same_key_replaces", "BO_ 2566844695 A: 8 E\nBO_ 2566844672 B: 4 F\n",
                 "message ext key=0x00FEF100 name=B dlc=4 tx=F signals=0\n"},
        LineCase{"two_word_unit_joined", "BO_ 1 M: 8 E\n SG_ A : 0|8@1+ (1,0) [0|0] \"km  per h\" X\n",
                 "message std key=0x00000001 name=M dlc=8 tx=E signals=1\n"
                 "  signal name=A start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"km per h\"\n"},
        LineCase{"unit_without_receiver_keeps_first_half", "BO_ 1 M: 8 E\n SG_ A : 0|8@1+ (1,0) [0|0] \"km h\"\n",
                 "message std key=0x00000001 name=M dlc=8 tx=E signals=1\n"
                 "  signal name=A start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"km\n"},
        LineCase{"multiplexed_signals_read_like_others",
                 "BO_ 1 M: 8 E\n SG_ Mux M : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ A m0 : 8|8@1+ (1,0) [0|0] \"\" X\n",
                 "message std key=0x00000001 name=M dlc=8 tx=E signals=2\n"
                 "  signal name=Mux start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
                 "  signal name=A start=8 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"},
        LineCase{"pseudo_message_and_orphans_passed_over",
                 " SG_ Early : 0|8@1+ (1,0) [0|0] \"\" X\nBO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX\n"
                 " SG_ Loose : 0|8@1+ (1,0) [0|0] \"\" X\n",
                 ""},
        LineCase{"other_lines_passed_over",
                 "VERSION \"\"\nBU_: A B\nCM_ BO_ 1 \"BO_ 1 X: 8 Y\";\nBA_ \"x\" BO_ 1 5;\nBO_TX_BU_ 1 : A,B;\n"
                 "BO_ 1 M: 8 E\nVAL_TABLE_ T 1 \"a\" ;\n",
                 "message std key=0x00000001 name=M dlc=8 tx=E signals=0\n"},
        LineCase{"value_table_joins_and_keeps_first",
                 "BO_ 1 M: 8 E\n SG_ G : 0|8@1+ (1,0) [0|0] \"\" X\nVAL_ 1 G 0 \"N\" 1 \"first gear\" 1 \"again\" ;\n",
                 "message std key=0x00000001 name=M dlc=8 tx=E signals=1\n"
                 "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
                 "    value 0=\"N\"\n    value 1=\"first gear\"\n"},
        LineCase{"value_table_with_semicolon_against_the_text",
                 "BO_ 1 M: 8 E\n SG_ G : 0|8@1+ (1,0) [0|0] \"\" X\nVAL_ 1 G 0 \"Off\" -1 \"Err\" 1 \"On now\";\n",
                 "message std key=0x00000001 name=M dlc=8 tx=E signals=1\n"
                 "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
                 "    value -1=\"Err\"\n    value 0=\"Off\"\n    value 1=\"On now\"\n"},
        LineCase{"value_line_for_extended_after_standard",
                 "BO_ 2566844695 X: 8 E\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\nBO_ 5 S: 8 E\n"
                 "VAL_ 2566844800 A 3 \"three\" ;\nVAL_ 5 A 1 \"no such signal\" ;\nVAL_ 6 A 1 \"no message\" ;\n",
                 "message std key=0x00000005 name=S dlc=8 tx=E signals=0\n"
                 "message ext key=0x00FEF100 name=X dlc=8 tx=E signals=1\n"
                 "  signal name=A start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
                 "    value 3=\"three\"\n"},
        LineCase{"value_line_missing_its_last_text",
                 "BO_ 1 M: 8 E\n SG_ G : 0|8@1+ (1,0) [0|0] \"\" X\nVAL_ 1 G 0 \"A\" 1 ;\n",
                 "message std key=0x00000001 name=M dlc=8 tx=E signals=1\n"
                 "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
                 "    value 0=\"A\"\n    value 1=;\n"},
        LineCase{"crlf_and_last_line_without_end", "BO_ 1 M: 8 E\r\n SG_ G : 0|8@1+ (1,0) [0|0] \"%\" X",
                 "message std key=0x00000001 name=M dlc=8 tx=E signals=1\n"
                 "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"%\"\n"},
        LineCase{"code_page_936_texts", "BO_ 1 \xD6\xA1: 8 E\n SG_ G : 0|8@1+ (1,0) [0|0] \"\xB6\xC8\" X\n",
                 "message std key=0x00000001 name=帧 dlc=8 tx=E signals=1\n"
                 "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"度\"\n"}),
    [](const auto& info) { return info.param.name; });

// The four numbers of a signal line, as read.
struct SignalNumbers {
    double factor;
    double offset;
    double minimum;
    double maximum;
};

// Compares with EXPECT_EQ, so each expected literal must equal exactly the double the reader
// produced for the same text.
void ExpectNumbers(const CSignalInfo& signal, const SignalNumbers& expected)
{
    EXPECT_EQ(signal.Factor, expected.factor);
    EXPECT_EQ(signal.Offset, expected.offset);
    EXPECT_EQ(signal.Minimum, expected.minimum);
    EXPECT_EQ(signal.Maximum, expected.maximum);
}

// A signal line, placed under a BO_ 1 header, and the four numbers it must give.
struct NumberCase {
    const char* name;
    std::string line;
    SignalNumbers numbers;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class DbcSignalNumbers : public DbcReader, public testing::WithParamInterface<NumberCase> {};

TEST_P(DbcSignalNumbers, AreReadWithOrWithoutExponent)
{
    // The header makes a standard message with key 1. at(1) throws if that line was not read, and
    // gtest reports the throw as a failure.
    ASSERT_TRUE(LoadText("BO_ 1 M: 8 E\n" + GetParam().line + "\n"));
    const auto& signals = model.StandardMessages.at(1).Signals;
    ASSERT_EQ(signals.size(), 1u);
    ExpectNumbers(signals[0], GetParam().numbers);
    EXPECT_TRUE(LogLines().empty());
}

// Exponents may have a sign or none, and any count of digits, so 1E-006 equals 1E-6. When a letter
// that is not an exponent follows digits, as in 1x5, only the leading number counts, which gives
// 1.
INSTANTIATE_TEST_SUITE_P(
    SignalLines, DbcSignalNumbers,
    testing::Values(
        NumberCase{"three_digit_exponent", " SG_ A : 0|16@1+ (1E-006,0) [0|0.065535] \"\" X", {1E-6, 0, 0, 0.065535}},
        NumberCase{"plus_exponent", " SG_ A : 0|32@1+ (1,0) [0|1e+09] \"\" X", {1, 0, 0, 1e9}},
        NumberCase{"fraction_with_exponent", " SG_ A : 0|16@1- (-1.5E3,2.5e-1) [-1.5E3|1.5E3] \"\" X",
                   {-1500, 0.25, -1500, 1500}},
        NumberCase{"exponent_without_sign", " SG_ A : 0|8@1+ (2e5,0) [0|5E1] \"\" X", {2e5, 0, 0, 50}},
        NumberCase{"decimal_fractions", " SG_ A : 0|8@1+ (0.1,-40) [-40|215.5] \"\" X", {0.1, -40, -40, 215.5}},
        // Accepted before the exponent was: a non-digit stood for the decimal point.
        NumberCase{"letter_between_digits", " SG_ A : 0|8@1+ (2E05,0) [0|1x5] \"\" X", {2e5, 0, 0, 1}}),
    [](const auto& info) { return info.param.name; });

// Sets LC_NUMERIC to German, whose decimal separator is a comma: the installed locale, or one
// compiled into folder. False when neither can be had.
bool UseDecimalCommaLocale(const testsupport::TempDir& folder)
{
    // True only if LC_NUMERIC took the named locale and that locale's decimal point is exactly a
    // comma; setlocale returns null when the locale is not available.
    const auto decimalComma = [](const char* name) {
        return std::setlocale(LC_NUMERIC, name) && std::string(std::localeconv()->decimal_point) == ",";
    };
    // An installed German UTF-8 locale is used as is, and nothing is compiled.
    if (decimalComma("de_DE.UTF-8")) return true;
    // A single-byte character set compiles in a fraction of the time UTF-8 takes.
    const std::string target = folder.file("de_DE");
    // localedef builds the de_DE definition with the ISO-8859-1 charmap and writes the compiled
    // locale to target inside folder; argv must end with a null pointer.
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "ISO-8859-1", target.c_str(), nullptr};
    pid_t pid = 0;
    int status = 0;
    // posix_spawnp looks up localedef through PATH and passes this process's environment. A spawn
    // failure or a failed wait returns false. The exit status is not examined, so a failed compile
    // shows up as the setlocale below failing.
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid) {
        return false;
    }
    // LOCPATH makes setlocale search folder, so the name de_DE resolves to the locale just
    // compiled; any earlier value is overwritten.
    setenv("LOCPATH", folder.path().c_str(), 1);
    return decimalComma("de_DE");
}

// A decimal comma in the C locale, as a desktop session may set it, and in the C++ global locale.
class DbcReaderInCommaLocale : public DbcReader {
protected:
    // A numpunct facet that reports a comma, which gives the C++ global locale a decimal comma
    // without depending on installed locales.
    struct DecimalComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };

    void SetUp() override
    {
        // The skip happens before the C++ locale changes, so a skipped test leaves that locale
        // untouched; gtest still runs TearDown, which resets all three settings.
        if (!UseDecimalCommaLocale(locales)) GTEST_SKIP() << "no locale with a decimal comma";
        // std::locale takes the facet and frees it along with the locale; only the decimal point
        // differs from the classic locale.
        std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    }
    void TearDown() override
    {
        // Restores the C++ global locale, the C numeric locale and LOCPATH; all three are
        // process-wide and would otherwise carry into later tests.
        std::locale::global(std::locale::classic());
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }

    // Folder for the compiled locale, kept apart from the log folder; it outlives TearDown, which
    // unsets LOCPATH before the folder goes.
    testsupport::TempDir locales;
};

TEST_F(DbcReaderInCommaLocale, ReadsDecimalPoints)
{
    // Every number uses '.', and -1.5E3 adds an exponent; the expectations hold only if reading
    // ignores both the C and the C++ locale.
    ASSERT_TRUE(LoadText("BO_ 1 M: 8 E\n SG_ A : 0|16@1- (0.5,-1.5E3) [-2.25|1e+09] \"\" X\n"));
    ExpectNumbers(model.StandardMessages.at(1).Signals.at(0), {0.5, -1500, -2.25, 1e9});
}

// A reader of the shared DBC files whose log lies in a temporary folder; skips where they are
// missing.
class SharedDbcFile : public testing::Test {
protected:
    // Skips every test of this fixture when the shared test data is not available.
    void SetUp() override { SKIP_WITHOUT_SHARED_TESTDATA(); }
    // Files come from the dbc directory of the shared test data, not from folder, which holds only
    // the log.
    bool Load(const std::string& file) { return reader.Load((testsupport::SharedTestData() / "dbc" / file).string()); }

    testsupport::TempDir folder;
    CQuorvelLog log{folder.path().string()};
    CDBCODManager reader{log};
};

// Signal lines with exponents as the shared DBC files write them.
struct RealLineCase {
    const char* file;
    uint32_t messageId;  // as the BO_ line writes it
    const char* signal;
    SignalNumbers numbers;
};

// Prints the file and the signal, since a file appears in several rows.
void PrintTo(const RealLineCase& c, std::ostream* os) { *os << c.file << " " << c.signal; }

class SharedDbcExponents : public SharedDbcFile, public testing::WithParamInterface<RealLineCase> {};

TEST_P(SharedDbcExponents, LoadTheSignal)
{
    const auto& c = GetParam();
    ASSERT_TRUE(Load(c.file));
    // Identifiers above 2047 are treated as extended, the same split the reader applies to BO_
    // lines.
    const bool extended = c.messageId > 2047;
    uint32_t key = c.messageId;
    // The maps are keyed by the adjusted identifier, so the raw BO_ number must pass through
    // AdjustId before FindMessage; for an extended identifier the key is its PGN.
    reader.AdjustId(key, extended);
    MessageMap::iterator message;
    ASSERT_TRUE(reader.FindMessage(key, extended, message));
    // SignalIndex maps a signal name to that signal's position in Signals.
    const auto index = message->second.SignalIndex.find(c.signal);
    ASSERT_NE(index, message->second.SignalIndex.end());
    ExpectNumbers(message->second.Signals.at(index->second), c.numbers);
}

// Each row names a signal whose numbers the shared files write with exponents, such as 2.4E-07 or
// -9.22337203685478E+018, and the doubles they must read as.
INSTANTIATE_TEST_SUITE_P(
    Lines, SharedDbcExponents,
    testing::Values(RealLineCase{"signed.dbc", 2, "s64", {1, 0, -9.22337203685478E+018, 9.22337203685478E+018}},
                    RealLineCase{"tesla_can.dbc", 569, "DAS_virtualLaneC3", {2.4E-07, -3E-05, -3E-05, 3E-05}},
                    RealLineCase{"tesla_can.dbc", 712, "UI_roadCurvC2", {7.5E-06, 0, -0.03072, 0.03071625}},
                    RealLineCase{"vehicle.dbc", 2304207906, "GPS_High_Resolution_Time", {1e-06, 0, 0, 604800}}),
    [](const auto& info) {
        // Test names come from the file stem and the signal, for example signed_s64, so the rows
        // must differ in at least one of them.
        std::string name = info.param.file;
        return name.substr(0, name.find('.')) + "_" + info.param.signal;
    });

// A line appended after kHeader, the single text the log must then hold, and the dump the model
// must give.
struct FailureCase {
    const char* name;
    std::string line;
    std::string logged;
    std::string dump;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DbcFailures : public DbcReader, public testing::WithParamInterface<FailureCase> {};

// Message 1 with one 8-bit Intel signal G. The cases add lines after it, so a failing line must
// leave this part of the model unchanged.
const std::string kHeader = "BO_ 1 M: 8 E\n SG_ G : 0|8@1+ (1,0) [0|0] \"\" X\n";
const std::string kHeaderDump = "message std key=0x00000001 name=M dlc=8 tx=E signals=1\n"
                                "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n";

// Each failure must skip only its own line. A value line that fails keeps the pairs read before
// the failing one, as value 0="a" shows in those cases.
TEST_P(DbcFailures, SkipTheLineAndLogIt)
{
    const auto& c = GetParam();
    // A trailing newline ends the added text, which may itself hold several lines.
    ASSERT_TRUE(LoadText(kHeader + c.line + "\n"));
    // Exactly one entry is expected, so a failing line logs once and nothing else in the text
    // fails.
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{c.logged});
    // Long lines are quoted as at most kMaxQuotedLength bytes followed by "...". A token is quoted
    // as a plain prefix. The 400 two-byte characters of a name take three bytes each in UTF-8, so
    // after the six bytes of "BO_ 7 " only (kMaxQuotedLength - 6) / 3 whole characters fit.
    EXPECT_EQ(protocol_dump::DumpModel(model), c.dump);
}

// 400 nines: 1 followed by them is about 2E400, which is beyond the largest double, so reading it
// overflows.
const std::string kHuge = std::string(400, '9');

// The failures include an identifier one past the 32-bit range (4294967296), a length one past the
// signed 32-bit range (2147483648) and an 11-digit start bit. An overflow inside the factor pair
// or the range is logged under the name of the step that read it, with its bracketed token. The
// signal keeps default numbers for that pair but reads the other pair, so the minimum overflow
// keeps factor 2 and offset 3 with min 0 and max 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, DbcFailures,
    testing::Values(
        FailureCase{"message_without_transmitter", "BO_ 7 N: 8  ", "BO_ 7 N: 8  " + kFailed, kHeaderDump},
        FailureCase{"identifier_overflows", "BO_ 4294967296 N: 8 E", "BO_ 4294967296 N: 8 E" + kFailed, kHeaderDump},
        FailureCase{"data_length_overflows", "BO_ 7 N: 2147483648 E", "BO_ 7 N: 2147483648 E" + kFailed, kHeaderDump},
        // The signal after a message line that fails reaches no message, not the one read
        // earlier with the failing line's key.
        FailureCase{"failed_message_keeps_its_signal_from_an_earlier_message_of_its_key",
                    "BO_ 2 K: 8 E\nBO_ 1 N: 2147483648 E\n SG_ S : 8|8@1+ (1,0) [0|0] \"\" X",
                    "BO_ 1 N: 2147483648 E" + kFailed,
                    kHeaderDump + "message std key=0x00000002 name=K dlc=8 tx=E signals=0\n"},
        FailureCase{"failed_message_keeps_its_signal_from_an_earlier_pgn_of_another_source",
                    "BO_ 2566844695 X: 8 E\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\nBO_ 2 K: 8 E\n"
                    "BO_ 2566844694 Y: 2147483648 E\n SG_ S : 8|8@1+ (1,0) [0|0] \"\" X",
                    "BO_ 2566844694 Y: 2147483648 E" + kFailed,
                    kHeaderDump +
                        "message std key=0x00000002 name=K dlc=8 tx=E signals=0\n"
                        "message ext key=0x00FEF100 name=X dlc=8 tx=E signals=1\n"
                        "  signal name=A start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"},
        FailureCase{"start_bit_overflows", " SG_ S : 99999999999|8@1+ (1,0) [0|0] \"\" X",
                    " SG_ S : 99999999999|8@1+ (1,0) [0|0] \"\" X" + kFailed, kHeaderDump},
        FailureCase{"factor_exponent_without_digits", " SG_ A : 0|8@1+ (1E,0) [0|0] \"\" X",
                    " SG_ A : 0|8@1+ (1E,0) [0|0] \"\" X" + kFailed, kHeaderDump},
        FailureCase{"maximum_exponent_without_digits", " SG_ B : 0|8@1+ (1,0) [0|1e+] \"\" X",
                    " SG_ B : 0|8@1+ (1,0) [0|1e+] \"\" X" + kFailed, kHeaderDump},
        FailureCase{"multiplexer_mark_against_the_colon", " SG_ S m1: 0|8@1+ (1,0) [0|0] \"\" X",
                    " SG_ S m1: 0|8@1+ (1,0) [0|0] \"\" X" + kFailed, kHeaderDump},
        FailureCase{"factor_overflows_keeps_defaults", " SG_ S : 8|8@1+ (1" + kHuge + ",3) [0|1] \"\" X",
                    "GetSignalFactorAndOffset (1" + kHuge + ",3)" + kFailed,
                    "message std key=0x00000001 name=M dlc=8 tx=E signals=2\n"
                    "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
                    "  signal name=S start=8 len=8 order=intel factor=1 offset=0 min=0 max=1 unit=\"\"\n"},
        FailureCase{"minimum_overflows_keeps_defaults", " SG_ S : 8|8@1+ (2,3) [-1" + kHuge + "|1] \"\" X",
                    "GetSignalMinAndMax [-1" + kHuge + "|1]" + kFailed,
                    "message std key=0x00000001 name=M dlc=8 tx=E signals=2\n"
                    "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
                    "  signal name=S start=8 len=8 order=intel factor=2 offset=3 min=0 max=0 unit=\"\"\n"},
        FailureCase{"maximum_exponent_overflows_keeps_defaults", " SG_ S : 8|8@1+ (2,3) [0|1E+999] \"\" X",
                    "GetSignalMinAndMax [0|1E+999]" + kFailed,
                    "message std key=0x00000001 name=M dlc=8 tx=E signals=2\n"
                    "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
                    "  signal name=S start=8 len=8 order=intel factor=2 offset=3 min=0 max=0 unit=\"\"\n"},
        FailureCase{"value_not_a_number_keeps_earlier_pairs", "VAL_ 1 G 0 \"a\" x \"b\" ;",
                    "VAL_ 1 G 0 \"a\" x \"b\" ;" + kFailed, kHeaderDump + "    value 0=\"a\"\n"},
        FailureCase{"value_texts_never_closed_keep_earlier_pairs", "VAL_ 1 G 0 \"a\" 1 \"b c 2 \"d 3 \"e ;",
                    "VAL_ 1 G 0 \"a\" 1 \"b c 2 \"d 3 \"e ;" + kFailed, kHeaderDump + "    value 0=\"a\"\n"},
        FailureCase{"last_value_text_never_closed", "VAL_ 1 G 0 \"a\" 1 \"b;", "VAL_ 1 G 0 \"a\" 1 \"b;" + kFailed,
                    kHeaderDump + "    value 0=\"a\"\n"},
        FailureCase{"value_text_a_lone_quote", "VAL_ 1 G 0 \" ;", "VAL_ 1 G 0 \" ;" + kFailed, kHeaderDump},
        // A name of 400 characters of two bytes in the file and three in the log's UTF-8: the
        // quote ends before the character that would straddle its limit.
        FailureCase{"long_line_quoted_in_part", "BO_ 7 " + testsupport::Repeat("\xD6\xA1", 400) + ": 8  ",
                    "BO_ 7 " + testsupport::Repeat("帧", static_cast<int>(CDBCODManager::kMaxQuotedLength - 6) / 3) +
                        "..." + kFailed,
                    kHeaderDump},
        FailureCase{"long_token_quoted_in_part", " SG_ S : 8|8@1+ (1,3" + kHuge + kHuge + kHuge + ") [0|1] \"\" X",
                    "GetSignalFactorAndOffset " +
                        ("(1,3" + kHuge + kHuge + kHuge + ")").substr(0, CDBCODManager::kMaxQuotedLength) + "..." +
                        kFailed,
                    "message std key=0x00000001 name=M dlc=8 tx=E signals=2\n"
                    "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
                    "  signal name=S start=8 len=8 order=intel factor=1 offset=0 min=0 max=1 unit=\"\"\n"}),
    [](const auto& info) { return info.param.name; });

// A signal line that fails is dropped whole: value lines for its name label the signal of that
// name read before, or nothing, never the signal read next.
TEST_F(DbcReader, ValuesOfADroppedSignalLabelNoOtherSignal)
{
    // The start bit is too large to read, so the line is dropped before any signal is added.
    const std::string droppedS = " SG_ S : 99999999999|8@1+ (1,0) [0|0] \"\" X";
    // Has the same name as the header's G but an overflowing length; the header's G must remain
    // the only G.
    const std::string droppedG = " SG_ G : 8|99999999999@1+ (1,0) [0|0] \"\" X";
    ASSERT_TRUE(LoadText(kHeader + droppedS + "\n" + droppedG + "\n SG_ T : 8|8@1+ (1,0) [0|0] \"\" X\n" +
                         "VAL_ 1 S 1 \"dropped\" ;\nVAL_ 1 G 0 \"zero\" ;\nVAL_ 1 T 2 \"two\" ;\n"));
    // Both dropped lines are logged; the VAL_ lines log nothing, even the one naming the absent S.
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{droppedS + kFailed, droppedG + kFailed}));
    // G receives value 0 from the line naming G, and T, read right after the dropped lines,
    // receives only its own value 2.
    EXPECT_EQ(protocol_dump::DumpModel(model),
              "message std key=0x00000001 name=M dlc=8 tx=E signals=2\n"
              "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
              "    value 0=\"zero\"\n"
              "  signal name=T start=8 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
              "    value 2=\"two\"\n");
}

TEST_F(DbcReader, FailedMessageLineStillTakesTheFollowingSignals)
{
    // The BO_ line lacks a transmitter and fails; the signal line after it goes with the failed
    // message and is lost, not added to M.
    ASSERT_TRUE(LoadText(kHeader + "BO_ 7 N: 8  \n SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n"));
    EXPECT_EQ(protocol_dump::DumpModel(model), kHeaderDump);
    // Only the BO_ line is logged; the signal line it took is not.
    EXPECT_EQ(LogLines().size(), 1u);
}

// A message or signal line that its pattern does not take, or a message line that fails once
// taken, between two good messages: logged. The signal line after a message line belongs to no
// message, not even to the one before of the same key; after a signal line it is read.
struct UnreadLineCase {
    const char* name;
    std::string line;
    std::string dump;
};

void PrintTo(const UnreadLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbcUnreadLines : public DbcReader, public testing::WithParamInterface<UnreadLineCase> {};

TEST_P(DbcUnreadLines, AreLoggedAndKeepTheirNeighboursApart)
{
    const auto& c = GetParam();
    // Each case sits between the header and a signal S, followed by message 2 with signal T; the
    // dump shows whether S joined M or went with the unread line.
    ASSERT_TRUE(LoadText(kHeader + c.line +
                         "\n SG_ S : 8|8@1+ (1,0) [0|0] \"\" X\nBO_ 2 N: 8 E\n"
                         " SG_ T : 0|8@1+ (1,0) [0|0] \"\" X\n"));
    // Only the unread line is logged; the lines around it are all accepted.
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{c.line + kFailed});
    EXPECT_EQ(protocol_dump::DumpModel(model), c.dump);
}

// Message 2 is read whatever comes before it, so every dump ends with it.
const std::string kNeighbourDump =
    "message std key=0x00000002 name=N dlc=8 tx=E signals=1\n"
    "  signal name=T start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n";
// The dump when the unread line was a signal line: S still joins M, after G.
const std::string kSignalReadOnDump =
    "message std key=0x00000001 name=M dlc=8 tx=E signals=2\n"
    "  signal name=G start=0 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
    "  signal name=S start=8 len=8 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n" +
    kNeighbourDump;

// Message forms that fail include a name set apart from its colon and an indented keyword followed
// by a tab. Two cases reuse key 1, and even then S does not land in the earlier message 1. Signal
// forms that fail include two blanks before the colon, no receivers, and a factor that starts with
// a point.
INSTANTIATE_TEST_SUITE_P(
    Lines, DbcUnreadLines,
    testing::Values(
        UnreadLineCase{"message_without_transmitter", "BO_ 512 Msg2: 8", kHeaderDump + kNeighbourDump},
        UnreadLineCase{"message_name_apart_from_its_colon", "BO_ 512 Msg2 : 8 E", kHeaderDump + kNeighbourDump},
        UnreadLineCase{"indented_message_with_a_tab_after_its_keyword", "\tBO_\t512 Msg2: 8 E",
                       kHeaderDump + kNeighbourDump},
        UnreadLineCase{"message_identifier_overflows", "BO_ 4294967296 Msg2: 8 E", kHeaderDump + kNeighbourDump},
        UnreadLineCase{"message_of_the_key_before_with_its_length_overflowing", "BO_ 1 Msg2: 2147483648 E",
                       kHeaderDump + kNeighbourDump},
        UnreadLineCase{"message_of_the_key_before_without_transmitter_after_its_blank", "BO_ 1 Msg2: 8  ",
                       kHeaderDump + kNeighbourDump},
        UnreadLineCase{"multiplexed_signal_with_two_blanks_before_its_colon",
                       " SG_ Mode m1  : 16|8@1+ (1,0) [0|0] \"\" X", kSignalReadOnDump},
        UnreadLineCase{"signal_without_receivers", " SG_ R : 16|8@1+ (1,0) [0|0] \"\"", kSignalReadOnDump},
        UnreadLineCase{"signal_factor_without_leading_digit", " SG_ R : 16|8@1+ (.5,0) [0|0] \"\" X",
                       kSignalReadOnDump}),
    [](const auto& info) { return info.param.name; });

// Lines that carry the words BO_ or SG_ without defining a message or signal: nothing logged,
// and the signal line after them still belongs to the message before.
struct NotDefinitionCase {
    const char* name;
    std::string line;
};

void PrintTo(const NotDefinitionCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbcNotDefinitions : public DbcReader, public testing::WithParamInterface<NotDefinitionCase> {};

TEST_P(DbcNotDefinitions, AreNeitherLoggedNorEndTheMessage)
{
    // The line under test comes between the header and S, so the dump shows whether it ended
    // message 1.
    ASSERT_TRUE(LoadText(kHeader + GetParam().line +
                         "\n SG_ S : 8|8@1+ (1,0) [0|0] \"\" X\nBO_ 2 N: 8 E\n"
                         " SG_ T : 0|8@1+ (1,0) [0|0] \"\" X\n"));
    // None of these lines may be logged.
    EXPECT_TRUE(LogLines().empty());
    // S must follow G in message 1, exactly as if the line were absent.
    EXPECT_EQ(protocol_dump::DumpModel(model), kSignalReadOnDump);
}

// Keywords listed after NS_ appear indented and alone on a line. Comments, attributes, BO_TX_BU_
// and SG_MUL_VAL_ lines mention BO_ or SG_ partway through the line, and none of them may start or
// end a message.
INSTANTIATE_TEST_SUITE_P(
    Lines, DbcNotDefinitions,
    testing::Values(NotDefinitionCase{"message_keyword_listed_under_ns", "\tBO_"},
                    NotDefinitionCase{"signal_keyword_listed_under_ns", "\tSG_"},
                    NotDefinitionCase{"message_keyword_and_blanks", "BO_ \t"},
                    NotDefinitionCase{"signal_keyword_and_blanks", " SG_ "},
                    NotDefinitionCase{"transmitters_keyword_listed_under_ns", "\tBO_TX_BU_"},
                    NotDefinitionCase{"multiplexer_values_keyword_listed_under_ns", "\tSG_MUL_VAL_"},
                    NotDefinitionCase{"message_comment_quoting_a_message_line", "CM_ BO_ 1 \"BO_ 3 X: 8\";"},
                    NotDefinitionCase{"signal_comment", "CM_ SG_ 1 G \"Gear.\";"},
                    NotDefinitionCase{"message_attribute", "BA_ \"GenMsgCycleTime\" BO_ 1 100;"},
                    NotDefinitionCase{"signal_attribute", "BA_ \"Timeout\" SG_ 1 G 5;"},
                    NotDefinitionCase{"message_attribute_definition", "BA_DEF_ BO_  \"GenMsgCycleTime\" INT 0 1000;"},
                    NotDefinitionCase{"relation_attribute", "BA_REL_ \"Timeout\" BU_SG_REL_ X SG_ 1 G 200;"},
                    NotDefinitionCase{"message_transmitters", "BO_TX_BU_ 1 : A,B;"},
                    NotDefinitionCase{"multiplexer_values", "SG_MUL_VAL_ 1 S G 1-1;"}),
    [](const auto& info) { return info.param.name; });

// A real file with every kind of line that names a message or signal without defining one:
// its model as the reader always gave it, and nothing logged.
TEST_F(SharedDbcFile, FoobarLoadsItsModelWithoutAParseFailure)
{
    // The expected dump records this file's model as the reader gives it.
    ASSERT_TRUE(Load("foobar.dbc"));
    // Its extended messages share one key; the last one read stays.
    EXPECT_EQ(protocol_dump::DumpModel(reader),
              "message std key=0x0000030C name=FOOBAR dlc=8 tx=FIE signals=1\n"
              "  signal name=ACC_02_CRC start=0 len=12 order=intel factor=1 offset=0 min=0 max=1 unit=\"\"\n"
              "message ext key=0x00010000 name=CanFd dlc=64 tx=FOO signals=2\n"
              "  signal name=Fie start=0 len=64 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n"
              "  signal name=Fas start=64 len=64 order=intel factor=1 offset=0 min=0 max=0 unit=\"\"\n");
    // A zero-byte log means no line failed; std::filesystem::file_size throws if the file was
    // never created.
    EXPECT_EQ(std::filesystem::file_size(folder.file("dbcLog.log")), 0u);
}

TEST_F(DbcReader, LogLinesCarryTheTimeAndEndWithCrLf)
{
    // An entry already in the log shows that the log appends rather than truncating.
    folder.write("dbcLog.log", "earlier\r\n");
    // A second log and reader on the same folder; the fixture's own reader stays idle.
    CQuorvelLog appending(folder.path().string());
    CDBCODManager reader(appending);
    // Two BO_ lines without a transmitter give two failures, logged in file order.
    ASSERT_TRUE(reader.Load(folder.write("bad.dbc", "BO_ 7 N: 8  \nBO_ 8 N: 8  \n")));
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier");
    EXPECT_TRUE(IsStampedLine(lines[1], "BO_ 7 N: 8  " + kFailed)) << lines[1];
    EXPECT_TRUE(IsStampedLine(lines[2], "BO_ 8 N: 8  " + kFailed)) << lines[2];
    const std::string raw = testsupport::TempDir::read(folder.file("dbcLog.log"));
    // The raw bytes must hold the failure text in code page 936 followed directly by CR LF, so the
    // log is written in that code page and not in UTF-8.
    EXPECT_NE(raw.find(kit::Utf8ToGbk(kFailed) + "\r\n"), std::string::npos) << "not in code page 936";
}

TEST_F(DbcReader, MissingFileLeavesTheModel)
{
    ASSERT_TRUE(LoadText(kHeader));
    // A path that does not exist makes Load return false and leaves message 1 from the first load
    // in place.
    EXPECT_FALSE(model.Load(folder.file("missing.dbc")));
    EXPECT_EQ(model.StandardMessages.size(), 1u);
}

TEST_F(DbcReader, LoadingAgainEmptiesTheModel)
{
    ASSERT_TRUE(LoadText(kHeader));
    // A successful second load starts from an empty model, so message 1 from kHeader is gone.
    ASSERT_TRUE(LoadText("BO_ 9 N: 8 E\n"));
    EXPECT_EQ(protocol_dump::DumpModel(model), "message std key=0x00000009 name=N dlc=8 tx=E signals=0\n");
}

TEST_F(DbcReader, SignedSignalDecodesNegative)
{
    // Both signals cover bits 0 to 7 of the same byte; T is signed and U unsigned.
    ASSERT_TRUE(LoadText("BO_ 1 M: 8 E\n SG_ T : 0|8@1- (1,0) [0|0] \"C\" X\n SG_ U : 0|8@1+ (1,0) [0|0] \"C\" X\n"));
    std::vector<CSignalValue> values;
    // 0xFF read as signed 8 bits is -1 and as unsigned 8 bits is 255; both keep raw 0xFF.
    const uint8_t data[1] = {0xFF};
    // Identifier 1, standard, a one-byte frame; values follow signal order, T then U.
    ASSERT_TRUE(model.DecodeFrame(1, false, 1, data, values));
    // The value is printed with two decimals followed by the unit C.
    EXPECT_EQ(values[0].ValueText, "-1.00C");
    EXPECT_EQ(values[0].Raw, 0xFFu);
    EXPECT_EQ(values[1].ValueText, "255.00C");
}

// A Motorola signal's start bit as the file writes it, its length, and the least-significant-bit
// position it must convert to.
struct MotorolaCase {
    int32_t fileStart;
    int32_t length;
    int32_t position;
};

class MotorolaStart : public testing::TestWithParam<MotorolaCase> {};

TEST_P(MotorolaStart, BecomesTheLeastSignificantBitPosition)
{
    // MotorolaStartBit is static, so no reader is built.
    EXPECT_EQ(CDBCODManager::MotorolaStartBit(GetParam().fileStart, GetParam().length), GetParam().position);
}

// For start 0 with 12 bits: bit 0 is the most significant bit, at sequential position 7 (7 - 0
// within byte 0). The last bit lands at 7 + 11 = 18, which is byte 2, bit 7 - 2 = 5, giving 16 + 5
// = 21. Likewise 63 with 64 bits ends at byte 14, bit 0, giving 112. The largest inputs must give
// INT32_MAX rather than wrapping.
INSTANTIATE_TEST_SUITE_P(Conversions, MotorolaStart,
                         testing::Values(MotorolaCase{7, 16, 8}, MotorolaCase{3, 12, 8}, MotorolaCase{5, 4, 2},
                                         MotorolaCase{7, 20, 20}, MotorolaCase{0, 12, 21}, MotorolaCase{7, 8, 0},
                                         MotorolaCase{7, 64, 56}, MotorolaCase{63, 64, 112}, MotorolaCase{2147483647, 2147483647, INT32_MAX}),
                         [](const auto& info) {
                             // Names are built from both numbers, for example start_7_length_16.
                             return "start_" + std::to_string(info.param.fileStart) + "_length_" +
                                    std::to_string(info.param.length);
                         });

// A raw identifier, whether it is extended, and the key AdjustId must leave in it.
struct AdjustCase {
    const char* name;
    uint32_t id;
    bool extended;
    uint32_t key;
};

void PrintTo(const AdjustCase& c, std::ostream* os) { *os << c.name; }

class AdjustId : public testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustId, KeysExtendedIdentifiersByPgn)
{
    // The log is needed only to build a reader.
    CQuorvelLog log("");
    CDBCODManager reader(log);
    uint32_t id = GetParam().id;
    // AdjustId rewrites the identifier in place.
    reader.AdjustId(id, GetParam().extended);
    EXPECT_EQ(id, GetParam().key);
}

// For 0x18FEF117 the key drops the three priority bits and the source address 0x17, which leaves
// 0xFEF100. With PDU format 0xEA, below 0xF0, the destination 0x12 is dropped too, giving
// 0xEA0000. Bit 31, the DBC marker of an extended identifier, is dropped, while the data-page bit
// stays, so 0x19F00417 becomes 0x1F00400. Standard identifiers pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, AdjustId,
    testing::Values(AdjustCase{"pdu2", 0x18FEF117, true, 0xFEF100}, AdjustCase{"pdu1", 0x0CEA1234, true, 0xEA0000},
                    AdjustCase{"dbc_extended_marker_bit_31", 0x98FEF117, true, 0xFEF100},
                    AdjustCase{"data_page_kept", 0x19F00417, true, 0x1F00400},
                    AdjustCase{"standard_unchanged", 0x7FF, false, 0x7FF}),
    [](const auto& info) { return info.param.name; });

// A shared file and the totals its model must hold.
struct FileCase {
    const char* file;
    size_t messages;
    size_t signals;
    size_t values;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

class SharedDbcFiles : public SharedDbcFile, public testing::WithParamInterface<FileCase> {};

// Counts as the files hold them: messages after keying (extended ones differing only in
// their source address share one key, the pseudo-message is left out), signal lines that
// the signal pattern accepts, value entries of those signals. None of their lines is logged.
TEST_P(SharedDbcFiles, LoadWithTheirMessagesAndSignals)
{
    ASSERT_TRUE(Load(GetParam().file));
    size_t signals = 0;
    size_t values = 0;
    // Both maps are summed: their messages, the signals under them, and the value entries of every
    // signal.
    for (const auto* map : {&reader.StandardMessages, &reader.ExtendedMessages}) {
        for (const auto& [key, message] : *map) {
            signals += message.Signals.size();
            for (const auto& signal : message.Signals) values += signal.ValueTable.Values.size();
        }
    }
    EXPECT_EQ(reader.StandardMessages.size() + reader.ExtendedMessages.size(), GetParam().messages);
    EXPECT_EQ(signals, GetParam().signals);
    EXPECT_EQ(values, GetParam().values);
    // Zero bytes of log means none of the file's lines failed.
    EXPECT_EQ(std::filesystem::file_size(folder.file("dbcLog.log")), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SharedDbcFiles,
    testing::Values(FileCase{"abs.dbc", 18, 89, 15}, FileCase{"acura_ilx_2016_nidec.dbc", 36, 69, 3},
                    FileCase{"choices.dbc", 1, 1, 8}, FileCase{"foobar.dbc", 2, 3, 0}, FileCase{"j1939.dbc", 2, 2, 0},
                    FileCase{"motohawk.dbc", 1, 3, 2}, FileCase{"multiplex.dbc", 1, 12, 0},
                    FileCase{"signed.dbc", 11, 18, 0}, FileCase{"tesla_can.dbc", 44, 572, 669},
                    FileCase{"vehicle.dbc", 14, 39, 8}),
    [](const auto& info) {
        // The file stem alone names the test, so each file may appear only once.
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST_F(SharedDbcFile, MotohawkDecodesItsExampleFrame)
{
    ASSERT_TRUE(Load("motohawk.dbc"));
    std::string out;
    // DecodeLine takes a frame written as a hex identifier, '#' and hex data bytes; 1F0 is message
    // 496.
    ASSERT_TRUE(protocol_dump::DecodeLine(reader, "1F0#A5B6C7D8E9F00000", out));
    // Each signal shows its value with two decimals and its unit, the raw value, and its
    // value-table text, or -- when it has none.
    EXPECT_EQ(out, "frame 1F0#A5B6C7D8E9F00000 name=ExampleMessage\n"
                   "  Temperature=244.14degK raw=3510 desc=--\n"
                   "  AverageRadius=1.80m raw=18 desc=--\n"
                   "  Enable=1.00 raw=1 desc=Enabled\n");
}

// Inputs that must neither crash nor hang.
class DbcBadInput : public DbcReader {};

TEST_F(DbcBadInput, EmptyFileLoadsNothing)
{
    // An empty file counts as a successful load with no messages.
    EXPECT_TRUE(LoadText(""));
    EXPECT_TRUE(model.StandardMessages.empty() && model.ExtendedMessages.empty());
}

TEST_F(DbcBadInput, BinaryFileLoads)
{
    std::string binary;
    // 7919 is odd, so i * 7919 modulo 256 visits every byte value, 16 times over the 4096 bytes,
    // including NUL, CR and LF.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
    // The length 14 keeps the leading NUL in the string. Both message lines after the noise carry
    // key 1, so exactly one standard message results.
    EXPECT_TRUE(LoadText(binary + std::string("\0BO_ 1 N: 8 E\n", 14) + kHeader));
    EXPECT_EQ(model.StandardMessages.size(), 1u);
}

// Lines beyond the longest the reader takes are not read in pieces: each is logged, quoted in
// part, and reading goes on.
TEST_F(DbcBadInput, OverlongLinesAreLoggedAndSkipped)
{
    // 1 MiB of a single character, far beyond the longest line the reader takes.
    const std::string mega(1 << 20, 'x');
    const std::string digits(1 << 20, '7');
    const std::vector<std::string> overlong = {"BO_ 1 " + mega + ": 8 E",
                                               " SG_ A : 0|8@1+ (1," + digits + ") [0|0] \"\" X", "VAL_ 1 G 0 " + mega,
                                               "BO_ 2 N: 8 " + mega};
    std::string dbc = kHeader;
    std::vector<std::string> logged;
    for (const auto& line : overlong) {
        dbc += line + "\n";
        // Each overlong line is logged once as its first kMaxQuotedLength bytes followed by "...",
        // and no part of it is read as a line.
        logged.push_back(line.substr(0, CDBCODManager::kMaxQuotedLength) + "..." + kFailed);
    }
    // The value line after them must still reach G of message 1.
    ASSERT_TRUE(LoadText(dbc + "VAL_ 1 G 1 \"read on\" ;\n"));
    EXPECT_EQ(LoggedTexts(), logged);
    EXPECT_EQ(protocol_dump::DumpModel(model), kHeaderDump + "    value 1=\"read on\"\n");
}

struct LengthCase {
    const char* name;
    size_t length;
    bool read;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

class DbcLineLength : public DbcReader, public testing::WithParamInterface<LengthCase> {};

TEST_P(DbcLineLength, DecidesWhetherTheLineIsRead)
{
    const std::string start = "BO_ 2 N: 8 ";
    // Pads with E to exactly the length under test; the length must be at least the 11 bytes of
    // the prefix.
    const std::string line = start + std::string(GetParam().length - start.size(), 'E');
    // CR LF follows, so the limit counts the line without its ending.
    ASSERT_TRUE(LoadText(line + "\r\n"));
    // Read means message 2 exists and nothing is logged; one byte more means no message and one
    // log line.
    EXPECT_EQ(model.StandardMessages.count(2), GetParam().read ? 1u : 0u);
    EXPECT_EQ(LogLines().size(), GetParam().read ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, DbcLineLength,
                         testing::Values(LengthCase{"longest_read", CDBCODManager::kMaxLineLength, true},
                                         LengthCase{"one_byte_more", CDBCODManager::kMaxLineLength + 1, false}),
                         [](const auto& info) { return info.param.name; });

// A value line of the size that once took seconds and hundreds of megabytes, every text opening
// a quote it never closes.
TEST_F(DbcBadInput, ValueLineOfUnclosedTextsIsLoggedAndReadingGoesOn)
{
    std::string line = "VAL_ 1 G";
    // Each step adds a value and a quote that is never closed, until the line reaches 40000 bytes.
    for (int value = 0; line.size() < 40000; ++value) line += " " + std::to_string(value) + " \"x";
    line += " ;";
    ASSERT_TRUE(LoadText(kHeader + line + "\nBO_ 2 N: 8 E\nVAL_ 1 G 5 \"five\" ;\n"));
    // The whole line gives one entry, quoted in part.
    EXPECT_EQ(LoggedTexts(),
              std::vector<std::string>{line.substr(0, CDBCODManager::kMaxQuotedLength) + "..." + kFailed});
    // G still receives value 5 from the later line, and message 2 is read.
    EXPECT_EQ(protocol_dump::DumpModel(model),
              kHeaderDump + "    value 5=\"five\"\n" + "message std key=0x00000002 name=N dlc=8 tx=E signals=0\n");
}

// Each load writes at most its bound of entries, then one entry with the number of the rest.
TEST_F(DbcBadInput, LogStopsAtItsBoundWithOneSummaryALoad)
{
    // Builds count BO_ lines without a transmitter, each of which fails.
    const auto failingLines = [](size_t count) {
        std::string dbc;
        for (size_t i = 0; i < count; ++i) dbc += "BO_ " + std::to_string(i) + " N: 8  \n";
        return dbc;
    };
    const size_t bound = CDBCODManager::kMaxLoggedFailures;
    // bound + 250 failures: the first bound are logged one by one and the remaining 250 are only
    // counted.
    ASSERT_TRUE(LoadText(failingLines(bound + 250)));
    auto texts = LoggedTexts();
    ASSERT_EQ(texts.size(), bound + 1);
    EXPECT_EQ(texts[bound - 1], "BO_ " + std::to_string(bound - 1) + " N: 8  " + kFailed);
    // The summary entry carries 250, the number of failures left out of the log.
    EXPECT_EQ(texts[bound], "另有 250 处解析出错未记入日志");

    // The next load has a bound of its own; one that reaches it exactly needs no summary.
    ASSERT_TRUE(LoadText(failingLines(bound)));
    // The log file accumulates across loads, so this load's bound entries follow the first load's
    // bound + 1 entries.
    texts = LoggedTexts();
    ASSERT_EQ(texts.size(), 2 * bound + 1);
    EXPECT_EQ(texts.back(), "BO_ " + std::to_string(bound - 1) + " N: 8  " + kFailed);
}

TEST_F(DbcBadInput, NonMatchingLongValueLineIsDecidedInLinearTime)
{
    // Without a final blank or ";" no form of value line accepts it; a pattern that repeats a
    // repetition takes exponential time to find that out.
    std::string line = "VAL_ 1 G";
    while (line.size() < 10000) line += " 1 \"x\"";
    // Only finishing matters here; the line ends with neither a blank nor a semicolon.
    ASSERT_TRUE(LoadText(kHeader + line + "\n"));
    // No value form accepts the line, so G receives no values.
    EXPECT_EQ(model.StandardMessages.at(1).Signals[0].ValueTable.Values.size(), 0u);
}

}  // namespace
