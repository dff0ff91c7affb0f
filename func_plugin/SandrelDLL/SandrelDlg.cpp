/*
 * Runs one analyser window. Frames posted to its inbox arrive as WM_ADD_FRAMES batches and are
 * named by the loaded protocol model. Each is pushed into a ring of every frame and into a ring
 * that merges matching frames. A 50 ms timer rebuilds the frame list from whichever ring the
 * Classify button selects. DecodeSelection decodes the remembered row's frame through the model
 * into the signal list. The protocol path is kept in language/config.ini and reopened once the
 * window is up. Texts come from LoadSandrelText and are reloaded when the language changes.
 */
#include "SandrelDlg.h"

#include "FrameFields.h"
#include "FrameSaveAs.h"
#include "ProtocolReader.h"
#include "SandrelTexts.h"
#include "SignalMarks.h"
#include "kit/msgbox.h"
#include "kit/profile.h"
#include "kit/shell.h"

#include <QComboBox>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The caption of the window's messages: the plug-in's file name without its extension.
constexpr char kApplicationName[] = "SandrelDLL";
constexpr char kNoticeCaption[] = "Notice";
constexpr char kLoadedTitlePrefix[] = "Sandrel-";
constexpr char kNoName[] = "--";
constexpr UINT kIconId = 128;
constexpr UINT kFirstToolImage = 137;
constexpr int kToolButtonWidth = 31;
constexpr int kToolButtonHeight = 30;
constexpr int kToolImageSize = 24;
// The frame list is rebuilt and repainted at most 20 times a second.
constexpr UINT kRefreshPeriodMs = 50;
// Order matters: index i pairs a command with m_strToolTexts[i] and with tool image
// kFirstToolImage + i.
constexpr UINT kToolCommands[] = {ID_OPEN_PROTOCOL, ID_PAUSE, ID_CLASSIFY, ID_AUTO_SCROLL, ID_CLEAR_LISTS};
constexpr char kProtocolFilter[] = "Protocol Files(*.dbc;*.ccp)|*.dbc;*.ccp||";
constexpr char kProtocolFolder[] = "/DBCFiles/";
constexpr char kExportFilter[] = "CSV File(*.csv)|*.csv |TXT File(*.txt)|*.txt ||";
constexpr char kExportExtension[] = ".csv";
constexpr char kExportName[] = "Frame";
// The same ini file holds the language setting and, under [PATH] Path, the last protocol that
// loaded with messages.
constexpr char kConfigFile[] = "/language/config.ini";
constexpr char kPathSection[] = "PATH";
constexpr char kPathKey[] = "Path";
// Item positions in the protocol combo, in the order FillProtocolCombo adds them.
constexpr int kJ1939Item = 0;
constexpr int kCanItem = 1;

// A column set: the text ids of its titles and its widths in pixels, and the titles of the
// current language.
struct TitleTable {
    // ids, widths and titles run in parallel: entry k of each describes column k.
    std::vector<UINT> ids;
    std::vector<int> widths;
    std::vector<std::string> titles;
};

// One copy for every window of the plug-in, filled by LoadTexts.
TitleTable g_j1939Titles{{IDS_COLUMN_ROW, IDS_COLUMN_DIRECTION, IDS_COLUMN_TIME, IDS_COLUMN_NAME, IDS_COLUMN_ID,
                          IDS_COLUMN_SOURCE, IDS_COLUMN_DESTINATION, IDS_COLUMN_STANDARD_OR_EXTENDED,
                          IDS_COLUMN_DATA_OR_REMOTE, IDS_COLUMN_LENGTH, IDS_COLUMN_DATA},
                         {50, 60, 95, 150, 80, 65, 75, 60, 60, 60, 140},
                         {}};
// CAN frames have no J1939 source and destination columns, so this set has nine columns, not
// eleven.
TitleTable g_canTitles{{IDS_COLUMN_ROW, IDS_COLUMN_DIRECTION, IDS_COLUMN_TIME, IDS_COLUMN_NAME, IDS_COLUMN_ID,
                        IDS_COLUMN_STANDARD_OR_EXTENDED, IDS_COLUMN_DATA_OR_REMOTE, IDS_COLUMN_LENGTH, IDS_COLUMN_DATA},
                       {50, 60, 100, 150, 80, 80, 80, 60, 230},
                       {}};
TitleTable g_signalTitles{{IDS_COLUMN_ROW, IDS_SIGNAL_NAME, IDS_SIGNAL_VALUE, IDS_SIGNAL_DESCRIPTION, IDS_SIGNAL_RAW,
                           IDS_SIGNAL_START_BIT, IDS_SIGNAL_BIT_LENGTH, IDS_SIGNAL_FACTOR, IDS_SIGNAL_OFFSET},
                          {50, 200, 100, 180, 100, 50, 50, 80, 80},
                          {}};

// Rebuilds the titles from the ids in the current language. The tables are globals, so the last
// LoadTexts to run sets the titles for every window.
void LoadTitles(TitleTable& table)
{
    // Cleared first, so that reloading replaces the titles instead of appending to them.
    table.titles.clear();
    for (const UINT id : table.ids) table.titles.push_back(LoadSandrelText(id));
}

// Replaces the list's columns; the last one is aligned lastFormat, the others centred.
void SetColumns(kit::CListCtrl& list, const TitleTable& table, int lastFormat)
{
    while (list.GetColumnCount() > 0) list.DeleteColumn(0);
    // The column count follows titles. SetColumns also reads widths[column], and all three tables
    // keep both lists the same length.
    const int count = static_cast<int>(table.titles.size());
    for (int column = 0; column < count; ++column) {
        // Example: of the nine CAN columns, only column 8 (Data) takes lastFormat; columns 0 to 7
        // are centred.
        const int format = column == count - 1 ? lastFormat : LVCFMT_CENTER;
        list.InsertColumn(column, table.titles[column], format, table.widths[column]);
    }
}

RECT WindowRectIn(const kit::CWnd& parent, const kit::CWnd& child)
{
    // The child's screen rectangle is turned into parent client coordinates, so SetListsLayout can
    // move the lists using the same coordinates.
    RECT rect;
    child.GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
    return rect;
}

}  // namespace

CSandrelDlg::CSandrelDlg(std::string programFolder) : kit::CDialog(IDD), m_programFolder(std::move(programFolder)) {}

CSandrelDlg::~CSandrelDlg() = default;

// Closes without telling the host, unlike OnCancel. m_bClosing makes a repeated Close or a later
// OnCancel do nothing.
void CSandrelDlg::Close()
{
    if (m_bClosing) return;
    KillTimer(kRefreshTimer);
    m_bClosing = 1;
    DestroyWindow();
}

BOOL CSandrelDlg::OnInitDialog()
{
    kit::CDialog::OnInitDialog();
    // The lists are attached before LoadTexts, which skips the frame list while it has no window.
    m_frameList.Attach(IDC_FRAME_LIST, this);
    m_signalList.Attach(IDC_SIGNAL_LIST, this);
    m_protocolCombo = GetDlgItemAs<QComboBox>(IDC_PROTOCOL_COMBO);
    // The texts are loaded before CreateToolBar, which labels the buttons from m_strToolTexts.
    LoadTexts();
    SetIcon(kIconId);
    CreateToolBar();
    // The frame list always reports kRingSize rows; RefreshFrameList and ClearLists reset it to
    // that same count.
    m_frameList.SetItemCountEx(static_cast<int>(kRingSize), LVSICF_NOINVALIDATEALL);
    m_signalList.SetItemCountEx(CSignalListCtrl::kRows, LVSICF_NOINVALIDATEALL);
    m_allFrames.SetSize(kRingSize);
    m_classifiedFrames.SetSize(kRingSize);
    // The frame list starts on the classified ring, matching the Classify button that
    // CreateToolBar presses. OnClassify switches the buffer.
    m_frameList.m_pBuffer = &m_classifiedFrames;
    // WM_ADD_FRAMES messages that are discarded undelivered have their batches passed to
    // CFrameInbox::FreeBatch.
    SetMessageDiscard(WM_ADD_FRAMES, CFrameInbox::FreeBatch);
    FillProtocolCombo();
    // The J1939 columns match the combo's first item, which FillProtocolCombo selects.
    SetFrameColumns(true);
    SetSignalColumns();
    SetWindowText(m_strNoProtocolTitle);
    // The label, the combo and the button lie in the tool bar's row, above it.
    for (const UINT id : {IDC_PROTOCOL_LABEL, IDC_PROTOCOL_COMBO, IDC_EXPORT}) GetDlgItem(static_cast<int>(id))->raise();
    // Once the window is up: a message box or file dialog shown while the host is still opening
    // the window would wait inside its open call, where no close can reach the window.
    PostMessage(WM_OPEN_PROTOCOL);
    // Close kills this timer before the window is destroyed.
    SetTimer(kRefreshTimer, kRefreshPeriodMs);
    return TRUE;
}

// Mostly reads texts into members. Only the control labels and the frame list are relabelled here;
// ApplyTexts pushes the rest into the tool bar and the columns. SetLanguage calls both, and
// OnInitDialog calls only this one.
void CSandrelDlg::LoadTexts()
{
    m_strOpenTitle = LoadSandrelText(ID_OPEN_PROTOCOL);
    m_strLoadingTitle = LoadSandrelText(IDS_LOADING_TITLE);
    m_strNoProtocolTitle = LoadSandrelText(IDS_NO_PROTOCOL_TITLE);
    m_strLoadFailed = LoadSandrelText(IDS_LOAD_FAILED);
    for (size_t i = 0; i < m_strToolTexts.size(); ++i) m_strToolTexts[i] = LoadSandrelText(kToolCommands[i]);
    // The title tables are shared, so this relabels the columns of every window at once.
    for (TitleTable* table : {&g_j1939Titles, &g_canTitles, &g_signalTitles}) LoadTitles(*table);
    m_strNoData = LoadSandrelText(IDS_NO_DATA);
    m_strOpenExported = LoadSandrelText(IDS_OPEN_EXPORTED);
    m_strExportFailed = LoadSandrelText(IDS_EXPORT_FAILED);
    m_strNoMessages = LoadSandrelText(IDS_NO_MESSAGES);
    m_strExportFileKept = LoadSandrelText(IDS_EXPORT_FILE_KEPT);
    ShowControlTexts();
    if (m_frameList.GetSafeHwnd()) {
        m_frameList.LoadTexts();
        m_frameList.Invalidate();
    }
}

void CSandrelDlg::ApplyTexts()
{
    for (size_t i = 0; i < m_strToolTexts.size(); ++i) m_toolBar.SetButtonText(kToolCommands[i], m_strToolTexts[i]);
    PressToolButton(ID_PAUSE, m_bPaused);
    PressToolButton(ID_CLASSIFY, m_bClassified);
    PressToolButton(ID_AUTO_SCROLL, m_bAutoScroll);
    ShowControlTexts();
    // Rebuilds the frame columns from the new titles for the combo's current item.
    OnProtocolChanged();
    SetSignalColumns();
    // Redecodes the remembered row. This does nothing when no row is remembered (-1) or no reader
    // exists.
    DecodeSelection(RememberedRow());
}

void CSandrelDlg::ShowControlTexts()
{
    SetDlgItemText(IDC_PROTOCOL_LABEL, LoadSandrelText(IDS_PROTOCOL_LABEL));
    SetDlgItemText(IDC_EXPORT, LoadSandrelText(IDS_EXPORT));
}

void CSandrelDlg::CreateToolBar()
{
    std::vector<UINT> buttons;
    kit::FindModuleToolBar(AFX_IDW_TOOLBAR, buttons);
    m_toolBar.CreateInWindow(this, buttons);
    m_toolBar.SetSizes(kToolButtonWidth, kToolButtonHeight, kToolImageSize);
    for (size_t i = 0; i < m_strToolTexts.size(); ++i) {
        // Example: ID_PAUSE, second in kToolCommands, takes image 138.
        m_toolBar.SetButtonImage(kToolCommands[i], kFirstToolImage + static_cast<UINT>(i));
        m_toolBar.SetButtonText(kToolCommands[i], m_strToolTexts[i]);
    }
    // Auto-scroll and Classify start pressed; Pause does not.
    PressToolButton(ID_AUTO_SCROLL, TRUE);
    PressToolButton(ID_CLASSIFY, TRUE);
}

void CSandrelDlg::PressToolButton(UINT command, BOOL pressed) { m_toolBar.PressButton(command, pressed); }

BOOL CSandrelDlg::IsToolButtonPressed(UINT command) const { return m_toolBar.IsButtonPressed(command); }

void CSandrelDlg::FillProtocolCombo()
{
    m_protocolCombo->addItem(QStringLiteral("J1939"));
    m_protocolCombo->addItem(QStringLiteral("CAN"));
    m_protocolCombo->setCurrentIndex(kJ1939Item);
}

void CSandrelDlg::SetFrameColumns(bool j1939)
{
    SetColumns(m_frameList, j1939 ? g_j1939Titles : g_canTitles, LVCFMT_LEFT);
}

void CSandrelDlg::SetSignalColumns() { SetColumns(m_signalList, g_signalTitles, LVCFMT_CENTER); }

// The selector chooses the frame list's columns only; decoding always uses the loaded file.
void CSandrelDlg::OnProtocolChanged()
{
    const int item = m_protocolCombo->currentIndex();
    // A currentIndex of -1 (no item) or any other item leaves the columns as they are.
    if (item != kJ1939Item && item != kCanItem) return;
    m_bJ1939 = item == kJ1939Item;
    SetFrameColumns(m_bJ1939);
}

void CSandrelDlg::OnOpenProtocol()
{
    kit::CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kProtocolFilter, this);
    dialog.m_initialFolder = m_programFolder + kProtocolFolder;
    dialog.m_title = m_strOpenTitle;
    if (dialog.DoModal() != IDOK) return;
    // LoadProtocol can show a message box, during which the host may destroy the window and this
    // object. The watch tells whether m_signalList may still be used.
    const kit::WindowWatch watch(*this);
    LoadProtocol(dialog.GetPathName());
    if (!watch.Gone()) m_signalList.Invalidate();
}

// Reached from the WM_OPEN_PROTOCOL that OnInitDialog posts. A saved path that no longer loads
// shows the failure message; it does not open the file dialog.
void CSandrelDlg::OpenFirstProtocol()
{
    const std::string path = ReadProtocolPath();
    if (path.empty()) {
        OnOpenProtocol();
    } else {
        LoadProtocol(path);
    }
}

void CSandrelDlg::LoadProtocol(const std::string& path)
{
    if (path.empty()) return;
    SetWindowText(m_strLoadingTitle);
    bool loaded = false;
    {
        kit::CWaitCursor wait;
        // Frees the old model before the new one is built, so two models are never held at once.
        m_pModel.reset();
        m_pModel = NewProtocolReader(path);
        // Loads inside the wait cursor's scope; the normal cursor is back before any message box
        // below.
        loaded = m_pModel->Load(path);
    }
    if (!loaded) {
        // The reader stays, with whatever it read: frames are named "--" and decode to nothing.
        SetWindowText(m_strNoProtocolTitle);
        MessageBox(m_strLoadFailed, MB_OK);
        return;
    }
    // Any file reads as a DBC file: one that defines no message holds no protocol to remember.
    if (!m_pModel->HoldsMessages()) {
        SetWindowText(m_strNoProtocolTitle);
        MessageBox(m_strNoMessages + "\n" + path, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Only a file that loads and defines messages is remembered, and only then are the lists
    // cleared. A failed load keeps the frames already shown.
    WriteProtocolPath(path);
    ClearLists();
    // Example: loading /x/a.dbc titles the window "Sandrel-/x/a.dbc".
    SetWindowText(kLoadedTitlePrefix + path);
}

std::string CSandrelDlg::ReadProtocolPath() const
{
    std::string path;
    kit::ReadProfileString(m_programFolder + kConfigFile, kPathSection, kPathKey, path);
    return path;
}

void CSandrelDlg::WriteProtocolPath(const std::string& path) const
{
    kit::WriteProfileString(m_programFolder + kConfigFile, kPathSection, kPathKey, path);
}

void CSandrelDlg::OnExport()
{
    // Exports the ring being shown: the classified ring while Classify is pressed, otherwise every
    // frame.
    const TFrameBuffer<CFrameData>& ring = CurrentRing();
    const uint32_t rows = ring.count();
    if (rows == 0) {
        MessageBox(m_strNoData, MB_OK);
        return;
    }
    const std::string path = ChooseExportFile();
    if (path.empty()) return;
    const std::unique_ptr<IFrameSaveAs> exporter = NewFrameSaveAs(path);
    // WriteExport has already reported the failure.
    if (!WriteExport(*exporter, ring, rows)) return;
    if (kit::MessageBox(this, m_strOpenExported, kNoticeCaption, MB_YESNO | MB_ICONASTERISK) == IDYES)
        kit::OpenWithDesktop(exporter->GetFileName());
}

std::string CSandrelDlg::ChooseExportFile()
{
    // The save dialog suggests Frame.csv and asks before overwriting a file.
    kit::CFileDialog dialog(FALSE, kExportExtension, kExportName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kExportFilter, this);
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
}

// Rows are written without handling messages, so the ring stays as it is meanwhile.
bool CSandrelDlg::WriteExport(IFrameSaveAs& exporter, const TFrameBuffer<CFrameData>& ring, uint32_t rows)
{
    // A failure to open, to write a row or to close leaves written false.
    bool written = exporter.OpenNext() == CPartFileExport::kOpened;
    {
        kit::CWaitCursor wait;
        CFrameData record;
        // Stops at the first failed write, or at a row GetAt cannot read. An unreadable row does
        // not count as a failure.
        for (uint32_t row = 0; written && row < rows && ring.GetAt(row, record); ++row) written = exporter.WriteRow(record);
        // Close is called before the && test, so it runs even after an earlier failure. A failed
        // close fails the export even when every row was written.
        written = exporter.Close() && written;
    }
    if (!written) {
        // m_strExportFileKept is added only when PartReplacesExisting reports true.
        const std::string kept = exporter.PartReplacesExisting() ? "\n" + m_strExportFileKept : "";
        MessageBox(m_strExportFailed + "\n" + exporter.GetFileName() + kept, MB_OK | MB_ICONHAND);
    }
    return written;
}

void CSandrelDlg::OnSize(UINT type, int cx, int cy)
{
    kit::CDialog::OnSize(type, cx, cy);
    // The first size message records the starting client height that FitListsToClient compares
    // against.
    if (m_nLastClientHeight == -1) m_nLastClientHeight = cy;
    // A minimised window keeps its layout and m_nLastSizeType, so restoring it still knows whether
    // it was maximised before.
    if (type == SIZE_MINIMIZED) return;
    if (m_frameList.GetSafeHwnd() && m_signalList.GetSafeHwnd()) {
        ListsLayout lists = GetListsLayout();
        // When FitListsToClient declines, neither the height nor the size type is recorded, so the
        // next size message compares against the same old height.
        if (!FitListsToClient(lists, cx, cy, m_nLastClientHeight, m_nLastSizeType == static_cast<int>(SIZE_MAXIMIZED)))
            return;
        SetListsLayout(lists);
        m_nLastClientHeight = cy;
    }
    m_nLastSizeType = static_cast<int>(type);
}

void CSandrelDlg::MoveSplitter(int delta)
{
    RECT client;
    GetClientRect(&client);
    ListsLayout lists = GetListsLayout();
    if (MoveListsBorder(lists, client.bottom, delta)) SetListsLayout(lists);
}

void CSandrelDlg::DragSplitterTo(const QPoint& global)
{
    // Converts the global point to a client y, and moves the border only when BorderMoveToward
    // returns a nonzero step.
    const int move = BorderMoveToward(GetListsLayout(), GetWidget()->mapFromGlobal(global).y());
    if (move != 0) MoveSplitter(move);
}

ListsLayout CSandrelDlg::GetListsLayout() const
{
    return {WindowRectIn(*this, m_frameList), WindowRectIn(*this, m_signalList)};
}

void CSandrelDlg::SetListsLayout(const ListsLayout& lists)
{
    m_frameList.MoveWindow(lists.frameList);
    m_signalList.MoveWindow(lists.signalList);
}

void CSandrelDlg::OnCancel()
{
    if (m_bClosing) return;
    // Marked first, so that a host closing the window in answer leaves the closing to it.
    m_bClosing = 1;
    const kit::WindowWatch watch(*this);
    ::SendMessage(m_hHostWnd, WM_DBC_CLOSED, 0, 0);
    if (watch.Gone()) return;  // the host destroyed the window, and with it this object
    // No more frames are handed to the window once it is forgotten.
    if (m_pCloseListener) m_pCloseListener->OnClose(m_hHostWnd);
    DestroyWindow();
}

// Deletes this object once the window is gone, so each window object must live on the heap and
// nothing may touch it after DestroyWindow.
void CSandrelDlg::PostNcDestroy() { delete this; }

BOOL CSandrelDlg::OnCommand(UINT id)
{
    switch (id) {
    case ID_OPEN_PROTOCOL: OnOpenProtocol(); break;
    case ID_PAUSE: OnPause(); break;
    case ID_CLASSIFY: OnClassify(); break;
    case ID_AUTO_SCROLL: OnAutoScroll(); break;
    case ID_CLEAR_LISTS: ClearLists(); break;
    case IDC_EXPORT: OnExport(); break;
    default: return kit::CDialog::OnCommand(id);
    }
    return TRUE;
}

BOOL CSandrelDlg::OnNotify(UINT id, UINT code)
{
    if (id != IDC_PROTOCOL_COMBO || code != CBN_SELCHANGE) return kit::CDialog::OnNotify(id, code);
    OnProtocolChanged();
    return TRUE;
}

LRESULT CSandrelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ADD_FRAMES: return OnAddFrames(wParam);
    case WM_OPEN_PROTOCOL: OpenFirstProtocol(); return 0;
    default: return kit::CDialog::WindowProc(message, wParam, lParam);
    }
}

LRESULT CSandrelDlg::OnAddFrames(WPARAM batch)
{
    // Takes the batch out of the inbox; it is freed when frames goes out of scope. frames and
    // directions are parallel, one direction per frame.
    const std::unique_ptr<FrameBatch> frames(m_inbox.Take(batch));
    for (size_t i = 0; i < frames->frames.size(); ++i) AddFrame(frames->frames[i], frames->directions[i]);
    return 0;
}

void CSandrelDlg::AddFrame(const CanFrame& frame, uint8_t direction)
{
    // While paused, frames are dropped, not held back, so they never reach either ring.
    if (m_bPaused) return;
    CFrameData record(frame);
    record.direction = direction;
    // A remote frame carries no data, so its length is forced to 0 whatever it claimed.
    if (record.frame.isRemote) record.frame.dataLen = 0;
    if (m_pModel)
        m_pModel->GetMessageName(record.frame.id, record.frame.isExtended, record.name);
    else
        std::strcpy(record.name, kNoName);
    // Every frame goes into the full ring; the classified ring then merges it with an earlier
    // matching frame.
    m_allFrames.Push(record);
    UpdateClassified(record);
}

void CSandrelDlg::UpdateClassified(CFrameData& record)
{
    const uint8_t* data = record.frame.data;
    // A J1939 request to send carries the transferred message's PGN in bytes 5 to 7, low byte
    // first. Example: bytes 00 EF 00 give 0xEF00, stored shifted as 0xEF0000.
    if (record.pgn == j1939::kPgnConnectionManagement && record.firstByte == j1939::kRequestToSend)
        m_nLastAnnouncedId = static_cast<int32_t>((data[5] + (data[6] << 8) + (data[7] << 16)) << 8);
    // Every later frame carries the last announced id until the next request to send replaces it.
    record.announcedId = m_nLastAnnouncedId;
    uint32_t index = 0;
    CFrameData* entry = nullptr;
    // FindMatch gives the matching entry's index; a frame that matches nothing becomes a new
    // entry.
    if (!m_classifiedFrames.FindMatch(record, index, entry)) {
        m_classifiedFrames.Push(record);
        return;
    }
    m_classifiedFrames.Update(index, record);
    if (entry->isTransportData) m_classifiedFrames.ClearHandled(index);
    // When the updated entry is the row selected in the classified view, its signals are redecoded
    // at once, so the signal list follows new data.
    if (m_bClassified && m_nSelectedClassified == static_cast<int>(index)) DecodeSelection(m_nSelectedClassified);
}

// Each tick rebuilds the frame list, repaints the signal list and reselects the remembered row,
// since RefreshFrameList's DeleteAllItems drops the selection.
void CSandrelDlg::OnTimer(UINT_PTR id)
{
    if (id != kRefreshTimer) return;
    RefreshFrameList();
    m_signalList.Invalidate();
    SelectRememberedRow();
}

// Resets the list's rows to the ring's capacity without painting in between, and keeps the
// newest row in view, or the rows the user scrolled to.
void CSandrelDlg::RefreshFrameList()
{
    // Read before the rows are reset, which loses the scroll position.
    const int scrollPosition = m_frameList.GetScrollPos(SB_VERT);
    const int rowsPerPage = m_frameList.GetCountPerPage();
    m_frameList.SetRedraw(FALSE);
    m_frameList.DeleteAllItems();
    m_frameList.SetItemCountEx(static_cast<int>(kRingSize), LVSICF_NOINVALIDATEALL);
    m_frameList.SetRedraw(TRUE);
    m_frameList.m_bClassified = m_bClassified;
    if (m_frameList.m_pBuffer) {
        m_frameList.m_bJ1939 = m_bJ1939;
        // The data column differs between the J1939 and CAN column sets, so it follows m_bJ1939.
        m_frameList.m_nDataColumn = DataColumnOf(m_bJ1939);
        m_frameList.Invalidate();
    }
    if (m_bAutoScroll) {
        const uint32_t rows = CurrentRing().count();
        // Example: with 120 rows stored, row 119 is scrolled into view; an empty ring scrolls
        // nowhere.
        if (rows >= 1) m_frameList.EnsureVisible(static_cast<int>(rows - 1), FALSE);
    } else {
        // Shows the last row of the old page, then restores the scroll position, so the page the
        // user was looking at stays in view.
        m_frameList.EnsureVisible(scrollPosition + rowsPerPage - 1, FALSE);
        m_frameList.SetScrollPos(SB_VERT, scrollPosition);
    }
}

void CSandrelDlg::SelectRememberedRow()
{
    const int row = RememberedRow();
    // -1 means no row is remembered in this view.
    if (row < 0) return;
    constexpr UINT kSelectedAndFocused = LVIS_SELECTED | LVIS_FOCUSED;
    m_frameList.SetItemState(row, kSelectedAndFocused, kSelectedAndFocused);
}

void CSandrelDlg::DecodeSelection(int row)
{
    if (row < 0 || !m_pModel) return;
    CFrameData record;
    uint32_t id = 0;
    // GetFrame gives the record and the id to decode. Any result other than 1 leaves the signal
    // list as it was.
    if (CurrentRing().GetFrame(static_cast<uint32_t>(row), record, id) != 1) return;
    // A frame's length may claim more than its eight bytes.
    const bool transfer = record.isTransportData;
    // Transport data decodes its reassembled bytes; a single frame decodes DataByteCount bytes of
    // its own data.
    const int length = transfer ? record.assembledLen : frame_fields::DataByteCount(record.frame);
    const uint8_t* data = transfer ? record.assembledData.get() : record.frame.data;
    std::vector<CSignalValue> values;
    m_pModel->DecodeFrame(id, record.frame.isExtended, length, data, values);
    // Signals are shown in start-bit order, not in the order the model holds them.
    std::sort(values.begin(), values.end(), CompareStartBit);
    std::vector<bool> changed(values.size());
    // The flags are computed after sorting, so changed[k] stays paired with values[k].
    for (size_t k = 0; k < values.size(); ++k) changed[k] = SignalCoversChangedByte(values[k], record);
    m_signalList.SetValues(std::move(values), std::move(changed));
}

void CSandrelDlg::ClearLists()
{
    if (!m_frameList.GetSafeHwnd() || !m_signalList.GetSafeHwnd()) return;
    m_frameList.DeleteAllItems();
    m_allFrames.Clear();
    m_classifiedFrames.Clear();
    m_signalList.SetValues({}, {});
    m_frameList.SetItemCountEx(static_cast<int>(kRingSize), LVSICF_NOINVALIDATEALL);
    // Both remembered rows are forgotten, so the timer reselects no row from the cleared rings.
    m_nSelectedClassified = -1;
    m_nSelectedAll = -1;
}

void CSandrelDlg::OnPause()
{
    // Frames dropped while paused are not brought back on resume.
    m_bPaused = !m_bPaused;
    PressToolButton(ID_PAUSE, m_bPaused);
}

void CSandrelDlg::OnAutoScroll()
{
    m_bAutoScroll = !m_bAutoScroll;
    PressToolButton(ID_AUTO_SCROLL, m_bAutoScroll);
}

void CSandrelDlg::OnClassify()
{
    m_bClassified = !m_bClassified;
    m_frameList.m_bClassified = m_bClassified;
    PressToolButton(ID_CLASSIFY, m_bClassified);
    // The signal list is emptied, then refilled from the remembered row of the newly chosen view,
    // if that view has one.
    m_signalList.SetValues({}, {});
    m_frameList.m_pBuffer = &CurrentRing();
    SelectRememberedRow();
    DecodeSelection(RememberedRow());
}

// The list, the export and decoding all read the ring through here, so they always agree on one
// view.
TFrameBuffer<CFrameData>& CSandrelDlg::CurrentRing() { return m_bClassified ? m_classifiedFrames : m_allFrames; }

// Each view keeps its own selected row, returned by reference.
int& CSandrelDlg::RememberedRow() { return m_bClassified ? m_nSelectedClassified : m_nSelectedAll; }

int CSandrelDlg::MessageBox(const std::string& text, UINT type) { return kit::MessageBox(this, text, kApplicationName, type); }
