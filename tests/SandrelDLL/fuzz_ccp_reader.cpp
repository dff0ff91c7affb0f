// Any bytes as a .ccp file: loading, naming and decoding must neither crash nor hang.
#include "CCPODManger.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCCPODManger model;
    if (model.Load(WriteFuzzInput(data, size))) DecodeEveryMessage(model);
    return 0;
}
