// Any bytes as a language file: reading every string, menu and dialog must neither crash nor hang.
#include "kit/menu.h"
#include "kit/resources.h"
#include "kit/xml_node.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kit::CXTPPropExchangeXMLNode root(TRUE, nullptr, "resource");
    if (!root.LoadFromString({reinterpret_cast<const char*>(data), size}) || !root.OnBeforeExchange()) return 0;
    for (const auto& element : root.GetEnumerator("string")) {
        std::string value;
        kit::PX_String(element.get(), "value", value);
    }
    for (const auto& element : root.GetEnumerator("menu")) {
        std::vector<kit::MENUITEMTEMPLATEINFO> items;
        kit::ReadMenuItems(*element, items);
        kit::CMenu menu;
        menu.LoadMenuIndirect(items);
    }
    for (const auto& element : root.GetEnumerator("dialog")) kit::ReadDialog(*element);
    return 0;
}
