// Preview of a module's dialogs and menus for the team: builds dialog N (or menu N) of a module
// exactly as the module would, prints its controls (or items) and renders it to a PNG.
//
//   render-dialog --module NAME (--id N | --menu N) [--lang FILE.xml] [--png OUT.png]
//
// Every module that lists its resources with korvane_module_resources is known, each from its
// own built-in resources.
//
// Exit codes: 0 done, 1 wrong arguments or unwritable PNG, 2 no such module resources, dialog
// or menu.
#include "ModuleTable.h"

#include "kit/dialog.h"
#include "kit/menu.h"
#include "kit/resources.h"
#include "name_share/BaseDlg.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitNotFound = 2;

struct Options {
    std::string module;
    std::string lang;
    std::string png;
    long id = -1;
    bool menu = false;
};

// The names of the modules with built-in resources, for the usage message.
std::string KnownModules()
{
    std::string names;
    for (const auto& module : ModuleResourceTexts()) names += (names.empty() ? "" : ", ") + module.first;
    return names;
}

bool ParseNumber(const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 0 && value <= 0xFFFFFFFFL;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--module") options.module = value;
        else if (name == "--lang") options.lang = value;
        else if (name == "--png") options.png = value;
        else if (name == "--id" || name == "--menu") {
            if (!ParseNumber(value, options.id)) return false;
            options.menu = name == "--menu";
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !options.module.empty() && options.id >= 0;
}

// The text in double quotes with \n, \r, \t, \" and \\ escaped.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string Rect(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
           std::to_string(r.height());
}

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

void PrintMenu(const kit::CMenu& menu, int level)
{
    for (const kit::CMenu::Item& item : menu.GetItems()) {
        std::cout << std::string(static_cast<std::size_t>(2 * level), ' ') << "item id=" << item.id
                  << " flags=" << Hex(item.flags, 4) << " caption=" << Quoted(item.caption) << "\n";
        if (item.popup) PrintMenu(*item.popup, level + 1);
    }
}

// Prints the dialog once it shows, renders it when asked, and closes it.
class PreviewDialog : public name_share::CBaseDlg {
public:
    PreviewDialog(UINT id, std::string png) : name_share::CBaseDlg(id), m_png(std::move(png)) {}

    BOOL OnDialogInit() override
    {
        QTimer::singleShot(0, [this] { Report(); });
        return TRUE;
    }

    bool m_pngFailed = false;

private:
    void Report()
    {
        std::cout << "dialog id=" << m_nIDTemplate << " caption=" << Quoted(GetWindowText())
                  << " rect=" << Rect(GetTemplateRect()) << "\n";
        for (const Control& control : GetControls()) {
            const QRect rect = control.widget ? control.widget->geometry() : QRect();
            std::cout << "control id=" << control.item.id << " class=" << control.item.className
                      << " style=" << Hex(control.item.style, 8) << " text=" << Quoted(control.item.caption)
                      << " rect=" << Rect(rect) << "\n";
        }
        if (!m_png.empty() && !GetWidget()->grab().save(QString::fromStdString(m_png), "PNG")) {
            std::cerr << "render-dialog: cannot write " << m_png << "\n";
            m_pngFailed = true;
        }
        EndDialog(IDOK);
    }

    std::string m_png;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "usage: render-dialog --module NAME (--id N | --menu N) [--lang FILE.xml] [--png OUT.png]\n";
        return kExitUsage;
    }
    const auto module = ModuleResourceTexts().find(options.module);
    if (module == ModuleResourceTexts().end()) {
        std::cerr << "render-dialog: module " << options.module << " has no resources (known: " << KnownModules() << ")\n";
        return kExitNotFound;
    }
    kit::LoadModuleResources(module->second());
    if (!options.lang.empty() && !kit::SetResourceManager(new CXTPResourceManagerXMLEx(options.lang))) {
        std::cerr << "render-dialog: " << options.lang << " is not a usable language file; built-in resources used\n";
    }
    const UINT id = static_cast<UINT>(options.id);
    if (options.menu) {
        kit::CMenu menu;
        if (!kit::XTPResourceManager()->LoadMenu(&menu, id)) {
            std::cerr << "render-dialog: " << options.module << " has no menu " << id << "\n";
            return kExitNotFound;
        }
        PrintMenu(menu, 0);
        return 0;
    }
    PreviewDialog dialog(id, options.png);
    if (dialog.DoModal() == -1) {
        std::cerr << "render-dialog: " << options.module << " has no dialog " << id << "\n";
        return kExitNotFound;
    }
    return dialog.m_pngFailed ? kExitUsage : 0;
}
