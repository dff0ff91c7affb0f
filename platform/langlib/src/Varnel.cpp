// English texts of the frame analyser.
#include "StringTable.h"
#include "langlib.h"

namespace {

// Entries are matched by a linear scan in FindText, so their order does not matter and only the
// first entry of a repeated id would ever be returned. Ids that are not listed, such as 0 or 39,
// give null.
const TableText kTexts[] = {
    {1, "No."},
    {2, "Time"},
    {3, "Message"},
    {4, "ID(HEX)"},
    {5, "Source"},
    {6, "Destination"},
    {7, "Format"},
    {8, "Type"},
    {9, "DLC"},
    {10, "Data(HEX)"},
    {11, "Sandrel-No protocol file loaded"},
    {12, "Load protocol file"},
    {13, "Sandrel-Loading protocol file..."},
    {14, "The protocol file could not be loaded"},
    {15, "Signal"},
    {16, "Physical value"},
    {17, "Description"},
    {18, "Raw value"},
    {19, "Start bit"},
    {20, "Length"},
    {21, "Factor"},
    {22, "Offset"},
    {23, "Standard"},
    {24, "Extended"},
    {25, "Data"},
    {26, "Remote"},
    {27, "Protocol:"},
    {28, "Direction"},
    {29, "Tx"},
    {30, "Rx"},
    {31, "Export"},
    {32, "There are no frames to export"},
    {33, "Open the exported file?"},
    {34, "Cancel"},
    {35, "OK"},
    {36, "The export failed; this file could not be written:"},
    {37, "The protocol file holds no message definitions:"},
    {38, "Any existing file of that name is kept unchanged."},
    {32771, "Load protocol"},
    {32772, "Pause"},
    {32773, "Classify"},
    {32774, "Auto scroll"},
    {32775, "Clear"},
};

}  // namespace

// The texts are string literals with static storage, so the pointer stays valid as long as the
// library stays loaded.
LANGLIB_API const char* LangLib_GetText(unsigned id) { return FindText(kTexts, id); }
