#include "KorvaneApp.h"

#include "AboutDlg.h"
#include "ChildFrame.h"
#include "KorvaneDoc.h"
#include "MainFrame.h"
#include "Resources.h"
#include "TerminationSignals.h"
#include "kit/msgbox.h"
#include "kit/resources.h"
#include "name_share/Helpers.h"

#include <QApplication>
#include <QMainWindow>
#include <QSettings>

namespace {

constexpr unsigned kAppTitle = 57344;
constexpr const char* kProfileKey = "Local AppWizard-Generated Applications";
constexpr const char* kDocumentName = "Korvan";

}  // namespace

std::unique_ptr<QSettings> OpenAppProfile()
{
    return std::make_unique<QSettings>(QString::fromUtf8(kProfileKey),
                                       QString::fromStdString(name_share::LoadResString(kAppTitle)));
}

void ShowAppMessage(kit::CWnd* owner, const std::string& text)
{
    kit::MessageBox(owner, text, name_share::LoadResString(kAppTitle), MB_OK);
}

CMultiDocTemplateEx::CMultiDocTemplateEx(CCANGlobal& global, CMainFrame& mainFrame)
    : m_global(global), m_mainFrame(mainFrame)
{
}

CKorvaneDoc* CMultiDocTemplateEx::OpenChannelDocument(ChannelDescriptor* channel)
{
    auto* document = new CKorvaneDoc(m_global);
    document->SetChannel(channel);
    document->SetTitle(kDocumentName + std::to_string(m_nUntitledCount + 1));
    auto frame = std::make_unique<CChildFrame>(m_global, *document, m_mainFrame);
    CChildFrame* created = frame.get();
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
    m_pMainWnd = std::make_unique<CMainFrame>(*this, m_global);
    m_pTemplate = std::make_unique<CMultiDocTemplateEx>(m_global, *m_pMainWnd);
    if (!m_pMainWnd->LoadFrame()) return FALSE;
    m_global.BindHost();
    m_pMainWnd->GetMainWindow()->show();
    return TRUE;
}

int CKorvaneApp::ExitInstance()
{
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
    if (!document) return;
    document->SetAutoStart(autoStart);
    m_global.m_documents.push_back(document);
    m_pMainWnd->UpdateTitle();
}

int RunKorvane(int argc, char** argv, const std::function<void(CKorvaneApp&)>& started)
{
    korvane::CatchTerminationSignals();
    QApplication application(argc, argv);
    LoadKorvaneResources();
    CCANGlobal global;
    CKorvaneApp app(global);
    if (!app.InitInstance()) return app.ExitInstance();
    korvane::CloseOnTerminationSignal(*app.GetMainFrame());
    if (started) started(app);
    QApplication::exec();
    return app.ExitInstance();
}
