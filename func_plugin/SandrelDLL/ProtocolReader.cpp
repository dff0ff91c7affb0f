#include "ProtocolReader.h"

#include "CCPODManger.h"
#include "DBCODManager.h"

#include <algorithm>
#include <filesystem>

std::unique_ptr<IODManager> NewProtocolReader(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".ccp") return std::make_unique<CCCPODManger>();
    return std::make_unique<CDBCODManager>();
}
