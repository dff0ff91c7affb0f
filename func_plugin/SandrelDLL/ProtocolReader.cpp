/*
 * Chooses a protocol reader by the file's extension: ".ccp" gets the CCP reader, anything else
 * DBC.
 */
#include "ProtocolReader.h"

#include "CCPODManger.h"
#include "DBCODManager.h"
#include "FileExtension.h"

std::unique_ptr<IODManager> NewProtocolReader(const std::string& path)
{
    if (LowerCaseExtension(path) == ".ccp") return std::make_unique<CCCPODManger>();
    return std::make_unique<CDBCODManager>();
}
