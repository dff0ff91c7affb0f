/*
 * Runs the program. RunKorvane sets up signal handling, the Qt application and resources, builds
 * the global state and the application, then runs InitInstance, the event loop and ExitInstance.
 * InitInstance makes the main frame and the document template, loads the frame, binds the host and
 * applies the saved language before showing the window; ExitInstance frees the main frame first
 * and the host last. SelectLanguage swaps the resource manager and tells the main window, the
 * device plug-ins and the host. Channel windows are opened through the template, which titles them
 * by number, and each one is listed in the global state.
 */
#include "KorvaneApp.h"

#include "AboutDlg.h"
#include "ChildFrame.h"
#include "KorvaneDoc.h"
#include "MainFrame.h"
#include "QtTranslations.h"
#include "Resources.h"
#include "TerminationSignals.h"
#include "kit/msgbox.h"
#include "kit/process_exit.h"
#include "kit/resources.h"
#include "name_share/Helpers.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <QApplication>
#include <QMainWindow>
#include <QStandardPaths>

#include <algorithm>
#include <clocale>

namespace {

constexpr unsigned kAppTitle = 57344;
constexpr const char* kProfileKey = "Local AppWizard-Generated Applications";
constexpr const char* kDocumentName = "Korvan";

}  // namespace

std::string AppProfilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // For example, "<config folder>/Local AppWizard-Generated Applications/<program title>.conf".
    return (folder + QLatin1Char('/') + QLatin1String(kProfileKey) + QLatin1Char('/') +
            name_share::LoadResText(kAppTitle) + QStringLiteral(".conf"))
        .toStdString();
}

int ShowAppMessage(kit::CWnd* owner, const std::string& text, UINT type)
{
    return kit::MessageBox(owner, text, {}, type);
}

CMultiDocTemplateEx::CMultiDocTemplateEx(CCANGlobal& global, CMainFrame& mainFrame)
    : m_global(global), m_mainFrame(mainFrame)
{
}

CKorvaneDoc* CMultiDocTemplateEx::OpenChannelDocument(ChannelDescriptor* channel)
{
    auto* document = new CKorvaneDoc(m_global);
    document->SetChannel(channel);
    // The first window is titled "Korvan1". The count rises only on success, so after a failed
    // open the next window gets the same number.
    document->SetTitle(kDocumentName + std::to_string(m_nUntitledCount + 1));
    auto frame = std::make_unique<CChildFrame>(m_global, *document, m_mainFrame);
    CChildFrame* created = frame.get();
    // The document owns the frame from here, so deleting the document on failure also destroys the
    // frame.
    document->SetFrame(std::move(frame));
    if (!created->Create(m_mainFrame.GetMdiArea()) || !document->OnNewDocument()) {
        delete document;
        ShowAppMessage(nullptr, name_share::LoadResString(kCannotCreateDocument));
        return nullptr;
    }
    ++m_nUntitledCount;
    created->InitialUpdateFrame();
    return document;
}

CKorvaneApp::CKorvaneApp(CCANGlobal& global) : m_global(global) {}

CKorvaneApp::~CKorvaneApp() = default;

BOOL CKorvaneApp::InitInstance()
{
    // Taken once from the program's own strings: every box without a caption of its own, the
    // device plug-in's included, shows it.
    kit::SetAppTitle(name_share::LoadResString(kAppTitle));
    // The main frame comes before the template, which keeps a reference to it.
    m_pMainWnd = std::make_unique<CMainFrame>(*this, m_global);
    m_pTemplate = std::make_unique<CMultiDocTemplateEx>(m_global, *m_pMainWnd);
    // On FALSE, RunKorvane still runs ExitInstance.
    if (!m_pMainWnd->LoadFrame()) return FALSE;
    // The host is bound before InitLanguage, so SelectLanguage's call to the host's SetLanguage
    // reaches a bound library.
    m_global.BindHost();
    InitLanguage();
    m_pMainWnd->GetMainWindow()->show();
    return TRUE;
}

int CKorvaneApp::ExitInstance()
{
    // The windows go before the resource manager, the device plug-ins and the host library are
    // released.
    m_pMainWnd.reset();
    kit::XTPResourceManager()->Close();
    m_global.FreePlugins();
    m_global.m_host.Free();
    return 0;
}

void CKorvaneApp::OnAppAbout()
{
    CAboutDlg dialog;
    dialog.DoModal();
}

void CKorvaneApp::OpenChannelDocument(ChannelDescriptor* channel, BOOL autoStart)
{
    CKorvaneDoc* document = m_pTemplate->OpenChannelDocument(channel);
    // Only a document that was created is listed, and only then is the main window's title
    // updated.
    if (!document) return;
    document->SetAutoStart(autoStart);
    m_global.m_documents.push_back(document);
    m_pMainWnd->UpdateTitle();
}

BOOL CKorvaneApp::SelectLanguage(int index, const std::string& locale, const std::string& xmlFile)
{
    // A name with path parts is refused before anything changes.
    if (!name_share::IsPlainFileName(xmlFile)) return FALSE;
    const std::string path = m_global.ProgramFolder() + "language/" + xmlFile;
    // When the file does not load, FALSE returns before the selection, the locale or anyone else
    // is touched.
    if (!kit::SetResourceManager(new CXTPResourceManagerXMLEx(path))) return FALSE;
    m_global.m_nLanguageSel = index;
    m_nLanguageInForce = index;
    std::setlocale(LC_ALL, locale.c_str());
    // Ini values, saves, exports, protocol files and send fields are read and written with
    // the C runtime's number functions: they keep the "C" form whatever the language.
    std::setlocale(LC_NUMERIC, "C");
    korvane::InstallQtTranslations(locale);
    // Posted only when the main window has a window handle.
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->PostMessage(WM_LANG_CHANGED, static_cast<WPARAM>(index), 0);
    for (int i = 0; i < m_global.GetDeviceCount(); ++i) {
        const DeviceRecord* device = m_global.GetDevice(i);
        // Only plug-ins whose module is loaded and which export PLUGIN_SetLanguage are told; they
        // get the file name, not the index.
        if (device->module && device->PLUGIN_SetLanguage) device->PLUGIN_SetLanguage(xmlFile.c_str());
    }
    m_global.m_host.SetLanguage(index == kEnglishIndex ? kLangEnglish : kLangChinese);
    return TRUE;
}

void CKorvaneApp::InitLanguage()
{
    const std::vector<name_share::LanguageRecord>& languages = m_global.m_languages;
    const int saved = m_global.m_nLanguageSel;
    // A saved selection outside the list, or one whose file fails to load, falls through to the
    // built-in texts. m_nLanguageSel then keeps its saved value.
    if (saved >= 0 && saved < static_cast<int>(languages.size())) {
        const name_share::LanguageRecord& record = languages[static_cast<std::size_t>(saved)];
        if (SelectLanguage(saved, record.locale, record.xmlFile)) return;
    }
    const auto builtIn = std::find_if(languages.begin(), languages.end(), [](const name_share::LanguageRecord& record) {
        return record.primary == kBuiltInLanguage;
    });
    // For example, with entries whose primary ids are 9, 4 and 4, the entry in force is position
    // 1; with none equal to 4 it is -1.
    m_nLanguageInForce = builtIn == languages.end() ? -1 : static_cast<int>(builtIn - languages.begin());
}

void CKorvaneApp::OnLanguageCommand(int index)
{
    // Choosing the language in force, or an index outside the list, does nothing.
    if (index == m_nLanguageInForce || index < 0 || index >= static_cast<int>(m_global.m_languages.size())) return;
    const name_share::LanguageRecord& record = m_global.m_languages[static_cast<std::size_t>(index)];
    SelectLanguage(index, record.locale, record.xmlFile);
}

int RunKorvane(int argc, char** argv, const std::function<void(CKorvaneApp&)>& started)
{
    korvane::IgnoreBrokenPipes();
    korvane::CatchTerminationSignals();
    QApplication application(argc, argv);
    LoadKorvaneResources();
    CCANGlobal global;
    CKorvaneApp app(global);
    // A failed start still runs ExitInstance, whose 0 becomes the exit code.
    if (!app.InitInstance()) return app.ExitInstance();
    // Installed only after start-up succeeds, so a termination signal always finds a main frame to
    // close.
    korvane::CloseOnTerminationSignal(*app.GetMainFrame());
    // The process may end inside the event loop (the display went away): the windows cannot close
    // then, but the settings are still saved. Made after the host, whose tools' windows must not
    // go before the process ends.
    const kit::ExitTask settingsAtExit([&global] { global.SaveExitSettings(); });
    // Runs after start-up and before the event loop.
    if (started) started(app);
    QApplication::exec();
    // ExitInstance runs before the locals are destroyed: settingsAtExit, then app, then global,
    // then the Qt application.
    return app.ExitInstance();
}
