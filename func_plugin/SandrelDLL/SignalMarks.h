// Which decoded signals of a frame changed at the frame's last update.
#pragma once

#include "FrameData.h"
#include "ODManager.h"

// True when a byte the signal covers is marked as changed: in a reassembled transfer by the
// flags of its packets, in any other frame by its changed bytes. The walk starts at the byte of
// the start bit and goes towards the higher bytes, for a Motorola signal towards the lower ones.
bool SignalCoversChangedByte(const CSignalValue& signal, const CFrameData& frame);

// Start bit ascending: the order of the signal list.
bool CompareStartBit(const CSignalValue& a, const CSignalValue& b);
