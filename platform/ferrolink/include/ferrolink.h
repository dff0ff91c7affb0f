// Ferrolink: the CAN-interface library. Every call addresses a device by device type and
// device index; results are 1 for success and 0 for failure unless a count is returned.
#pragma once

#include <cstdint>

#if defined(FERROLINK_BUILD)
#define FERROLINK_API extern "C" __attribute__((visibility("default")))
#else
#define FERROLINK_API extern "C"
#endif

// One CAN frame as devices deliver and take it.
struct CanFrame {
    uint32_t id;           // 11 bits standard, 29 bits extended
    uint32_t timestamp;    // units of 0.1 ms
    uint8_t hasTimestamp;
    uint8_t sendType;      // 0 normal, 1 single, 2 self-receive, 3 single self-receive
    uint8_t isRemote;
    uint8_t isExtended;
    uint8_t dataLen;       // 0..8
    uint8_t data[8];
    uint8_t reserved[3];
};

// Channel set-up given to VCI_InitCAN.
struct CanInitConfig {
    uint32_t accCode;
    uint32_t accMask;
    uint32_t reserved;
    uint8_t filterMode;    // 1 single, 0 dual acceptance filter
    uint8_t btr0;
    uint8_t btr1;
    uint8_t mode;          // 0 normal, 1 listen only
};

struct CanBoardInfo {
    uint16_t hwVersion;
    uint16_t fwVersion;
    uint16_t driverVersion;
    uint16_t libVersion;
    uint16_t irq;
    uint8_t canCount;
    char serial[20];
    char hwType[40];
    uint8_t reserved[8];
};

// Error record; passive holds the error-code-capture byte, the receive error counter and
// the transmit error counter.
struct CanErrorInfo {
    uint32_t code;
    uint8_t passive[3];
    uint8_t arbLost;
};

static_assert(sizeof(CanFrame) == 24);
static_assert(sizeof(CanInitConfig) == 16);
static_assert(sizeof(CanBoardInfo) == 80);
static_assert(sizeof(CanErrorInfo) == 8);

FERROLINK_API uint32_t VCI_OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t reserved);
FERROLINK_API uint32_t VCI_CloseDevice(uint32_t devType, uint32_t devIndex);
FERROLINK_API uint32_t VCI_InitCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                   const CanInitConfig* config);
FERROLINK_API uint32_t VCI_StartCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex);
FERROLINK_API uint32_t VCI_ResetCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex);
FERROLINK_API uint32_t VCI_GetReceiveNum(uint32_t devType, uint32_t devIndex, uint32_t canIndex);
FERROLINK_API int32_t VCI_Receive(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                  CanFrame* frames, uint32_t capacity, int32_t waitMs);
FERROLINK_API int32_t VCI_Transmit(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                   const CanFrame* frames, uint32_t count);
FERROLINK_API uint32_t VCI_ReadBoardInfo(uint32_t devType, uint32_t devIndex, CanBoardInfo* info);
FERROLINK_API uint32_t VCI_ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                       CanErrorInfo* error);
// Reference types: 0 the bit rate (32-bit, bit/s); 3 and 4 taken after opening; 7 adds one
// 12-byte acceptance range (is-extended, first and last identifier, 32-bit each) to the list of
// canIndex, 8 applies the lists, 10 clears them. A channel's list holds at most
// VCI_MAX_RANGES_PER_CHANNEL ranges: a further add returns 0 until the list is cleared.
FERROLINK_API uint32_t VCI_SetReference(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                                        uint32_t refType, void* data);

inline constexpr uint32_t VCI_MAX_RANGES_PER_CHANNEL = 16384;
