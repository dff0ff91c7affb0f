/*
 * Loads a .ccp protocol file into messages, signals and value tables. Load reads and parses the
 * whole file and keeps the parsed document. It then calls three steps in a fixed order: FindLists
 * locates the two lists, IndexValueTypes indexes the value types, and ReadMessages builds the
 * messages. Value types are indexed before messages are read because the signals copy their tables
 * by name. Every attribute reader treats a missing attribute as empty or 0, so incomplete elements
 * still load.
 */
#include "CCPODManger.h"

#include "NumberText.h"
#include "kit/codec.h"
#include "kit/regular_file.h"
#include "kit/xml_nesting.h"

#include <tinyxml.h>

#include <cstring>

namespace {

// The largest 11-bit identifier; anything above it is treated as extended.
constexpr uint32_t kLastStandardId = 2047;
constexpr char kFrameIdMarker[] = "\xD6\xA1ID";  // "帧ID" in code page 936

bool NameIs(const TiXmlElement* element, const char* name) { return std::strcmp(element->Value(), name) == 0; }

const char* RawAttribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    // Returning an empty text in place of null lets strcmp, the conversions and the number readers
    // take the result unchecked.
    return value ? value : "";
}

std::string TextAttribute(const TiXmlElement* element, const char* name)
{
    return kit::GbkToUtf8(RawAttribute(element, name));
}

// A number attribute; missing or unreadable reads as 0.
template <typename Read>
auto NumberAttribute(const TiXmlElement* element, const char* name, Read read) -> decltype(read(""))
{
    // Any std::exception thrown by the reader gives the value-initialized result, which is 0 for
    // these numbers.
    try {
        return read(RawAttribute(element, name));
    } catch (const std::exception&) {
        return {};
    }
}

int32_t IntAttribute(const TiXmlElement* element, const char* name)
{
    return NumberAttribute(element, name, number_text::ToInt32);
}

double DoubleAttribute(const TiXmlElement* element, const char* name)
{
    return NumberAttribute(element, name, number_text::ToDouble);
}

template <typename Visit>
void ForEachChildElement(const TiXmlElement* parent, Visit visit)
{
    // A null parent visits nothing, so a missing list simply gives empty results.
    if (!parent) return;
    for (const TiXmlElement* child = parent->FirstChildElement(); child; child = child->NextSiblingElement()) {
        visit(child);
    }
}

}  // namespace

CCCPODManger::CCCPODManger() = default;

CCCPODManger::~CCCPODManger() = default;

bool CCCPODManger::Load(const std::string& path)
{
    // The map's keys and both element pointers view the document's strings, so they are cleared
    // together with it.
    ValueTypesByName.clear();
    Document.reset();
    MessageListElement = nullptr;
    ValueTypeListElement = nullptr;
    std::string bytes;
    if (!kit::ReadRegularFile(path, bytes) || !kit::XmlFitsTheParser(bytes, kit::XmlReading::Legacy)) return false;
    auto document = std::make_unique<TiXmlDocument>();
    document->Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    // Document is assigned only after a parse without errors.
    if (document->Error()) return false;
    Document = std::move(document);
    FindLists();
    IndexValueTypes();
    ReadMessages();
    return true;
}

bool CCCPODManger::IsFormatSupported(bool) const { return true; }

void CCCPODManger::AdjustId(uint32_t&, bool) const {}

void CCCPODManger::FindLists()
{
    ForEachChildElement(Document->RootElement(), [this](const TiXmlElement* child) {
        // If a name appears more than once, the last such child is the one kept.
        if (NameIs(child, "MessageList")) MessageListElement = child;
        if (NameIs(child, "ValueTypeList")) ValueTypeListElement = child;
    });
}

void CCCPODManger::IndexValueTypes()
{
    ForEachChildElement(ValueTypeListElement, [this](const TiXmlElement* type) {
        const char* name = RawAttribute(type, "Name");
        // The key views the attribute text stored in Document; a repeated name leaves the first
        // entry untouched.
        const auto [entry, added] = ValueTypesByName.try_emplace(name);
        if (!added) return;
        CValueTable& table = entry->second;
        table.SignalName = kit::GbkToUtf8(name);
        ForEachChildElement(type, [&table](const TiXmlElement* item) {
            table.Values.emplace(IntAttribute(item, "Key"), TextAttribute(item, "Desc"));
        });
    });
}

void CCCPODManger::ReadMessages()
{
    ForEachChildElement(MessageListElement, [this](const TiXmlElement* element) {
        CMessageInfo message;
        message.Name = TextAttribute(element, "Name");
        message.DataLength = IntAttribute(element, "DataLen");
        bool hasId = false;
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (NameIs(child, "FlagSugmentList")) {
                uint32_t id = 0;
                // A flag list without the ID marker stops reading this message's children, and the
                // message is then dropped because it has no id.
                if (!ReadMessageId(child, id)) break;
                // With 2047 the id counts as standard; 2048 and above count as extended.
                AdjustId(id, id > kLastStandardId);
                message.Id = id;
                hasId = true;
            } else if (NameIs(child, "SingleList")) {
                ReadSignals(message, child);
            }
        }
        // A later message with the same id replaces the earlier one.
        if (hasId) (message.Id > kLastStandardId ? ExtendedMessages : StandardMessages)[message.Id] = message;
    });
}

bool CCCPODManger::ReadMessageId(const TiXmlElement* flagList, uint32_t& id) const
{
    for (const TiXmlElement* item = flagList->FirstChildElement(); item; item = item->NextSiblingElement()) {
        if (std::strcmp(RawAttribute(item, "FlagDataPos"), kFrameIdMarker) == 0) {
            // Only the first item carrying the marker is used; an unreadable Value gives id 0.
            id = NumberAttribute(item, "Value", number_text::ToUInt32);
            return true;
        }
    }
    return false;
}

void CCCPODManger::ReadSignals(CMessageInfo& message, const TiXmlElement* signalList) const
{
    // A second SingleList replaces the signals read from the first.
    message.Signals.clear();
    ForEachChildElement(signalList, [&](const TiXmlElement* element) {
        CSignalInfo signal;
        // This copies message.Id as it stands when the list is read, so the signal carries the
        // real id only if the flag list came before.
        signal.MessageId = message.Id;
        signal.Name = TextAttribute(element, "Name");
        signal.StartBit = IntAttribute(element, "StartBit");
        signal.BitLength = IntAttribute(element, "DataLen");
        signal.Factor = DoubleAttribute(element, "Factor");
        signal.Offset = DoubleAttribute(element, "Offset");
        signal.Maximum = DoubleAttribute(element, "Maximun");
        signal.Minimum = DoubleAttribute(element, "Minimum");
        signal.Unit = TextAttribute(element, "Unit");
        signal.ByteOrder = 0;
        const char* valueType = RawAttribute(element, "StatuValue");
        // An empty StatuValue leaves the signal with no value table.
        if (*valueType) ReadValueTypes(valueType, signal.ValueTable);
        message.Signals.push_back(std::move(signal));
    });
}

void CCCPODManger::ReadValueTypes(const char* name, CValueTable& table) const
{
    table.Values.clear();
    const auto type = ValueTypesByName.find(name);
    // An unknown name leaves the table with no values.
    if (type == ValueTypesByName.end()) return;
    table.SignalName = type->second.SignalName;
    table.Values = type->second.Values;
}
