// Reads .ccp protocol files: XML in code page 936 with messages, signals and value types.
#pragma once

#include "ODManager.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class TiXmlDocument;
class TiXmlElement;

class CCCPODManger : public IODManager {
public:
    CCCPODManger();
    ~CCCPODManger() override;

    // False when the file is missing, not well-formed, or beyond what the XML parser is given
    // (kit::XmlFitsTheParser).
    bool Load(const std::string& path) override;
    bool IsFormatSupported(bool extended) const override;
    void AdjustId(uint32_t& id, bool extended) const override;

private:
    void FindLists();
    void IndexValueTypes();
    void ReadMessages();
    bool ReadMessageId(const TiXmlElement* flagList, uint32_t& id) const;
    void ReadSignals(CMessageInfo& message, const TiXmlElement* signalList) const;
    void ReadValueTypes(const char* name, CValueTable& table) const;

    std::unique_ptr<TiXmlDocument> Document;
    const TiXmlElement* MessageListElement = nullptr;
    const TiXmlElement* ValueTypeListElement = nullptr;
    // The first value type of each name, read once: the signals naming it share its texts. The
    // names are texts of Document.
    std::unordered_map<std::string_view, CValueTable> ValueTypesByName;
};
