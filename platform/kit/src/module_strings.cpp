#include "kit/module_strings.h"

#include <map>
#include <mutex>

namespace kit {
namespace {

struct Tables {
    std::mutex lock;
    std::map<unsigned, std::string> module;
    StringLookup installed;
};

Tables& tables()
{
    static Tables t;
    return t;
}

}  // namespace

void SetModuleString(unsigned id, std::string text)
{
    std::lock_guard guard(tables().lock);
    tables().module[id] = std::move(text);
}

bool FindModuleString(unsigned id, std::string& text)
{
    std::lock_guard guard(tables().lock);
    const auto it = tables().module.find(id);
    if (it == tables().module.end()) return false;
    text = it->second;
    return true;
}

void SetInstalledStringLookup(StringLookup lookup)
{
    std::lock_guard guard(tables().lock);
    tables().installed = std::move(lookup);
}

bool FindInstalledString(unsigned id, std::string& text)
{
    StringLookup lookup;
    {
        std::lock_guard guard(tables().lock);
        lookup = tables().installed;
    }
    return lookup && lookup(id, text);
}

}  // namespace kit
