/*
 * Locates the module holding this code by walking the segments of the loaded objects, derives the
 * program folder from it, loads strings by id, and starts external programs through QProcess.
 */
#include "Helpers.h"

#include "kit/module_strings.h"
#include "kit/resources.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>

namespace name_share {
namespace {

// Input and result of one dl_iterate_phdr walk: the address sought and the module that holds it.
struct ModuleSearch {
    const void* address;
    std::string path;
    bool found = false;
    bool isProgram = false;
};

// Finds the loaded object whose segments hold search->address.
int FindModule(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    const auto address = reinterpret_cast<ElfW(Addr)>(search->address);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // Only loadable segments are mapped at run time, so only they can hold the address.
        if (segment.p_type != PT_LOAD) continue;
        const ElfW(Addr) start = info->dlpi_addr + segment.p_vaddr;
        if (address >= start && address < start + segment.p_memsz) {
            search->found = true;
            // The main program is reported with an empty name, so /proc/self/exe is used for it
            // later.
            search->isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
            search->path = search->isProgram ? "" : info->dlpi_name;
            // A non-zero return ends the walk at the first match.
            return 1;
        }
    }
    return 0;
}

}  // namespace

std::string LoadResString(unsigned id)
{
    std::string text;
    if (kit::XTPResourceManager()->LoadString(&text, id) || kit::FindModuleString(id, text)) return text;
    return {};
}

std::string GetModuleFilePath()
{
    ModuleSearch search{reinterpret_cast<const void*>(&GetModuleFilePath), {}};
    dl_iterate_phdr(FindModule, &search);
    std::string file = (!search.found || search.isProgram) ? "/proc/self/exe" : search.path;
    char resolved[PATH_MAX];
    // When realpath fails, the unresolved path is kept.
    if (realpath(file.c_str(), resolved)) file = resolved;
    return file;
}

std::string GetAppFolder()
{
    const std::string file = GetModuleFilePath();
    // Keeps everything up to and including the last slash; with no slash, rfind gives npos, npos +
    // 1 is 0, and the result is empty.
    return file.substr(0, file.rfind('/') + 1);
}

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

BOOL RunProgram(const char* file, const char* parameters, const char* folder, int /*showMode*/, BOOL wait,
                unsigned* exitCode)
{
    if (!file || !*file) return FALSE;
    QProcess process;
    process.setProgram(QString::fromUtf8(file));
    process.setArguments(parameters ? QProcess::splitCommand(QString::fromUtf8(parameters)) : QStringList{});
    if (folder && *folder) process.setWorkingDirectory(QString::fromUtf8(folder));
    // A detached start returns at once and leaves exitCode untouched.
    if (!wait) return process.startDetached() ? TRUE : FALSE;
    process.start();
    if (!process.waitForStarted(-1)) return FALSE;
    process.waitForFinished(-1);
    if (exitCode) *exitCode = static_cast<unsigned>(process.exitCode());
    return TRUE;
}

}  // namespace name_share
