// Which decoded signals of a frame changed at the frame's last update.
#pragma once

#include "FrameData.h"
#include "ODManager.h"

// True when a byte that the signal's bits occupy is marked as changed: in a reassembled transfer
// by the flags of its packets, in any other frame by its changed bytes. The bytes run from the
// byte of the start bit towards the higher bytes, for a Motorola signal towards the lower ones,
// as the decoding takes the bits.
bool SignalCoversChangedByte(const CSignalValue& signal, const CFrameData& frame);

// Start bit ascending: the order of the signal list.
bool CompareStartBit(const CSignalValue& a, const CSignalValue& b);
