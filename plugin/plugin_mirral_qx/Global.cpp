/*
 * Holds the plug-in's one global object, which reads the language list when built and writes the
 * language selection when destroyed. It keeps the per-type channel words and per-index open counts
 * that the exports share. It derives the plug-in folder, the ini path and the language file paths
 * from the module path found at construction.
 */
#include "Global.h"

#include "name_share/Helpers.h"

CGlobal theGlobal;

CGlobal::CGlobal() : m_strModuleFile(name_share::GetModuleFilePath())
{
    LoadLanguages();
}

CGlobal::~CGlobal()
{
    // Into language/ of the plug-in's folder, which need not exist; nothing is told.
    SaveLanguageSel();
}

void CGlobal::OutputText(const char*, int, int, int) {}

CGlobal::ChannelWords& CGlobal::ChannelsInUse(int32_t devType)
{
    return channelsInUse.try_emplace(devType).first->second;
}

bool CGlobal::IsServedChannel(const PluginChannel& channel)
{
    return channel.devIndex >= 0 && channel.devIndex < kDeviceIndexes && channel.canIndex >= 0 &&
           channel.canIndex < kChannelsPerDevice;
}

std::string CGlobal::PluginFolder() const
{
    // rfind gives npos when there is no '/'. Then npos + 1 wraps to 0, so the folder comes out
    // empty.
    return m_strModuleFile.substr(0, m_strModuleFile.rfind('/') + 1);
}

std::string CGlobal::IniPath() const
{
    return PluginFolder() + "mirral-qx.ini";
}

std::string CGlobal::LanguageFilePath(const std::string& xmlFile) const
{
    // Without a '/', npos + 1 is 0 and the whole module path is taken as the file name.
    const std::string fileName = m_strModuleFile.substr(m_strModuleFile.rfind('/') + 1);
    return PluginFolder() + fileName.substr(0, fileName.rfind('.')) + "_" + xmlFile;
}
