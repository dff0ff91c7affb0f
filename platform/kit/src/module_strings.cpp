/*
 * Keeps a string table keyed by id behind one mutex. SetModuleString replaces any earlier text for
 * its id, and FindModuleString copies the text out, returning false when the id is absent.
 */
#include "kit/module_strings.h"

#include <map>
#include <mutex>

namespace kit {
namespace {

struct Table {
    std::mutex lock;
    std::map<unsigned, std::string> strings;
};

Table& table()
{
    // Built on first call, so the table exists before any caller's static object can reach it.
    static Table t;
    return t;
}

}  // namespace

void SetModuleString(unsigned id, std::string text)
{
    std::lock_guard guard(table().lock);
    table().strings[id] = std::move(text);
}

bool FindModuleString(unsigned id, std::string& text)
{
    std::lock_guard guard(table().lock);
    const auto it = table().strings.find(id);
    if (it == table().strings.end()) return false;
    text = it->second;
    return true;
}

}  // namespace kit
