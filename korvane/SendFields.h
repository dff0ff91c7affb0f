// The send dialogs' reading of their fields: numbers as the C library reads them, the
// identifier and data normalisation, and the requests both dialogs build. The texts a rule
// rewrites are written back into the fields given, so that the dialog shows what was sent.
#pragma once

#include "CANGlobal.h"
#include "SendRequest.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace send_fields {

inline constexpr int kMaxDataPieces = 8;
inline constexpr uint32_t kStandardIdLimit = 0x7FF;
inline constexpr uint32_t kExtendedIdLimit = 0x1FFFFFFF;
// Register layout: a standard identifier shifted left by 5 in 16 bits, an extended one by 3.
inline constexpr uint32_t kStandardRegisterMask = 0xFFE0;
inline constexpr uint32_t kExtendedRegisterMask = 0xFFFFFFF8;

// "%x" of the C library into 32 bits: leading white space, a sign, an optional "0x", hex
// digits up to the first other character; 0 when no digit follows.
uint32_t ReadHex(const std::string& text);
// atoi: leading white space, a sign, decimal digits; 0 when none; kept within int.
int ReadDecimal(const std::string& text);

// The identifier of value for a frame of that type: in the register layout (showIdFmt 1)
// the bits below the identifier cleared; otherwise cut to the type's limit, setting
// outOfRange when value was above it.
uint32_t NormaliseIdentifier(uint32_t value, bool extended, int showIdFmt, bool& outOfRange);

// The data text without surrounding white space, split at single blanks, at most eight
// pieces, each read in hex or decimal; the bytes are the pieces' low eight bits.
std::vector<uint8_t> ReadDataBytes(const std::string& text, bool hex);
// Each byte as "%02X " or "%d "; the empty text for none.
std::string FormatDataBytes(const uint8_t* bytes, int count, bool hex);
// The data text read in one format and written in the other (toHex: decimal to hex).
std::string ConvertDataText(const std::string& text, bool toHex);
// dataLen and the data bytes of frame from bytes; the bytes after them 0.
void SetFrameData(CanFrame& frame, const std::vector<uint8_t>& bytes);

// A frame as both dialogs start it: a timestamp flag, the send mode as its send type.
CanFrame StartFrame(int sendMode);

// count: any value, written back "%d". A pause: 0 when negative, written back "%d".
int ReadCountField(std::string& text);
int ReadPauseField(std::string& text);

// The fields of the basic send dialog (template 146).
struct BaseFields {
    int sendMode = 0;     // index of 1007
    int frameType = 0;    // index of 1008: isExtended
    int frameFormat = 0;  // index of 1009: isRemote
    std::string idText;   // 1013
    std::string dataText; // 1015
    int grouping = 0;     // radio group from 1010: 1 sends framesPerSendText copies
    std::string framesPerSendText;  // 1019
    BOOL increment = FALSE;         // 1012
    std::string countText;          // 1014
    std::string intervalText;       // 1016
};

// Builds the basic dialog's one-frame request and writes back the fields it normalises.
// Returns whether the identifier was above its range (the dialog warns).
bool BuildBaseRequest(BaseFields& fields, int showIdFmt, SendRequest& request);

// One row of the advanced send list's table as its cells hold it.
struct SendRow {
    BOOL enabled = FALSE;
    uint32_t isExtended = 0;
    uint32_t isRemote = 0;
    std::string idText;
    std::string dataText;
};

// A table row built from a send-list entry: its data bytes in hexadecimal, at most eight. A remote
// frame shows them too, since their number is the length the frame goes out with.
SendRow RowFromEntry(int enabled, const CanFrame& frame);

// The advanced dialog's fields other than the table.
struct AdvancedFields {
    int sendMode = 0;  // index of 1007
    bool hex = true;   // the data column shows hexadecimal bytes
    std::string countText;          // 1014
    std::string intervalText;       // 1016
    std::string frameIntervalText;  // 1019
};

using SendList = std::array<SendListEntry, CCANGlobal::kSendListRows>;

// Reads and normalises every row (written back), stores row i into sendList[i] and builds
// the request of the ticked rows in table order. Returns whether an identifier was above
// its range (the dialog refreshes the table and warns once).
bool CollectRows(std::vector<SendRow>& rows, AdvancedFields& fields, int showIdFmt, SendList& sendList,
                 SendRequest& request);

}  // namespace send_fields
