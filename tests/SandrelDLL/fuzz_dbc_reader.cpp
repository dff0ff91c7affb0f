// Any bytes as a DBC file: loading, naming and decoding must neither crash nor hang.
#include "DBCODManager.h"
#include "FuzzInput.h"
#include "QuorvelLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CQuorvelLog log("");  // no file: failures are not written
    static CDBCODManager model(log);  // compiling its patterns costs more than most inputs
    if (model.Load(WriteFuzzInput(data, size))) DecodeEveryMessage(model);
    return 0;
}
