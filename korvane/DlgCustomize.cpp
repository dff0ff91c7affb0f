/*
 * Builds the customise sheet and its three pages, each of which edits one shared CCommandBarState
 * by reference and calls the applied callback after every change. On the Commands page a
 * CommandList is the drag source and a ToolBarTree shows the chosen toolbar's layout; both Add and
 * drops go through CanAdd and AddCommand. Every edit ends in Changed, which applies the change and
 * rebuilds the tree with a Place reselected. The tree remembers the list as its drag source when
 * it is created, so drops are recognised only if the list control was made first. On the Keyboard
 * page a KeyCapture field feeds SetPressedKey, and Assign checks the key before storing it.
 */
#include "DlgCustomize.h"

#include "CommandBars.h"
#include "KorvaneApp.h"
#include "name_share/Helpers.h"

#include "kit/menu.h"
#include "kit/resources.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace korvane {
namespace {

// A command dragged from the command list onto the toolbar's contents, within the dialog.
constexpr const char* kCommandMime = "application/x-korvane-command";
constexpr const char* kSeparatorText = "────────";
// The size of the command icons in the page's lists, that of the small toolbar buttons.
constexpr int kListIconSize = 16;

// Gives the text shown in the lists. The new-menu entry takes its resource text, and commands the
// catalog knows as drop-downs take their drop-down caption. Every other id, unknown ones included,
// takes its command caption.
QString CommandName(UINT id, const CCommandCatalog& catalog)
{
    if (id == kNewMenuEntry) return name_share::LoadResText(IDS_NEW_MENU);
    const bool dropDown = catalog.IsKnown(id) && catalog.ControlOf(id) == CommandControl::DropDown;
    return QString::fromStdString(dropDown ? DropDownCaption(id) : CommandCaption(id));
}

// The command's icon; an empty one of the same size where it has none, so that the names line up.
QIcon ListIcon(UINT id)
{
    const QIcon icon = CommandIcon(id);
    if (!icon.isNull()) return icon;
    // A QPixmap made with only a size holds undefined pixels, so it is filled with transparency
    // before being used as a blank icon.
    QPixmap blank(kListIconSize, kListIconSize);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

// Reads back the id that FillCommandList stored under Qt::UserRole. A null item gives 0, which the
// callers (Add, UpdateButtons and the keyboard page) take as meaning no command.
UINT CommandOf(const QListWidgetItem* item)
{
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

// Replaces the whole list. Each item keeps its command id under Qt::UserRole, and the items appear
// in the order of commands.
void FillCommandList(QListWidget* list, const std::vector<UINT>& commands, const CCommandCatalog& catalog)
{
    list->clear();
    list->setIconSize(QSize(kListIconSize, kListIconSize));
    for (const UINT id : commands) {
        auto* item = new QListWidgetItem(ListIcon(id), CommandName(id, catalog), list);
        item->setData(Qt::UserRole, id);
    }
}

// The command list of the Commands page: its items can be dragged onto the toolbar's contents.
class CommandList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Only the first dragged item is carried, with its id written as decimal text under
    // kCommandMime; ToolBarTree::Dragged parses it back. Returning null when there are no items
    // means no drag starts.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        if (items.isEmpty()) return nullptr;
        auto* data = new QMimeData;
        data->setData(kCommandMime, QByteArray::number(CommandOf(items.front())));
        return data;
    }
};

// The contents of the chosen toolbar: it takes commands dragged from source (of this dialog only)
// and hands each to drop with the item under the pointer selected.
class ToolBarTree : public QTreeWidget {
public:
    using Accepts = std::function<bool(UINT)>;
    using Drop = std::function<void(UINT)>;

    // DropOnly keeps the tree from starting drags of its own. The edit triggers allow in-place
    // editing, but only items that FillContents flags as editable (the user menus) can actually be
    // edited.
    ToolBarTree(QWidget* parent, const QWidget* source, Accepts accepts, Drop drop)
        : QTreeWidget(parent),
          m_source(source),
          m_accepts(std::move(accepts)),
          m_drop(std::move(drop))
    {
        setHeaderHidden(true);
        setIconSize(QSize(kListIconSize, kListIconSize));
        setRootIsDecorated(false);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
        setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    }

protected:
    // Entering only checks whether the command may be dropped, against the current selection.
    void dragEnterEvent(QDragEnterEvent* event) override { Answer(event); }
    // The item under the pointer is selected before answering, because CanAdd reads Selected().
    // Over a user menu or one of its commands the menu's rule applies; elsewhere the toolbar's
    // rule applies. The accept or forbid cursor therefore follows the pointer.
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        SelectAt(event->position().toPoint());
        Answer(event);
    }
    // m_accepts is not asked here, but AddCommand runs CanAdd itself and does nothing when the
    // command is refused. Reselecting at the drop point makes the insert land after the item
    // dropped on, or at the end when it is dropped on empty space.
    void dropEvent(QDropEvent* event) override
    {
        const std::optional<UINT> command = Dragged(event);
        if (!command) return;
        SelectAt(event->position().toPoint());
        event->acceptProposedAction();
        m_drop(*command);
    }

private:
    // Rejects drags from any widget other than m_source, as well as drags without the command
    // format. A payload that is not a number also gives nullopt, while "32771", for example, gives
    // 32771.
    std::optional<UINT> Dragged(const QDropEvent* event) const
    {
        if (event->source() != m_source || !event->mimeData()->hasFormat(kCommandMime)) return std::nullopt;
        bool number = false;
        const UINT command = event->mimeData()->data(kCommandMime).toUInt(&number);
        return number ? std::optional<UINT>(command) : std::nullopt;
    }

    // Ignoring the event shows the no-drop cursor, both for foreign drags and for commands that
    // m_accepts refuses.
    void Answer(QDropEvent* event)
    {
        const std::optional<UINT> command = Dragged(event);
        if (command && m_accepts(*command)) {
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }

    // Over empty space the current item is cleared as well as the selection, so Selected() gives
    // item -1 and an add appends at the end.
    void SelectAt(const QPoint& position)
    {
        QTreeWidgetItem* item = itemAt(position);
        if (item) {
            setCurrentItem(item);
        } else {
            clearSelection();
            setCurrentItem(nullptr);
        }
    }

    // The widget that drags must come from, compared by pointer; it is null if the tree was made
    // before the list.
    const QWidget* m_source;
    Accepts m_accepts;
    Drop m_drop;
};

// Takes the key combination pressed in it, Tab, Escape, Enter and modifiers alone included, and
// keeps every key from acting as a shortcut while it has the focus.
class KeyCapture : public QLineEdit {
public:
    // The field is read-only so that the keys pressed never become text in it.
    KeyCapture(QWidget* parent, std::function<void(QKeyCombination)> pressed)
        : QLineEdit(parent),
          m_pressed(std::move(pressed))
    {
        setReadOnly(true);
    }

protected:
    // Accepting ShortcutOverride stops application shortcuts from firing while the field has
    // focus. Sending KeyPress straight to keyPressEvent bypasses QWidget's own handling of Tab and
    // Backtab for focus changes, so those keys are recorded too.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // The keypad flag is dropped, so a digit on the keypad is recorded the same as the same
        // digit on the main keyboard.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        m_pressed(QKeyCombination(modifiers, static_cast<Qt::Key>(event->key())));
        event->accept();
    }

private:
    std::function<void(QKeyCombination)> m_pressed;
};

}  // namespace

// Escape in a page sends an IDCANCEL click to the window that holds the page, closing the sheet.
// Nothing happens when the page has no widget or that window has no CWnd.
void CCustomizePage::OnCancel()
{
    if (kit::CWnd* sheet = GetWidget() ? kit::CWnd::FromWidget(GetWidget()->window()) : nullptr)
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
}

// Commands page

CCustomizeCommandsPage::CCustomizeCommandsPage(CCommandBarState& state, std::function<void()> applied)
    : CCustomizePage(state, std::move(applied))
{
    // The command list is a drag-only source. Its selection changes refresh the buttons because
    // the enabled state of Add depends on the selected command.
    RegisterControl(IDC_COMMAND_LIST, [this](const kit::DLGITEMTEMPLATEINFO&, QWidget* parent) {
        m_commands = new CommandList(parent);
        m_commands->setDragEnabled(true);
        m_commands->setDragDropMode(QAbstractItemView::DragOnly);
        QObject::connect(m_commands, &QListWidget::itemSelectionChanged, m_commands, [this] { UpdateButtons(); });
        return m_commands.data();
    });
    // Every tree-view control in the template becomes the toolbar tree. It receives m_commands as
    // it is at this moment, and its itemChanged signal carries caption edits to OnRenamed.
    RegisterControlClass("SysTreeView32", [this](const kit::DLGITEMTEMPLATEINFO&, QWidget* parent) {
        m_contents = new ToolBarTree(
            parent, m_commands, [this](UINT command) { return CanAdd(command); },
            [this](UINT command) { AddCommand(command); });
        QObject::connect(m_contents, &QTreeWidget::itemSelectionChanged, m_contents, [this] { UpdateButtons(); });
        QObject::connect(m_contents, &QTreeWidget::itemChanged, m_contents,
                         [this](QTreeWidgetItem* item) { OnRenamed(item); });
        return static_cast<QWidget*>(m_contents.data());
    });
}

// Fills the categories, then the toolbar choice, then shows the first toolbar, whose fill also
// refreshes the buttons, and then shows the first category's commands.
BOOL CCustomizeCommandsPage::OnInitDialog()
{
    m_categories = m_state.Catalog().Categories();
    auto* categories = GetDlgItemAs<QListWidget>(IDC_COMMAND_CATEGORIES);
    for (const CommandCategory& category : m_categories) categories->addItem(QString::fromStdString(category.name));
    categories->setCurrentRow(0);
    auto* toolBars = GetDlgItemAs<QComboBox>(IDC_TOOLBAR_CHOICE);
    for (const UINT toolBar : CCommandCatalog::ToolBars())
        toolBars->addItem(QString::fromStdString(CCommandCatalog::ToolBarTitle(toolBar)));
    SelectToolBar(0);
    FillCommands();
    return TRUE;
}

BOOL CCustomizeCommandsPage::OnNotify(UINT id, UINT code)
{
    if (id == IDC_COMMAND_CATEGORIES && code == LBN_SELCHANGE) {
        FillCommands();
    } else if (id == IDC_TOOLBAR_CHOICE && code == CBN_SELCHANGE) {
        // Another toolbar has been chosen, so its contents are shown with nothing selected.
        FillContents({});
    } else {
        return FALSE;
    }
    return TRUE;
}

BOOL CCustomizeCommandsPage::OnCommand(UINT id)
{
    switch (id) {
    // The Add button uses the list's current item; with none, the id is 0 and AddCommand does
    // nothing.
    case IDC_TOOLBAR_ADD: AddCommand(CommandOf(m_commands->currentItem())); return TRUE;
    case IDC_TOOLBAR_REMOVE: Remove(); return TRUE;
    case IDC_TOOLBAR_UP: Move(-1); return TRUE;
    case IDC_TOOLBAR_DOWN: Move(1); return TRUE;
    case IDC_TOOLBAR_SEPARATOR: InsertSeparator(); return TRUE;
    case IDC_TOOLBAR_RENAME: Rename(); return TRUE;
    case IDC_TOOLBAR_RESET: Reset(); return TRUE;
    default: return CCustomizePage::OnCommand(id);
    }
}

void CCustomizeCommandsPage::SelectToolBar(int index)
{
    GetDlgItemAs<QComboBox>(IDC_TOOLBAR_CHOICE)->setCurrentIndex(index);
    FillContents({});
}

UINT CCustomizeCommandsPage::ToolBarId() const
{
    // A combo with no current index (-1) is treated as the first toolbar.
    const int index = std::max(GetDlgItemAs<QComboBox>(IDC_TOOLBAR_CHOICE)->currentIndex(), 0);
    return CCommandCatalog::ToolBars().at(static_cast<std::size_t>(index));
}

ToolBarLayout& CCustomizeCommandsPage::Layout()
{
    // The layout of the chosen toolbar, taken by reference so that the edits below change the
    // shared state directly.
    return m_state.toolBars.at(ToolBarId());
}

// Uses the first selected item. A child gives the index of its menu and its own row; for example,
// the third command of the user menu at position 2 gives {2, 2}. A top-level item gives {index,
// -1}.
CCustomizeCommandsPage::Place CCustomizeCommandsPage::Selected() const
{
    const QList<QTreeWidgetItem*> selected = m_contents->selectedItems();
    if (selected.isEmpty()) return {};
    QTreeWidgetItem* item = selected.front();
    if (QTreeWidgetItem* menu = item->parent())
        return {m_contents->indexOfTopLevelItem(menu), menu->indexOfChild(item)};
    return {m_contents->indexOfTopLevelItem(item), -1};
}

// The top-level item of the selection, even when a command inside it is what is selected; null
// when that item is not a user menu.
ToolBarItem* CCustomizeCommandsPage::SelectedUserMenu()
{
    const Place place = Selected();
    if (place.item < 0) return nullptr;
    ToolBarItem& item = Layout().at(static_cast<std::size_t>(place.item));
    return item.kind == ToolBarItem::Kind::UserMenu ? &item : nullptr;
}

// The new-menu entry can always be added. Any other command must be known and must belong to the
// same frame as the toolbar. When the selection is in a user menu, the command must be a button
// that is not yet in that menu. Otherwise it must not already be a top-level command of the
// toolbar; copies inside user menus do not count.
BOOL CCustomizeCommandsPage::CanAdd(UINT command) const
{
    if (command == kNewMenuEntry) return TRUE;
    const CCommandCatalog& catalog = m_state.Catalog();
    const UINT toolBar = ToolBarId();
    if (!catalog.IsKnown(command) || catalog.FrameOf(command) != CCommandCatalog::FrameOfToolBar(toolBar)) return FALSE;
    const ToolBarLayout& layout = m_state.toolBars.at(toolBar);
    const Place place = Selected();
    if (place.item >= 0 && layout[static_cast<std::size_t>(place.item)].kind == ToolBarItem::Kind::UserMenu) {
        const std::vector<UINT>& inMenu = layout[static_cast<std::size_t>(place.item)].commands;
        return catalog.IsButton(command) && std::find(inMenu.begin(), inMenu.end(), command) == inMenu.end();
    }
    return std::none_of(layout.begin(), layout.end(), [command](const ToolBarItem& item) {
        return item.kind == ToolBarItem::Kind::Command && item.id == command;
    });
}

BOOL CCustomizeCommandsPage::AddCommand(UINT command)
{
    if (command == 0 || !CanAdd(command)) return FALSE;
    const Place place = Selected();
    // A new menu is never nested: with menu left null it always goes to the top level.
    ToolBarItem* menu = command == kNewMenuEntry ? nullptr : SelectedUserMenu();
    if (menu) {
        // Inserts after the selected command, or at the end when the menu itself is selected. For
        // example, with [A, B, C] and B selected (inMenu 1), X goes in at 2, giving [A, B, X, C],
        // and row 2 is selected.
        const auto at = place.inMenu < 0 ? menu->commands.end() : menu->commands.begin() + place.inMenu + 1;
        const int position = static_cast<int>(menu->commands.insert(at, command) - menu->commands.begin());
        Changed({place.item, position});
        return TRUE;
    }
    ToolBarLayout& layout = Layout();
    const ToolBarItem item = command == kNewMenuEntry ? ToolBarItem::UserMenu(name_share::LoadResString(IDS_NEW_MENU))
                                                      : ToolBarItem::Command(command);
    // Inserts after the selected top-level item (after the menu when one of its commands is
    // selected), or at the end when nothing is selected.
    const auto at = place.item < 0 ? layout.end() : layout.begin() + place.item + 1;
    Changed({static_cast<int>(layout.insert(at, item) - layout.begin()), -1});
    return TRUE;
}

void CCustomizeCommandsPage::Remove()
{
    const Place place = Selected();
    if (place.item < 0) return;
    ToolBarLayout& layout = Layout();
    if (place.inMenu >= 0) {
        std::vector<UINT>& commands = layout[static_cast<std::size_t>(place.item)].commands;
        commands.erase(commands.begin() + place.inMenu);
        // Keeps the same row selected, or the new last one. Emptying a menu gives min(0, -1) = -1,
        // which selects the menu itself.
        Changed({place.item, std::min(place.inMenu, static_cast<int>(commands.size()) - 1)});
        return;
    }
    layout.erase(layout.begin() + place.item);
    // For example, removing index 2 of three items selects index 1. When the last item goes, -1
    // leaves nothing selected.
    Changed({std::min(place.item, static_cast<int>(layout.size()) - 1), -1});
}

// Swaps the selection with its neighbour one step away. A command moves only within its own menu,
// and at either end nothing happens and nothing is applied.
void CCustomizeCommandsPage::Move(int step)
{
    const Place place = Selected();
    if (place.item < 0) return;
    ToolBarLayout& layout = Layout();
    if (place.inMenu >= 0) {
        std::vector<UINT>& commands = layout[static_cast<std::size_t>(place.item)].commands;
        const int to = place.inMenu + step;
        if (to < 0 || to >= static_cast<int>(commands.size())) return;
        std::swap(commands[static_cast<std::size_t>(place.inMenu)], commands[static_cast<std::size_t>(to)]);
        Changed({place.item, to});
        return;
    }
    const int to = place.item + step;
    if (to < 0 || to >= static_cast<int>(layout.size())) return;
    std::swap(layout[static_cast<std::size_t>(place.item)], layout[static_cast<std::size_t>(to)]);
    Changed({to, -1});
}

// Like a top-level add: the separator goes after the selected top-level item or at the end.
void CCustomizeCommandsPage::InsertSeparator()
{
    ToolBarLayout& layout = Layout();
    const Place place = Selected();
    const auto at = place.item < 0 ? layout.end() : layout.begin() + place.item + 1;
    Changed({static_cast<int>(layout.insert(at, ToolBarItem::Separator()) - layout.begin()), -1});
}

// Only a user menu's own row can be renamed; the commands inside it cannot.
void CCustomizeCommandsPage::Rename()
{
    const Place place = Selected();
    if (SelectedUserMenu() && place.inMenu < 0) m_contents->editItem(m_contents->topLevelItem(place.item));
}

// Ignores the itemChanged signals fired while FillContents sets texts, and ignores child items.
// The caption is trimmed and cut to kMaxUserMenuCaption. A blank caption keeps the old one, and
// the refill below puts it back in the tree.
void CCustomizeCommandsPage::OnRenamed(QTreeWidgetItem* item)
{
    if (m_filling || item->parent()) return;
    const int index = m_contents->indexOfTopLevelItem(item);
    ToolBarItem& menu = Layout().at(static_cast<std::size_t>(index));
    const QString caption = item->text(0).trimmed().left(kMaxUserMenuCaption);
    if (!caption.isEmpty()) menu.caption = caption.toStdString();
    m_applied();
    // The item is still being edited: the contents are shown anew once its signal is over.
    QTimer::singleShot(0, m_contents, [this, index] { FillContents({index, -1}); });
}

// After a yes, the toolbar's layout is replaced by its default, shown with nothing selected.
void CCustomizeCommandsPage::Reset()
{
    const UINT toolBar = ToolBarId();
    const QString question =
        name_share::LoadResText(IDS_RESET_TOOLBAR).arg(QString::fromStdString(CCommandCatalog::ToolBarTitle(toolBar)));
    if (ShowAppMessage(this, question.toStdString(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    Layout() = m_state.DefaultLayout(toolBar);
    Changed({});
}

// Applies the state first, so the toolbars are rebuilt, and then redraws the tree with place
// selected.
void CCustomizeCommandsPage::Changed(Place place)
{
    m_applied();
    FillContents(place);
}

void CCustomizeCommandsPage::FillCommands()
{
    const int row = GetDlgItemAs<QListWidget>(IDC_COMMAND_CATEGORIES)->currentRow();
    // When no row is current (-1), the command list is left as it is.
    if (row < 0 || row >= static_cast<int>(m_categories.size())) return;
    FillCommandList(m_commands, m_categories[static_cast<std::size_t>(row)].commands, m_state.Catalog());
    UpdateButtons();
}

void CCustomizeCommandsPage::FillContents(Place place)
{
    // The flag stays set through the whole rebuild, because setText and setFlags on new items emit
    // itemChanged.
    m_filling = true;
    m_contents->clear();
    const CCommandCatalog& catalog = m_state.Catalog();
    for (const ToolBarItem& entry : Layout()) {
        auto* item = new QTreeWidgetItem(m_contents);
        switch (entry.kind) {
        case ToolBarItem::Kind::Separator:
            item->setText(0, QString::fromUtf8(kSeparatorText));
            // Separators are drawn in the palette's disabled text colour.
            item->setForeground(0, m_contents->palette().brush(QPalette::Disabled, QPalette::Text));
            break;
        case ToolBarItem::Kind::Command:
            item->setIcon(0, ListIcon(entry.id));
            item->setText(0, CommandName(entry.id, catalog));
            break;
        case ToolBarItem::Kind::UserMenu:
            item->setText(0, QString::fromStdString(entry.caption));
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            for (const UINT id : entry.commands) {
                auto* child = new QTreeWidgetItem(item);
                child->setIcon(0, ListIcon(id));
                child->setText(0, CommandName(id, catalog));
            }
            break;
        }
    }
    // Expanding all shows the commands inside every user menu.
    m_contents->expandAll();
    if (QTreeWidgetItem* item = place.item >= 0 ? m_contents->topLevelItem(place.item) : nullptr) {
        // A child index that no longer exists falls back to selecting the menu itself.
        if (place.inMenu >= 0 && item->child(place.inMenu)) item = item->child(place.inMenu);
        m_contents->setCurrentItem(item);
    }
    m_filling = false;
    UpdateButtons();
}

void CCustomizeCommandsPage::UpdateButtons()
{
    // It can be called from selection signals before both controls exist.
    if (!m_contents || !m_commands) return;
    const Place place = Selected();
    const UINT command = CommandOf(m_commands->currentItem());
    int count = static_cast<int>(Layout().size());
    // Up and Down count within the menu when one of its commands is selected, and among the
    // top-level items otherwise. For example, with 4 top-level items and index 3 selected, Down is
    // disabled because 3 < 3 fails.
    if (place.inMenu >= 0) count = static_cast<int>(Layout()[static_cast<std::size_t>(place.item)].commands.size());
    const int at = place.inMenu >= 0 ? place.inMenu : place.item;
    EnableDlgItem(IDC_TOOLBAR_ADD, command != 0 && CanAdd(command));
    EnableDlgItem(IDC_TOOLBAR_REMOVE, place.item >= 0);
    EnableDlgItem(IDC_TOOLBAR_UP, place.item >= 0 && at > 0);
    EnableDlgItem(IDC_TOOLBAR_DOWN, place.item >= 0 && at < count - 1);
    EnableDlgItem(IDC_TOOLBAR_RENAME, SelectedUserMenu() != nullptr && place.inMenu < 0);
}

// Keyboard page

CCustomizeKeyboardPage::CCustomizeKeyboardPage(CCommandBarState& state, std::function<void()> applied)
    : CCustomizePage(state, std::move(applied))
{
    // Every key combination the field takes goes straight to SetPressedKey.
    RegisterControlClass("KeyCapture", [this](const kit::DLGITEMTEMPLATEINFO&, QWidget* parent) {
        return new KeyCapture(parent, [this](QKeyCombination key) { SetPressedKey(key); });
    });
}

BOOL CCustomizeKeyboardPage::OnInitDialog()
{
    m_categories = m_state.Catalog().KeyboardCategories();
    auto* categories = GetDlgItemAs<QComboBox>(IDC_KEY_CATEGORIES);
    for (const CommandCategory& category : m_categories) categories->addItem(QString::fromStdString(category.name));
    categories->setCurrentIndex(0);
    FillCommands();
    ShowPressedKey();
    return TRUE;
}

BOOL CCustomizeKeyboardPage::OnNotify(UINT id, UINT code)
{
    if (id == IDC_KEY_CATEGORIES && code == CBN_SELCHANGE) {
        FillCommands();
    } else if (id == IDC_KEY_COMMANDS && code == LBN_SELCHANGE) {
        ShowCommand();
    } else if (id == IDC_KEY_CURRENT && code == LBN_SELCHANGE) {
        // Remove is enabled only while one of the command's keys is selected.
        EnableDlgItem(IDC_KEY_REMOVE, GetDlgItemAs<QListWidget>(IDC_KEY_CURRENT)->currentItem() != nullptr);
    } else {
        return FALSE;
    }
    return TRUE;
}

BOOL CCustomizeKeyboardPage::OnCommand(UINT id)
{
    switch (id) {
    case IDC_KEY_ASSIGN: Assign(); return TRUE;
    case IDC_KEY_REMOVE: RemoveKey(); return TRUE;
    case IDC_KEY_RESET_ALL: ResetAll(); return TRUE;
    default: return CCustomizePage::OnCommand(id);
    }
}

UINT CCustomizeKeyboardPage::SelectedCommand() const
{
    return CommandOf(GetDlgItemAs<QListWidget>(IDC_KEY_COMMANDS)->currentItem());
}

void CCustomizeKeyboardPage::SetPressedKey(QKeyCombination key)
{
    m_pressed = key;
    ShowPressedKey();
}

void CCustomizeKeyboardPage::FillCommands()
{
    const int index = GetDlgItemAs<QComboBox>(IDC_KEY_CATEGORIES)->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_categories.size())) return;
    auto* commands = GetDlgItemAs<QListWidget>(IDC_KEY_COMMANDS);
    FillCommandList(commands, m_categories[static_cast<std::size_t>(index)].commands, m_state.Catalog());
    // The first command is selected at once, so its keys and description appear without a click.
    commands->setCurrentRow(0);
    ShowCommand();
}

// Each key item keeps the key's combined int, which RemoveKey reads back. The description comes
// from the string resource with the command's id, split into description and caption; only the
// description is shown. Remove is disabled because the key list is rebuilt with nothing selected.
void CCustomizeKeyboardPage::ShowCommand()
{
    const UINT command = SelectedCommand();
    auto* keys = GetDlgItemAs<QListWidget>(IDC_KEY_CURRENT);
    keys->clear();
    std::string description, caption;
    if (command != 0) {
        for (const QKeyCombination key : m_state.shortcuts.KeysOf(command)) {
            auto* item = new QListWidgetItem(QString::fromStdString(KeyText(key)), keys);
            item->setData(Qt::UserRole, key.toCombined());
        }
        std::string text;
        kit::XTPResourceManager()->LoadString(&text, command);
        kit::SplitCommandString(text, description, caption);
    }
    SetDlgItemText(IDC_KEY_DESCRIPTION, description);
    EnableDlgItem(IDC_KEY_REMOVE, FALSE);
    ShowPressedKey();
}

void CCustomizeKeyboardPage::ShowPressedKey()
{
    std::string owner;
    // With no key pressed yet, the field and the owner text stay empty.
    if (m_pressed) {
        const UINT command = m_state.shortcuts.CommandOf(*m_pressed);
        owner = command ? CommandName(command, m_state.Catalog()).toStdString()
                        : name_share::LoadResString(IDS_KEY_UNASSIGNED);
    }
    SetDlgItemText(IDC_KEY_NEW, m_pressed ? KeyText(*m_pressed) : std::string());
    SetDlgItemText(IDC_KEY_OWNER, owner);
    // Assign needs both a pressed key and a selected command.
    EnableDlgItem(IDC_KEY_ASSIGN, m_pressed && SelectedCommand() != 0);
}

// Modifier-only and reserved keys are refused with a message. A key the command already has does
// nothing. A key held by another command is assigned only after the user confirms the question
// naming both commands.
void CCustomizeKeyboardPage::Assign()
{
    const UINT command = SelectedCommand();
    if (!m_pressed || command == 0) return;
    const QString key = QString::fromStdString(KeyText(*m_pressed));
    switch (CheckShortcutKey(*m_pressed)) {
    case KeyVerdict::ModifierOnly:
        ShowAppMessage(this, name_share::LoadResText(IDS_KEY_MODIFIER_ONLY).arg(key).toStdString(), MB_ICONEXCLAMATION);
        return;
    case KeyVerdict::Reserved:
        ShowAppMessage(this, name_share::LoadResText(IDS_KEY_RESERVED).arg(key).toStdString(), MB_ICONEXCLAMATION);
        return;
    case KeyVerdict::Usable: break;
    }
    const UINT owner = m_state.shortcuts.CommandOf(*m_pressed);
    if (owner == command) return;
    if (owner != 0) {
        const CCommandCatalog& catalog = m_state.Catalog();
        const QString question = name_share::LoadResText(IDS_KEY_IN_USE)
                                     .arg(key, CommandName(owner, catalog), CommandName(command, catalog));
        if (ShowAppMessage(this, question.toStdString(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    m_state.shortcuts.Assign(*m_pressed, command);
    m_applied();
    ShowCommand();
}

void CCustomizeKeyboardPage::RemoveKey()
{
    const QListWidgetItem* item = GetDlgItemAs<QListWidget>(IDC_KEY_CURRENT)->currentItem();
    if (!item) return;
    // Rebuilds the key from the combined int stored in ShowCommand.
    m_state.shortcuts.Remove(QKeyCombination::fromCombined(item->data(Qt::UserRole).toInt()));
    m_applied();
    ShowCommand();
}

// After a yes, every shortcut is replaced by the defaults and the selected command's keys are
// shown anew.
void CCustomizeKeyboardPage::ResetAll()
{
    if (ShowAppMessage(this, name_share::LoadResString(IDS_RESET_KEYS), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    m_state.shortcuts = m_state.DefaultShortcuts();
    m_applied();
    ShowCommand();
}

// Options page

CCustomizeOptionsPage::CCustomizeOptionsPage(CCommandBarState& state, std::function<void()> applied)
    : CCustomizePage(state, std::move(applied))
{
}

BOOL CCustomizeOptionsPage::OnInitDialog()
{
    ShowOptions();
    return TRUE;
}

BOOL CCustomizeOptionsPage::OnCommand(UINT id)
{
    // Reads the check box after its click into the matching option, applies it, and shows the
    // options again. Other ids go to the base class.
    CommandBarOptions& options = m_state.options;
    switch (id) {
    case IDC_OPTION_TOOLTIPS: options.showToolTips = IsDlgButtonChecked(id) == BST_CHECKED; break;
    case IDC_OPTION_TOOLTIP_KEYS: options.shortcutsInToolTips = IsDlgButtonChecked(id) == BST_CHECKED; break;
    case IDC_OPTION_LARGE_ICONS: options.largeIcons = IsDlgButtonChecked(id) == BST_CHECKED; break;
    default: return CCustomizePage::OnCommand(id);
    }
    m_applied();
    ShowOptions();
    return TRUE;
}

void CCustomizeOptionsPage::ShowOptions()
{
    const CommandBarOptions& options = m_state.options;
    CheckDlgButton(IDC_OPTION_TOOLTIPS, options.showToolTips ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPTION_TOOLTIP_KEYS, options.shortcutsInToolTips ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPTION_LARGE_ICONS, options.largeIcons ? BST_CHECKED : BST_UNCHECKED);
    // The keys-in-tool-tips box is disabled while tool tips are off, but its stored value is kept.
    EnableDlgItem(IDC_OPTION_TOOLTIP_KEYS, options.showToolTips);
}

}  // namespace korvane

// The sheet

CDlgCustomize::CDlgCustomize(korvane::CCommandBarState& state, const std::function<void()>& applied)
    : name_share::CBaseDlg(IDD),
      m_commands(state, applied),
      m_keyboard(state, applied),
      m_options(state, applied)
{
    // The tab control of the template becomes a QTabWidget, which holds the pages.
    RegisterControlClass("SysTabControl32",
                         [](const kit::DLGITEMTEMPLATEINFO&, QWidget* parent) { return new QTabWidget(parent); });
}

// Creates each page as a child dialog from its own template and adds it as a tab titled from its
// string resource. A failed creation returns FALSE at once, and the tabs already added stay. All
// pages share the same state and applied callback, given to them in the constructor.
BOOL CDlgCustomize::OnDialogInit()
{
    auto* pages = GetDlgItemAs<QTabWidget>(IDC_CUSTOMIZE_PAGES);
    const struct {
        kit::CDialog& page;
        UINT templateId;
        unsigned title;
    } sheet[kPageCount] = {{m_commands, korvane::CCustomizeCommandsPage::IDD, IDS_CUSTOMIZE_COMMANDS},
                           {m_keyboard, korvane::CCustomizeKeyboardPage::IDD, IDS_CUSTOMIZE_KEYBOARD},
                           {m_options, korvane::CCustomizeOptionsPage::IDD, IDS_CUSTOMIZE_OPTIONS}};
    for (const auto& [page, templateId, title] : sheet) {
        if (!page.Create(templateId, this)) return FALSE;
        pages->addTab(page.GetWidget(), name_share::LoadResText(title));
    }
    return TRUE;
}
