// The part of the kit that every module links statically: its built-in resources, its string
// table, its installed resource manager and its pictures.
#include "kit/module.h"
#include "kit/menu.h"
#include "kit/module_strings.h"
#include "kit/resources.h"
#include "kit/xml_node.h"

#include <QFile>
#include <QIcon>

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

namespace kit {
namespace {

// Holds the Module interface together with every table that LoadModuleResources fills. The Load
// methods go through XTPResourceManager, so an installed manager answers in place of ownManager.
// FindDialog reads the dialog table directly.
class ModuleState final : public Module {
public:
    const DLGTEMPLATEINFO* FindDialog(UINT id) override { return FindModuleDialog(id); }
    const DLGTEMPLATEINFO* LoadDialogTemplate(UINT id) override { return XTPResourceManager()->LoadDialogTemplate(id); }
    bool LoadToolBar(UINT id, std::vector<UINT>& commands) override
    {
        return XTPResourceManager()->LoadToolBar(&commands, id) != FALSE;
    }
    bool LoadString(UINT id, std::string& text) override { return XTPResourceManager()->LoadString(&text, id) != FALSE; }

    void* Hold() override;

    // The folder is copied under the lock so the file checks run without holding it. No separator
    // is added: folder "/img/" and id 42 try "/img/42.svg", then "/img/42.png". An empty folder or
    // no matching file gives a null icon.
    QIcon LoadImage(UINT id) override
    {
        std::string folder;
        {
            std::lock_guard guard(lock);
            folder = imageFolder;
        }
        if (folder.empty()) return {};
        for (const char* extension : {".svg", ".png"}) {
            const QString path = QString::fromStdString(folder + std::to_string(id) + extension);
            if (QFile::exists(path)) return QIcon(path);
        }
        return {};
    }

    // Guards the five maps and imageFolder.
    std::mutex lock;
    std::map<unsigned, std::string> strings;
    std::map<UINT, DLGTEMPLATEINFO> dialogs;
    std::map<UINT, std::vector<MENUITEMTEMPLATEINFO>> menus;
    std::map<UINT, std::vector<UINT>> toolbars;
    std::map<UINT, std::vector<ACCELINFO>> accelerators;
    std::string imageFolder;

    CXTPResourceManager ownManager;
    std::unique_ptr<CXTPResourceManager> installedManager;  // UI thread only
};

// The pointer lives in a function-local static so that State and UnloadGuard share it, and
// UnloadGuard can null it.
ModuleState*& StatePointer()
{
    static ModuleState* state = new ModuleState;
    return state;
}

// Made when first asked for; made again should the module's code ask once more after its
// windows and state were released at unloading.
ModuleState& State()
{
    ModuleState*& state = StatePointer();
    if (!state) state = new ModuleState;
    return *state;
}

// Set when the module starts to unload: it runs before any of the module's C++ static objects
// is destroyed, so code that those destructors run takes no hold on a module on its way out.
std::atomic<bool> g_unloading = false;
__attribute__((destructor)) void MarkUnloading()
{
    g_unloading = true;
}

void* ModuleState::Hold()
{
    Dl_info info{};
    // dladdr on a function of this module finds the file the module was loaded from.
    if (g_unloading || !dladdr(reinterpret_cast<void*>(&MarkUnloading), &info) || !info.dli_fname) return nullptr;
    // RTLD_NOLOAD never loads anything. It only returns a new reference to a library that is
    // already loaded, and that reference must be given back with dlclose, as ModuleRelease does.
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

// When the module unloads (or the program ends): its windows go, then its state.
struct UnloadGuard {
    ~UnloadGuard()
    {
        ModuleState*& state = StatePointer();
        if (!state) return;
        // The windows go first, while the state they may use still exists. Nulling the pointer
        // lets State build a fresh one if asked again.
        DestroyModuleWindows(*state);
        delete state;
        state = nullptr;
    }
} unloadGuard;

// The element's "id" attribute when it reads exactly like a decimal number.
bool CanonicalId(const CXTPPropExchangeXMLNode& element, UINT& id)
{
    std::string text;
    if (!element.ReadAttribute("id", text)) return false;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Accepts only what strtoll reads back exactly. "42" passes, while "042", "+5", " 5" and "5x"
    // fail because to_string gives a different text. "-1" passes and becomes 4294967295 as a UINT.
    if (value < INT_MIN || value > INT_MAX || std::to_string(value) != text) return false;
    id = static_cast<UINT>(value);
    return true;
}

// Calls read(id, element) for the first element of each id among the root's children of name.
template <typename Read>
void ForEachFirstById(const CXTPPropExchangeXMLNode& root, const char* name, Read read)
{
    // read is called for every child with a canonical id, duplicates included. The callers keep
    // the first one by skipping ids already in their map, so ids from an earlier load also win
    // over later ones.
    for (const auto& element : root.GetEnumerator(name)) {
        UINT id = 0;
        if (CanonicalId(*element, id)) read(id, *element);
    }
}

}  // namespace

Module& ThisModule()
{
    return State();
}

void SetModuleImageFolder(const std::string& folder)
{
    std::lock_guard guard(State().lock);
    // Overwrites, unlike LoadModuleResources, which never replaces an id already present.
    State().imageFolder = folder;
}

void SetModuleString(unsigned id, std::string text)
{
    std::lock_guard guard(State().lock);
    State().strings[id] = std::move(text);
}

bool FindModuleString(unsigned id, std::string& text)
{
    std::lock_guard guard(State().lock);
    const auto it = State().strings.find(id);
    if (it == State().strings.end()) return false;
    text = it->second;
    return true;
}

BOOL LoadModuleResources(std::string_view xml)
{
    CXTPPropExchangeXMLNode root(TRUE, nullptr, "resource");
    // A text that fails to parse returns FALSE and leaves every table untouched.
    if (!root.LoadFromString(xml) || !root.OnBeforeExchange()) return FALSE;
    ModuleState& state = State();
    // The whole load runs under one lock, so readers see either none of it or all of it.
    std::lock_guard guard(state.lock);
    ForEachFirstById(root, "string", [&](UINT id, const CXTPPropExchangeXMLNode& element) {
        if (state.strings.count(id)) return;
        std::string value;
        PX_String(&element, "value", value);
        state.strings.emplace(id, std::move(value));
    });
    ForEachFirstById(root, "menu", [&](UINT id, const CXTPPropExchangeXMLNode& element) {
        if (state.menus.count(id)) return;
        std::vector<MENUITEMTEMPLATEINFO> items;
        ReadMenuItems(element, items);
        // An empty menu is not stored, so a later element with the same id can still supply it.
        if (!items.empty()) state.menus.emplace(id, std::move(items));
    });
    ForEachFirstById(root, "dialog", [&](UINT id, const CXTPPropExchangeXMLNode& element) {
        state.dialogs.try_emplace(id, ReadDialog(element));
    });
    ForEachFirstById(root, "toolbar", [&](UINT id, const CXTPPropExchangeXMLNode& element) {
        std::vector<UINT> commands;
        for (const auto& button : element.GetEnumerator("button")) {
            int command = 0;
            PX_Int(button.get(), "id", command, 0);
            // A missing id reads as 0. Truncation to WORD turns 70000 into 4464.
            commands.push_back(static_cast<WORD>(command));
        }
        state.toolbars.try_emplace(id, std::move(commands));
    });
    ForEachFirstById(root, "accelerator", [&](UINT id, const CXTPPropExchangeXMLNode& element) {
        std::vector<ACCELINFO> entries;
        for (const auto& accel : element.GetEnumerator("accel")) {
            ACCELINFO entry;
            int command = 0;
            PX_String(accel.get(), "key", entry.key);
            PX_Int(accel.get(), "id", command, 0);
            entry.command = static_cast<WORD>(command);
            entries.push_back(std::move(entry));
        }
        state.accelerators.try_emplace(id, std::move(entries));
    });
    return TRUE;
}

const DLGTEMPLATEINFO* FindModuleDialog(UINT id)
{
    std::lock_guard guard(State().lock);
    const auto it = State().dialogs.find(id);
    // The pointer outlives the lock because map nodes never move and no entry is erased here. It
    // stays valid until the state is deleted at unload.
    return it == State().dialogs.end() ? nullptr : &it->second;
}

bool FindModuleMenu(UINT id, std::vector<MENUITEMTEMPLATEINFO>& items)
{
    std::lock_guard guard(State().lock);
    const auto it = State().menus.find(id);
    if (it == State().menus.end()) return false;
    // Copied out under the lock, so the caller's vector stays unaffected by later loads.
    items = it->second;
    return true;
}

bool FindModuleToolBar(UINT id, std::vector<UINT>& commands)
{
    std::lock_guard guard(State().lock);
    const auto it = State().toolbars.find(id);
    if (it == State().toolbars.end()) return false;
    commands = it->second;
    return true;
}

bool FindModuleAccelerators(UINT id, std::vector<ACCELINFO>& entries)
{
    std::lock_guard guard(State().lock);
    const auto it = State().accelerators.find(id);
    if (it == State().accelerators.end()) return false;
    entries = it->second;
    return true;
}

BOOL CXTPResourceManager::LoadString(std::string* result, UINT id)
{
    return FindModuleString(id, *result) ? TRUE : FALSE;
}

BOOL CXTPResourceManager::LoadMenu(CMenu* menu, UINT id)
{
    std::vector<MENUITEMTEMPLATEINFO> items;
    // True only when the menu exists and LoadMenuIndirect accepts its items.
    return FindModuleMenu(id, items) && menu->LoadMenuIndirect(items) ? TRUE : FALSE;
}

BOOL CXTPResourceManager::LoadToolBar(std::vector<UINT>* commands, UINT id)
{
    return FindModuleToolBar(id, *commands) ? TRUE : FALSE;
}

const DLGTEMPLATEINFO* CXTPResourceManager::LoadDialogTemplate(UINT id)
{
    return FindModuleDialog(id);
}

CXTPResourceManager* XTPResourceManager()
{
    ModuleState& state = State();
    return state.installedManager ? state.installedManager.get() : &state.ownManager;
}

BOOL SetResourceManager(CXTPResourceManager* manager)
{
    // Ownership is taken even when the manager is rejected: an invalid one is deleted on return.
    // Null uninstalls, making ownManager answer again, and any previous manager is deleted on
    // replacement.
    std::unique_ptr<CXTPResourceManager> owned(manager);
    if (owned && !owned->IsValid()) return FALSE;
    State().installedManager = std::move(owned);
    return TRUE;
}

}  // namespace kit
