#include "kit/msgbox.h"

#include "frame.h"
#include "kit/dialog.h"
#include "kit/window.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

#include <dlfcn.h>

#include <algorithm>

namespace kit {
namespace {

std::string& AppTitle()
{
    static std::string title;
    return title;
}

// Gives back a module reference when it is deleted.
class ModuleRelease : public QObject {
public:
    explicit ModuleRelease(void* handle) : m_handle(handle) {}
    ~ModuleRelease() override { dlclose(m_handle); }
    ModuleRelease(const ModuleRelease&) = delete;
    ModuleRelease& operator=(const ModuleRelease&) = delete;

private:
    void* m_handle;
};

// Keeps the calling module loaded while its code waits in a modal loop, and gives it back by a
// deferred deletion: Qt carries that out once control is back in the event loop that ran the
// waiting code (or when the application's loop ends), so the code has gone on by then.
class ModuleHold {
public:
    explicit ModuleHold(Module& module) : m_handle(module.Hold()) {}
    ~ModuleHold()
    {
        if (m_handle) (new ModuleRelease(m_handle))->deleteLater();
    }
    ModuleHold(const ModuleHold&) = delete;
    ModuleHold& operator=(const ModuleHold&) = delete;

private:
    void* m_handle;
};

// Runs dialog until it is answered, blocking its parent's window alone (every window when it has
// no parent). False when the dialog went meanwhile, destroyed with its parent.
bool RunModal(QDialog* dialog, Module& caller)
{
    const ModuleHold hold(caller);
    const QPointer<QDialog> guard(dialog);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->exec();
    return !guard.isNull();
}

struct ButtonSet {
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
};

ButtonSet ButtonsOf(UINT type)
{
    using B = QMessageBox;
    switch (type & 0xF) {
    case MB_OKCANCEL: return {{{B::Ok, IDOK}, {B::Cancel, IDCANCEL}}};
    case MB_ABORTRETRYIGNORE: return {{{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}}};
    case MB_YESNOCANCEL: return {{{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}}};
    case MB_YESNO: return {{{B::Yes, IDYES}, {B::No, IDNO}}};
    case MB_RETRYCANCEL: return {{{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}}};
    default: return {{{B::Ok, IDOK}}};
    }
}

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The patterns of a description that ends with them in parentheses, as platform descriptions
// do ("CSV File(*.csv)", "Text(*.txt;*.log)"); empty when it does not.
QStringList TrailingPatterns(const QString& description)
{
    if (!description.endsWith(')')) return {};
    const qsizetype open = description.lastIndexOf('(');
    if (open < 0) return {};
    static const QRegularExpression separators(QStringLiteral("[; ]"));
    return description.mid(open + 1, description.size() - open - 2).split(separators, Qt::SkipEmptyParts);
}

// A Qt name filter that shows the description's patterns once: a description already ending
// with them keeps its text (the list written the way Qt reads it), any other gets them added.
QString QtFilter(const FileFilter& filter)
{
    QStringList patterns;
    for (const std::string& pattern : filter.patterns) patterns << QString::fromStdString(pattern);
    const QString description = QString::fromStdString(filter.description);
    const QString list = patterns.join(' ');
    if (patterns.isEmpty() || TrailingPatterns(description) != patterns) return description + " (" + list + ")";
    return description.left(description.lastIndexOf('(')) + "(" + list + ")";
}

// A box as narrow as a short text makes it leaves the window manager no room for the caption
// beside the title bar's icon and buttons, and it shows the caption cut short ("E...r"). An
// empty row of the box's grid keeps it that wide at least.
void WidenForCaption(QMessageBox& box)
{
    constexpr int kTitleBarItems = 8;  // icon, three buttons and their margins, in title-bar heights
    const QFontMetrics metrics = box.fontMetrics();
    const int captionRoom = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarItems * metrics.height();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionRoom, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// Whether a word of the label's text is wider than the label: wrapped at word boundaries, as the
// label wraps it, a line runs on past the label's edge.
bool HasWordWiderThanLabel(const QLabel& label)
{
    QTextDocument document;
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setDocumentMargin(0);
    document.setDefaultFont(label.font());
    document.setPlainText(label.text());
    document.setTextWidth(label.contentsRect().width());
    return document.idealWidth() > label.contentsRect().width();
}

// A hidden read-only view of the label's text over the label, that looks and takes selections as
// the label does but breaks a word wider than itself where it must.
QTextEdit* WrappingView(QLabel& label)
{
    auto* view = new QTextEdit(&label);
    view->hide();
    view->setReadOnly(true);
    view->setTextInteractionFlags(label.textInteractionFlags());
    view->setFocusPolicy(label.focusPolicy());
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->setAutoFillBackground(false);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text, label.palette().color(label.foregroundRole()));
    view->setPalette(palette);
    view->setLineWrapMode(QTextEdit::FixedPixelWidth);  // the box sets the width
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->document()->setDocumentMargin(0);
    view->setPlainText(label.text());
    return view;
}

// A message box that shows the whole of its text, as typed, on the screen. The caller's text is
// plain text, never markup: a file name with "<b>" in it shows those characters. Its label wraps
// the text at word boundaries only, so a word wider than the widest box (the file name of a long
// path) would run on past the box's edge, cut off: QMessageBox asks the label to wrap such a text
// anywhere, but the label sets its wrap mode back each time it lays the text out. And the box grows
// with its text, so thousands of lines would take it, its buttons with it, far past the screen's
// bottom. Such texts show instead in a text view over the label that breaks a word only where it
// must and scrolls what the screen has no room for, selectable as the label's text is, and the
// label gets the height the view takes; any other text is the label's as before. The label keeps
// the caller's text.
class WholeTextBox : public QMessageBox {
public:
    WholeTextBox(Icon icon, const QString& title, const QString& text, QWidget* owner)
        : QMessageBox(icon, title, text, NoButton, owner),
          m_label(findChild<QLabel*>("qt_msgbox_label"))  // Qt's name for the label of the text
    {
        setTextFormat(Qt::PlainText);
        if (!m_label) return;
        m_view = WrappingView(*m_label);
        m_label->installEventFilter(this);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);  // sizes and places the box
        FitText();
        // Placed again as QDialog places it, at the size the text has given it, so that a box cut to
        // the screen's height lies on the screen whole.
        if (!event->spontaneous() && !testAttribute(Qt::WA_Moved)) {
            adjustPosition(parentWidget());
            setAttribute(Qt::WA_Moved, false);
        }
    }

    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);  // a layout request sizes the box again
        if (event->type() == QEvent::LayoutRequest) FitText();
        return handled;
    }

    // The label's own text stays unpainted under the view.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint && !m_view->isHidden()) return true;
        return QMessageBox::eventFilter(watched, event);
    }

private:
    // The height the label may take with the box, its window frame included, inside the available
    // height of the screen the box is on; one line at least. The frame gets two title-bar heights at
    // least: the window manager tells its frame only once the box is on the screen.
    int LabelRoom() const
    {
        const int frame = std::max(frameGeometry().height() - height(),
                                   2 * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
        const int rest = height() - m_label->height();  // margins, icon and buttons
        return std::max(screen()->availableGeometry().height() - frame - rest, m_label->fontMetrics().lineSpacing());
    }

    // Wraps the view's text in width pixels; the height it then takes.
    int WrapView(int width)
    {
        m_view->setLineWrapColumnOrWidth(width);
        return qCeil(m_view->document()->size().height());
    }

    // Shows the view when the label's text needs it, in the width the box has given the label,
    // gives the label the view's height (no more than the screen leaves it, the rest scrolled) and
    // places the view in it, vertically centred as the label's alignment places its text. The box
    // has laid out the label by then.
    void FitText()
    {
        if (!m_label || !isVisible()) return;
        const int width = m_label->contentsRect().width();
        const bool wordTooWide = HasWordWiderThanLabel(*m_label);
        const int textHeight = wordTooWide ? WrapView(width) : m_label->heightForWidth(m_label->width());
        const int onScreen = LabelRoom();
        const bool scrolls = textHeight > onScreen;
        if (scrolls) WrapView(width - m_view->verticalScrollBar()->sizeHint().width());
        m_view->setVisible(wordTooWide || scrolls);
        m_view->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        const int height = m_view->isHidden() ? 0 : std::min(textHeight, onScreen);
        const int highest = scrolls ? onScreen : QWIDGETSIZE_MAX;
        if (m_label->minimumHeight() != height || m_label->maximumHeight() != highest) {
            m_label->setMinimumHeight(height);
            m_label->setMaximumHeight(highest);
            // The box sizes itself again on this request, at once, and drops the one posted meanwhile.
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(this, &request);
        }
        const QRect room = m_label->contentsRect();
        m_view->setGeometry(room.x(), room.y() + std::max(0, (room.height() - height) / 2), room.width(), height);
    }

    QLabel* m_label;
    QTextEdit* m_view = nullptr;
};

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type, Module& caller)
{
    auto* box = new WholeTextBox(IconOf(type), QString::fromStdString(caption.empty() ? GetAppTitle() : caption),
                                 QString::fromStdString(text), owner);
    const QPointer<QMessageBox> alive(box);
    const auto dispose = qScopeGuard([&alive] { delete alive.data(); });
    SetDialogFrame(*box, {});
    WidenForCaption(*box);
    const ButtonSet set = ButtonsOf(type);
    std::vector<QAbstractButton*> buttons;
    for (const auto& button : set.buttons) buttons.push_back(box->addButton(button.first));
    const std::size_t defaultIndex = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    box->setDefaultButton(static_cast<QPushButton*>(buttons[std::min(defaultIndex, buttons.size() - 1)]));
    for (std::size_t i = 0; i < set.buttons.size(); ++i) {
        const int id = set.buttons[i].second;
        if (id == IDCANCEL || (set.buttons.size() == 1 && id == IDOK)) box->setEscapeButton(buttons[i]);
    }
    if (!RunModal(box, caller)) return IDCANCEL;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box->clickedButton() == buttons[i]) return set.buttons[i].second;
    }
    return IDCANCEL;
}

// The extension a name typed into a save dialog gets: that of the filter at index when it names
// one, else the default extension.
std::string SaveExtension(const std::vector<FileFilter>& filters, qsizetype index, const std::string& defaultExtension)
{
    if (index >= 0 && static_cast<std::size_t>(index) < filters.size()) {
        for (const std::string& pattern : filters[static_cast<std::size_t>(index)].patterns) {
            if (!PlainExtension(pattern).empty()) return pattern;
        }
    }
    return defaultExtension;
}

// Asked as the file dialog itself would ask, so the question follows the Qt translations
// installed; captioned with the dialog's title.
bool ConfirmOverwrite(const QFileDialog& dialog, const std::string& path, Module& caller)
{
    const QString question =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(QFileInfo(QString::fromStdString(path)).fileName());
    return ShowMessageBox(dialog.parentWidget(), question.toStdString(), dialog.windowTitle().toStdString(),
                          MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, caller) == IDYES;
}

}  // namespace

void SetAppTitle(const std::string& title)
{
    AppTitle() = title;
}

std::string GetAppTitle()
{
    return AppTitle().empty() ? QCoreApplication::applicationName().toStdString() : AppTitle();
}

int MessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type, Module& caller)
{
    return ShowMessageBox(owner ? owner->GetWidget() : nullptr, text, caption, type, caller);
}

std::vector<FileFilter> ParseFileFilter(const std::string& filter)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
        fields.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    fields.push_back(filter.substr(start));
    std::vector<FileFilter> filters;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        FileFilter entry{Trim(fields[i]), {}};
        if (entry.description.empty()) break;  // "||" ends the list
        std::size_t from = 0;
        const std::string& patterns = fields[i + 1];
        while (from <= patterns.size()) {
            const std::size_t semicolon = std::min(patterns.find(';', from), patterns.size());
            const std::string pattern = Trim(patterns.substr(from, semicolon - from));
            if (!pattern.empty()) entry.patterns.push_back(pattern);
            from = semicolon + 1;
        }
        filters.push_back(std::move(entry));
    }
    return filters;
}

std::string PlainExtension(const std::string& pattern)
{
    const std::string trimmed = Trim(pattern);
    const std::size_t start = trimmed.find_first_not_of("*.");
    const std::string extension = start == std::string::npos ? std::string() : trimmed.substr(start);
    return extension.find_first_of("*?") == std::string::npos ? extension : std::string();
}

std::string AddDefaultExtension(const std::string& path, const std::string& defaultExtension)
{
    const std::string extension = PlainExtension(defaultExtension);
    if (extension.empty() || path.empty()) return path;
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.find('.') == std::string::npos ? path + "." + extension : path;
}

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_open(openFileDialog),
      m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_path(fileName ? fileName : ""),
      m_flags(flags),
      m_filters(ParseFileFilter(filter ? filter : "")),
      m_parent(parent)
{
}

INT_PTR CFileDialog::DoModal(Module& caller)
{
    auto* dialog = new QFileDialog(m_parent ? m_parent->GetWidget() : nullptr);
    const QPointer<QFileDialog> alive(dialog);
    const auto dispose = qScopeGuard([&alive] { delete alive.data(); });
    SetDialogFrame(*dialog, {});
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The overwrite question is asked below, once the extension is in place.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const FileFilter& filter : m_filters) filters << QtFilter(filter);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    if (!m_initialFolder.empty()) dialog->setDirectory(QString::fromStdString(m_initialFolder));
    if (!m_title.empty()) dialog->setWindowTitle(QString::fromStdString(m_title));
    if (!m_path.empty()) dialog->selectFile(QString::fromStdString(m_path));
    // The parent (and the dialog with it) may go while the dialog or its question is open.
    while (alive && RunModal(dialog, caller)) {
        if (dialog->result() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) break;
        std::string path = dialog->selectedFiles().first().toStdString();
        if (!m_open) {
            const qsizetype filter = filters.indexOf(dialog->selectedNameFilter());
            path = AddDefaultExtension(path, SaveExtension(m_filters, filter, m_defaultExtension));
        }
        const bool confirm = !m_open && (m_flags & OFN_OVERWRITEPROMPT) && QFileInfo::exists(QString::fromStdString(path));
        if (!confirm || ConfirmOverwrite(*dialog, path, caller)) {
            m_path = path;
            return IDOK;
        }
    }
    return IDCANCEL;
}

std::string CFileDialog::GetFileName() const
{
    return m_path.substr(m_path.rfind('/') + 1);
}

std::string CFileDialog::GetFileExt() const
{
    const std::string name = GetFileName();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace kit
