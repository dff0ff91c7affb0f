// The exported VCI_ functions: one library per process, configured by the ferrolink.ini that
// lies beside this shared object.
#include "ferrolink.h"
#include "library.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

// Finds the shared object that holds VCI_OpenDevice and looks for ferrolink.ini in its directory.
// When dladdr fails or names no file, the bare name is used, which resolves against the process's
// working directory.
std::string IniBesideThisLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&VCI_OpenDevice), &info) == 0 || !info.dli_fname) {
        return "ferrolink.ini";
    }
    return (std::filesystem::path(info.dli_fname).parent_path() / "ferrolink.ini").string();
}

ferrolink::Library& TheLibrary()
{
    // A function-local static is built once, on the first VCI_ call, and its initialisation is
    // thread-safe under C++11. Every export shares it until the process exits.
    static ferrolink::Library library(IniBesideThisLibrary());
    return library;
}

}  // namespace

// Each export passes its arguments unchanged to the one library instance and returns its result;
// pointers are not checked here.
FERROLINK_API uint32_t VCI_OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t reserved)
{
    return TheLibrary().OpenDevice(devType, devIndex, reserved);
}

FERROLINK_API uint32_t VCI_CloseDevice(uint32_t devType, uint32_t devIndex)
{
    return TheLibrary().CloseDevice(devType, devIndex);
}

FERROLINK_API uint32_t VCI_InitCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                   const CanInitConfig* config)
{
    return TheLibrary().InitCAN(devType, devIndex, canIndex, config);
}

FERROLINK_API uint32_t VCI_StartCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    return TheLibrary().StartCAN(devType, devIndex, canIndex);
}

FERROLINK_API uint32_t VCI_ResetCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    return TheLibrary().ResetCAN(devType, devIndex, canIndex);
}

FERROLINK_API uint32_t VCI_GetReceiveNum(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    return TheLibrary().GetReceiveNum(devType, devIndex, canIndex);
}

// Receive returns a signed count, unlike most of the calls.
FERROLINK_API int32_t VCI_Receive(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                  CanFrame* frames, uint32_t capacity, int32_t waitMs)
{
    return TheLibrary().Receive(devType, devIndex, canIndex, frames, capacity, waitMs);
}

// Transmit likewise returns a signed count.
FERROLINK_API int32_t VCI_Transmit(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                   const CanFrame* frames, uint32_t count)
{
    return TheLibrary().Transmit(devType, devIndex, canIndex, frames, count);
}

FERROLINK_API uint32_t VCI_ReadBoardInfo(uint32_t devType, uint32_t devIndex, CanBoardInfo* info)
{
    return TheLibrary().ReadBoardInfo(devType, devIndex, info);
}

FERROLINK_API uint32_t VCI_ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                       CanErrorInfo* error)
{
    return TheLibrary().ReadErrInfo(devType, devIndex, canIndex, error);
}

FERROLINK_API uint32_t VCI_SetReference(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                        uint32_t refType, void* data)
{
    return TheLibrary().SetReference(devType, devIndex, canIndex, refType, data);
}
