/*
 * Implements the eight exports on top of the VCI device calls. PLUGIN_PrepareChannel hands the
 * four records to the open-device dialog; the six exports that take one record check it first
 * through StateOf. Opening and closing share theGlobal.openCount per device index. The device is
 * opened before the first started channel of an index and closed, with its filter count reset,
 * after the last one. PLUGIN_DeleteChannel clears the channel's bit in ChannelsInUse before it
 * closes the channel and frees its state. The static_asserts tie each export to the function type
 * the main program binds.
 */
#include "PluginExports.h"

#include "DlgFilter.h"
#include "DlgOpen.h"
#include "DlgReference.h"
#include "Global.h"
#include "plugin_mirral_qxIds.h"

#include "kit/msgbox.h"
#include "name_share/BoardInfo.h"
#include "name_share/Helpers.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(PLUGIN_PrepareChannel), PLUGIN_PrepareChannelFn>);
static_assert(std::is_same_v<decltype(PLUGIN_OpenChannel), PLUGIN_OpenChannelFn>);
static_assert(std::is_same_v<decltype(PLUGIN_CloseChannel), PLUGIN_CloseChannelFn>);
static_assert(std::is_same_v<decltype(PLUGIN_DeleteChannel), PLUGIN_DeleteChannelFn>);
static_assert(std::is_same_v<decltype(PLUGIN_Filter), PLUGIN_FilterFn>);
static_assert(std::is_same_v<decltype(PLUGIN_DevInfo), PLUGIN_DevInfoFn>);
static_assert(std::is_same_v<decltype(PLUGIN_Reference), PLUGIN_ReferenceFn>);
static_assert(std::is_same_v<decltype(PLUGIN_SetLanguage), PLUGIN_SetLanguageFn>);

namespace {

constexpr int kRecords = 4;
constexpr int kLevelWarning = 1;
// Reference types of the device: the bit rate in bit/s, and the two set right after opening.
constexpr uint32_t kReferenceBitRate = 0;
constexpr uint32_t kReferenceAfterOpenWord = 3;
constexpr uint32_t kReferenceAfterOpenByte = 4;

// The record's state when the record names a channel that the plug-in serves.
PluginChannelState* StateOf(const PluginChannel* channel)
{
    return channel && CGlobal::IsServedChannel(*channel) ? channel->state : nullptr;
}

uint32_t Type(const PluginChannel& c) { return static_cast<uint32_t>(c.devType); }
uint32_t Index(const PluginChannel& c) { return static_cast<uint32_t>(c.devIndex); }
uint32_t Can(const PluginChannel& c) { return static_cast<uint32_t>(c.canIndex); }

bool OpenDevice(const PluginChannel& c)
{
    // Only a return of 1 counts as opened. The two after-open references are then set without
    // checking their results, using the CAN index of the channel that caused the open.
    if (VCI_OpenDevice(Type(c), Index(c), 0) != 1) return false;
    uint32_t word = 0;
    uint8_t byte = 1;
    VCI_SetReference(Type(c), Index(c), Can(c), kReferenceAfterOpenWord, &word);
    VCI_SetReference(Type(c), Index(c), Can(c), kReferenceAfterOpenByte, &byte);
    return true;
}

bool StartChannel(const PluginChannel& c, PluginChannelState& state)
{
    // Stops at the first call that does not return 1: the bit rate from state.baud, then init from
    // state.init, then start.
    return VCI_SetReference(Type(c), Index(c), Can(c), kReferenceBitRate, &state.baud) == 1 &&
           VCI_InitCAN(Type(c), Index(c), Can(c), &state.init) == 1 && VCI_StartCAN(Type(c), Index(c), Can(c)) == 1;
}

// The device goes with the last started channel of its index, and its stored filter list with it.
void CloseDevice(const PluginChannel& c)
{
    VCI_CloseDevice(Type(c), Index(c));
    CDlgFilter::ResetFilterCount(c);
}

void ShowOpenError()
{
    theGlobal.ShowMessage(nullptr, IDS_OPEN_DEVICE_ERROR, kLevelWarning, 0);
}

}  // namespace

PLUGIN_EXPORT int32_t PLUGIN_PrepareChannel(int32_t devType, PluginChannel* channels, int32_t* startFlag, void*)
{
    if (!channels || !startFlag) return 0;
    // Each of the four records gets devType before the dialog sees them, so the caller must pass
    // at least four records.
    for (int i = 0; i < kRecords; ++i) channels[i].devType = devType;
    int32_t count = 0;
    CDlgOpen dialog(channels, startFlag, &count);
    // The dialog writes count. Any result other than IDOK returns 0, whatever count holds.
    return dialog.DoModal() == IDOK ? count : 0;
}

PLUGIN_EXPORT int32_t PLUGIN_OpenChannel(PluginChannel* channel)
{
    PluginChannelState* state = StateOf(channel);
    if (!state) return 0;
    // A channel that is already started returns 1 without touching the count, so repeated opens do
    // not inflate it.
    if (state->opened) return 1;
    int32_t& started = theGlobal.openCount[channel->devIndex];
    // Only the first started channel of an index opens the device; later ones find it already
    // open.
    if (started == 0 && !OpenDevice(*channel)) {
        ShowOpenError();
        return 0;
    }
    if (!StartChannel(*channel, *state)) {
        ShowOpenError();
        // If this channel would have been the first, the device that was just opened is closed
        // again, so openCount stays 0 while the device is closed.
        if (started == 0) CloseDevice(*channel);
        return 0;
    }
    // opened and the count change only after a full start, so a failed start leaves both as they
    // were.
    state->opened = 1;
    ++started;
    return 1;
}

PLUGIN_EXPORT int32_t PLUGIN_CloseChannel(PluginChannel* channel)
{
    PluginChannelState* state = StateOf(channel);
    if (!state || !state->opened) return 1;
    state->opened = 0;
    VCI_ResetCAN(Type(*channel), Index(*channel), Can(*channel));
    // The count drops only for a channel marked opened, so it reaches 0 when the last started
    // channel of the index closes.
    if (--theGlobal.openCount[channel->devIndex] == 0) CloseDevice(*channel);
    return 1;
}

PLUGIN_EXPORT int32_t PLUGIN_DeleteChannel(PluginChannel* channel)
{
    if (!StateOf(channel)) return 1;
    // Clears bit canIndex, for example 0x4 for canIndex 2, so the channel counts as free again.
    theGlobal.ChannelsInUse(channel->devType)[channel->devIndex] &= ~(1u << channel->canIndex);
    // Closing comes before freeing, because PLUGIN_CloseChannel reads the state it is about to
    // lose.
    PLUGIN_CloseChannel(channel);
    delete channel->state;
    channel->state = nullptr;
    return 1;
}

PLUGIN_EXPORT void PLUGIN_Filter(PluginChannel* channel)
{
    if (!StateOf(channel)) return;
    CDlgFilter dialog(channel);
    dialog.DoModal();
}

PLUGIN_EXPORT int32_t PLUGIN_DevInfo(PluginChannel* channel)
{
    if (!StateOf(channel)) return 1;
    CanBoardInfo info{};
    // The board-info result is taken as a plain truth value here, unlike the == 1 checks used
    // elsewhere.
    const std::string text = VCI_ReadBoardInfo(Type(*channel), Index(*channel), &info)
                                 ? name_share::BoardInfoText(info, name_share::LoadResString)
                                 : name_share::LoadResString(IDS_NO_BOARD_INFO);
    kit::MessageBox(nullptr, text, {}, MB_OK);
    return 1;
}

PLUGIN_EXPORT void PLUGIN_Reference(PluginChannel* channel)
{
    if (!StateOf(channel)) return;
    CDlgReference dialog(channel);
    dialog.DoModal();
}

PLUGIN_EXPORT void PLUGIN_SetLanguage(const char* xmlFile)
{
    // Null is rejected, and so is any name that is not plain, before it is joined to the plug-in
    // folder.
    if (!xmlFile || !name_share::IsPlainFileName(xmlFile)) return;
    // For xmlFile "x.xml" the path is the plug-in folder plus "plugin_mirral_qx_x.xml".
    kit::SetResourceManager(new CXTPResourceManagerXMLEx(theGlobal.LanguageFilePath(xmlFile)));
}
