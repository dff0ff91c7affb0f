/*
 * Reads and writes the user's command-bar customisation as flat strings in one profile section,
 * and decides which keys may be shortcuts. Save turns each part into text: toolbar layouts as
 * comma-separated items, user menus and shortcut entries with colon-separated fields, and captions
 * and key names percent-encoded so their commas and colons never split a value. Load reads back
 * only when the stored version matches, and it reads each value whole or not at all. A damaged
 * value leaves that part as the constructor's defaults, or as whatever an earlier Load set. The
 * shortcut table maps Qt's combined key integers to command ids.
 */
#include "CommandBarState.h"

#include "kit/profile.h"
#include "kit/resources.h"
#include "name_share/Helpers.h"

#include <QByteArray>
#include <QKeySequence>
#include <QStringDecoder>

#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

namespace korvane {
namespace {

// The profile's text form. Version tells this form from earlier ones, which are not read.
constexpr const char* kVersionKey = "Version";
// Load compares the stored Version with exactly this text; any other value, or none, makes Load
// read nothing.
constexpr const char* kVersion = "1";
constexpr const char* kToolTipsKey = "ShowToolTips";
constexpr const char* kToolTipKeysKey = "ShortcutsInToolTips";
constexpr const char* kLargeIconsKey = "LargeIcons";
constexpr const char* kToolBarKeyPrefix = "ToolBar";
constexpr const char* kMainDockKey = "MainToolBarDock";
constexpr const char* kShortcutsKey = "Shortcuts";
constexpr std::string_view kUserMenuPrefix = "menu:";
constexpr char kItemSeparator = ',';
constexpr char kFieldSeparator = ':';
// Bounds on what is read: longer values and longer lists are damage, not a layout.
constexpr std::size_t kMaxValueLength = 8192;
constexpr std::size_t kMaxItems = 256;

struct DockName {
    Qt::ToolBarArea area;
    const char* name;
};
// Save writes, and Load accepts, only these four names; an area not listed is not written, and an
// unknown name read back leaves mainToolBarArea as it was.
constexpr DockName kDockNames[] = {{Qt::TopToolBarArea, "top"},
                                   {Qt::BottomToolBarArea, "bottom"},
                                   {Qt::LeftToolBarArea, "left"},
                                   {Qt::RightToolBarArea, "right"}};

// Always returns at least one part and keeps empty ones: "a,,b" gives "a", "" and "b", and ""
// gives one empty part, which ParseId then refuses unless the caller handled empty text first.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// A command id written by Save: decimal digits only, within the range of ids.
std::optional<UINT> ParseId(std::string_view text)
{
    unsigned value = 0;
    // from_chars takes no sign or space, and the end check refuses trailing text, so "12" and
    // "012" pass while "12 " and "-1" fail; "65536" fails the bound.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) return std::nullopt;
    return value;
}

std::string Encode(const std::string& text)
{
    // Percent-encodes every byte outside the unreserved set except '+', so ',' and ':' in a
    // caption become %2C and %3A and cannot split a value, while a key name such as "Ctrl+S" stays
    // as written.
    return QByteArray::fromStdString(text).toPercentEncoding(QByteArrayLiteral("+")).toStdString();
}

std::string Decode(std::string_view text)
{
    // Reverses Encode; any input yields bytes, and what they mean is checked by the caller (UTF-8
    // for captions, key parsing for shortcuts).
    return QByteArray::fromPercentEncoding(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

// The profile's value of key in the CommandBars section, when it is there and not too long.
std::optional<std::string> ReadValue(const kit::ProfileFile& profile, const std::string& key)
{
    std::string value;
    // A failed profile read and an overlong value are treated alike: the key counts as absent.
    if (!profile.Read(CCommandBarState::kSection, key, value) || value.size() > kMaxValueLength) return std::nullopt;
    return value;
}

void ReadFlag(const kit::ProfileFile& profile, const char* key, bool& flag)
{
    const std::optional<std::string> value = ReadValue(profile, key);
    // Only exactly "0" or "1" change the flag; an absent value compares unequal to both, so it
    // leaves the default, as does any other text such as "true".
    if (value == "0" || value == "1") flag = *value == "1";
}

std::string ToolBarKey(UINT toolBar)
{
    // Toolbar 5 is stored under "ToolBar5".
    return kToolBarKeyPrefix + std::to_string(toolBar);
}

std::string Format(const ToolBarLayout& layout)
{
    // Separators write their id 0 and commands their id; a user menu writes the prefix, its
    // encoded caption and each command after a colon, so a separator, command 7 and a menu "Tools"
    // holding 3 and 4 give "0,7,menu:Tools:3:4".
    std::string text;
    for (const ToolBarItem& item : layout) {
        if (!text.empty()) text += kItemSeparator;
        if (item.kind != ToolBarItem::Kind::UserMenu) {
            text += std::to_string(item.id);
            continue;
        }
        text += std::string(kUserMenuPrefix) + Encode(item.caption);
        for (const UINT id : item.commands) text += kFieldSeparator + std::to_string(id);
    }
    return text;
}

// Reads a layout of toolbar frame's commands. Commands that are unknown, of the other frame or
// there already are left out; a malformed item makes the whole value unreadable.
class LayoutReader {
public:
    // One reader serves one toolbar value: m_onBar collects the commands already placed across all
    // its items, so a fresh reader is needed for each value.
    LayoutReader(const CCommandCatalog& catalog, CommandFrame frame) : m_catalog(catalog), m_frame(frame) {}

    std::optional<ToolBarLayout> Read(std::string_view text)
    {
        ToolBarLayout layout;
        // An empty value is a readable, empty toolbar, unlike a missing one, which keeps the
        // current layout.
        if (text.empty()) return layout;
        const std::vector<std::string_view> items = Split(text, kItemSeparator);
        // Too many items make the whole value unreadable rather than truncating it.
        if (items.size() > kMaxItems) return std::nullopt;
        for (const std::string_view item : items) {
            // Items starting "menu:" are user menus; all others must be bare ids, so an empty item
            // (from ",,") makes the value unreadable.
            const bool read = item.starts_with(kUserMenuPrefix)
                                  ? ReadUserMenu(item.substr(kUserMenuPrefix.size()), layout)
                                  : ReadCommand(item, layout);
            if (!read) return std::nullopt;
        }
        return layout;
    }

private:
    // A known id that belongs to the other frame is dropped, not an error, so a layout survives
    // commands that moved or disappeared.
    bool Belongs(UINT id) const { return m_catalog.IsKnown(id) && m_catalog.FrameOf(id) == m_frame; }

    bool ReadCommand(std::string_view text, ToolBarLayout& layout)
    {
        const std::optional<UINT> id = ParseId(text);
        if (!id) return false;
        // Id 0 is a separator and may repeat; a command already on this bar, or not belonging to
        // it, is skipped while the item still counts as read.
        if (*id == 0) {
            layout.push_back(ToolBarItem::Separator());
        } else if (Belongs(*id) && m_onBar.insert(*id).second) {
            layout.push_back(ToolBarItem::Command(*id));
        }
        return true;
    }

    bool ReadUserMenu(std::string_view text, ToolBarLayout& layout)
    {
        const std::vector<std::string_view> fields = Split(text, kFieldSeparator);
        // Split yields at least one field, so front() is the caption even for "menu:" with nothing
        // after it, which then fails as empty.
        const std::string bytes = Decode(fields.front());
        // The stateless decoder reports bytes that are not valid UTF-8 through hasError, failing
        // the whole value; the length limit counts QString's UTF-16 units.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString caption = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (utf8.hasError() || caption.isEmpty() || caption.size() > kMaxUserMenuCaption) return false;
        ToolBarItem menu = ToolBarItem::UserMenu(caption.toStdString());
        std::set<UINT> inMenu;
        // Menu commands must also be buttons and are deduplicated only within this menu, apart
        // from m_onBar, so a command can be both on the bar and in a menu; a menu left with no
        // commands is still kept.
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const std::optional<UINT> id = ParseId(fields[i]);
            if (!id) return false;
            if (Belongs(*id) && m_catalog.IsButton(*id) && inMenu.insert(*id).second) menu.commands.push_back(*id);
        }
        layout.push_back(std::move(menu));
        return true;
    }

    const CCommandCatalog& m_catalog;
    CommandFrame m_frame;
    std::set<UINT> m_onBar;
};

std::string Format(const CShortcutTable& table)
{
    std::string text;
    for (const auto& [key, command] : table.Entries()) {
        if (!text.empty()) text += kItemSeparator;
        // Keys are written in Qt's portable text, which does not change with the interface
        // language, then encoded: command 7 on Ctrl+S gives "7:Ctrl+S".
        const std::string keyText =
            QKeySequence(QKeyCombination::fromCombined(key)).toString(QKeySequence::PortableText).toStdString();
        text += std::to_string(command) + kFieldSeparator + Encode(keyText);
    }
    return text;
}

// One key combination in Qt's portable text; nothing for any other text.
std::optional<QKeyCombination> ParseKey(const std::string& text)
{
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
    // Text with several keys, nothing parseable, or a key Qt does not know is refused: "Ctrl+S"
    // passes, "Ctrl+K, Ctrl+S" does not.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) return std::nullopt;
    return sequence[0];
}

bool IsUsable(QKeyCombination key)
{
    return CheckShortcutKey(key) == KeyVerdict::Usable;
}

// Reads the shortcuts. Entries of unknown commands or of keys that cannot be shortcuts are left
// out; a key given to two commands keeps its default; a malformed entry (a key included) makes
// the whole value unreadable.
std::optional<CShortcutTable> ReadShortcuts(std::string_view text, const CCommandCatalog& catalog,
                                            const CShortcutTable& defaults)
{
    CShortcutTable table;
    if (text.empty()) return table;
    const std::vector<std::string_view> entries = Split(text, kItemSeparator);
    if (entries.size() > kMaxItems) return std::nullopt;
    std::set<int> seen, twice;
    for (const std::string_view entry : entries) {
        // The first colon splits the command from the key, since Save encoded any colon inside the
        // key; an entry with no colon fails even though ParseId has seen the whole entry.
        const std::size_t colon = entry.find(kFieldSeparator);
        const std::optional<UINT> command = ParseId(entry.substr(0, colon));
        if (colon == std::string_view::npos || !command) return std::nullopt;
        const std::optional<QKeyCombination> key = ParseKey(Decode(entry.substr(colon + 1)));
        if (!key) return std::nullopt;
        // Well-formed entries that cannot be used are skipped without spoiling the rest: a
        // reserved or modifier-only key, or a command the catalog does not treat as a button.
        if (!IsUsable(*key) || !catalog.IsButton(*command)) continue;
        // A key met again is noted while Assign lets the later entry win for now; skipped entries
        // never reach seen, so they cannot make a key count as doubled.
        if (!seen.insert(key->toCombined()).second) twice.insert(key->toCombined());
        table.Assign(*key, *command);
    }
    // Each doubled key loses every stored command and falls back to its default command, or to
    // none: with "5:Ctrl+S,6:Ctrl+S" and Ctrl+S defaulting to 9, Ctrl+S sends 9.
    for (const int key : twice) {
        const QKeyCombination combination = QKeyCombination::fromCombined(key);
        table.Remove(combination);
        if (const UINT command = defaults.CommandOf(combination)) table.Assign(combination, command);
    }
    return table;
}

bool IsModifier(Qt::Key key)
{
    // Key_unknown is counted with the modifiers, so CheckShortcutKey reports it as ModifierOnly,
    // not Usable.
    if (static_cast<int>(key) == 0) return true;  // no key besides the modifiers
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_unknown: return true;
    default: return false;
    }
}

Qt::KeyboardModifiers ModifierOf(Qt::Key key)
{
    // Turns a pressed modifier key into its flag, so KeyText can name it even when the desktop
    // leaves it out of the modifiers; AltGr counts as Alt, and the Super and Hyper keys count as
    // Meta.
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return Qt::MetaModifier;
    default: return Qt::NoModifier;
    }
}

// Keys that move the focus, answer a dialog or lock the keyboard, whatever the modifiers.
bool IsInterfaceKey(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Print: return true;
    default: return false;
    }
}

// Keys the desktops take for windows and the session.
bool IsDesktopKey(QKeyCombination key)
{
    // Built once, on first use; besides these combinations, any key with Meta held and Ctrl+Alt
    // with F1 to F12 are reserved too.
    static const std::set<int> taken = {
        QKeyCombination(Qt::AltModifier, Qt::Key_F1).toCombined(),
        QKeyCombination(Qt::AltModifier, Qt::Key_F2).toCombined(),
        QKeyCombination(Qt::AltModifier, Qt::Key_F4).toCombined(),
        QKeyCombination(Qt::AltModifier, Qt::Key_F7).toCombined(),
        QKeyCombination(Qt::AltModifier, Qt::Key_F8).toCombined(),
        QKeyCombination(Qt::AltModifier, Qt::Key_Space).toCombined(),
        QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Delete).toCombined(),
        QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Backspace).toCombined(),
    };
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    const bool virtualTerminal =
        modifiers == (Qt::ControlModifier | Qt::AltModifier) && key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F12;
    return modifiers.testFlag(Qt::MetaModifier) || virtualTerminal || taken.count(key.toCombined()) != 0;
}

}  // namespace

ToolBarLayout LayoutOf(const std::vector<UINT>& buttons)
{
    ToolBarLayout layout;
    // Id 0 becomes a separator and every other id a command, without checking the catalog.
    for (const UINT id : buttons) layout.push_back(id == 0 ? ToolBarItem::Separator() : ToolBarItem::Command(id));
    return layout;
}

KeyVerdict CheckShortcutKey(QKeyCombination key)
{
    // The modifier test comes first, so Meta pressed alone reports ModifierOnly, even though Meta
    // would otherwise make it Reserved.
    if (IsModifier(key.key())) return KeyVerdict::ModifierOnly;
    if (IsInterfaceKey(key.key()) || IsDesktopKey(key)) return KeyVerdict::Reserved;
    return KeyVerdict::Usable;
}

std::string KeyText(QKeyCombination key)
{
    if (IsModifier(key.key())) {
        // Modifiers pressed alone (the desktop may leave out the one being pressed): named as Qt
        // names them before a key, without the key.
        const QString stand = QStringLiteral("+A");
        // The key's own modifier is added to the flags, Key_A is appended, and the trailing "+A"
        // is cut: Key_Control alone gives "Ctrl+A", then "Ctrl"; native text that does not end in
        // "+A" yields an empty string.
        const QKeyCombination withStand(key.keyboardModifiers() | ModifierOf(key.key()), Qt::Key_A);
        QString text = QKeySequence(withStand).toString(QKeySequence::NativeText);
        return text.endsWith(stand) ? text.chopped(stand.size()).toStdString() : std::string();
    }
    return QKeySequence(key).toString(QKeySequence::NativeText).toStdString();
}

CShortcutTable CShortcutTable::FromAccelerators(UINT id, const CCommandCatalog& catalog)
{
    CShortcutTable table;
    std::vector<kit::ACCELINFO> entries;
    // Entries whose key text is not one portable-text key, is not usable, or names a non-button
    // command are dropped; a key listed twice keeps its last command, because Assign overwrites.
    kit::FindModuleAccelerators(id, entries);
    for (const kit::ACCELINFO& entry : entries) {
        const std::optional<QKeyCombination> key = ParseKey(entry.key);
        if (key && IsUsable(*key) && catalog.IsButton(entry.command)) table.Assign(*key, entry.command);
    }
    return table;
}

UINT CShortcutTable::CommandOf(QKeyCombination key) const
{
    const auto it = m_commands.find(key.toCombined());
    return it == m_commands.end() ? 0 : it->second;
}

std::vector<QKeyCombination> CShortcutTable::KeysOf(UINT command) const
{
    std::vector<QKeyCombination> keys;
    // A linear scan of the map, so keys come back in ascending order of their combined value, not
    // in the order they were assigned.
    for (const auto& [key, owner] : m_commands)
        if (owner == command) keys.push_back(QKeyCombination::fromCombined(key));
    return keys;
}

void CShortcutTable::Assign(QKeyCombination key, UINT command)
{
    m_commands[key.toCombined()] = command;
}

void CShortcutTable::Remove(QKeyCombination key)
{
    m_commands.erase(key.toCombined());
}

CCommandBarState::CCommandBarState(const CCommandCatalog& catalog) : m_catalog(catalog)
{
    // Every toolbar the catalog lists gets its resource layout here; Load and Save work only over
    // these ids, so a stored layout for an unlisted toolbar is never read.
    for (const UINT toolBar : CCommandCatalog::ToolBars()) toolBars[toolBar] = DefaultLayout(toolBar);
    shortcuts = DefaultShortcuts();
}

ToolBarLayout CCommandBarState::DefaultLayout(UINT toolBar) const
{
    return LayoutOf(m_catalog.DefaultButtons(toolBar));
}

CShortcutTable CCommandBarState::DefaultShortcuts() const
{
    return CShortcutTable::FromAccelerators(kMainAccelerators, m_catalog);
}

void CCommandBarState::Load(const std::string& path)
{
    const kit::ProfileFile profile(path);
    if (ReadValue(profile, kVersionKey) != kVersion) return;
    ReadFlag(profile, kToolTipsKey, options.showToolTips);
    ReadFlag(profile, kToolTipKeysKey, options.shortcutsInToolTips);
    ReadFlag(profile, kLargeIconsKey, options.largeIcons);
    // Each toolbar uses a new reader bound to its own frame; a missing or unreadable value keeps
    // that toolbar's current layout and does not stop the others.
    for (auto& [toolBar, layout] : toolBars) {
        const std::optional<std::string> text = ReadValue(profile, ToolBarKey(toolBar));
        LayoutReader reader(m_catalog, CCommandCatalog::FrameOfToolBar(toolBar));
        if (const std::optional<ToolBarLayout> read = text ? reader.Read(*text) : std::nullopt) layout = *read;
    }
    if (const std::optional<std::string> dock = ReadValue(profile, kMainDockKey)) {
        for (const DockName& name : kDockNames)
            if (*dock == name.name) mainToolBarArea = name.area;
    }
    if (const std::optional<std::string> text = ReadValue(profile, kShortcutsKey)) {
        // Doubled keys in the stored table fall back to the resource defaults, made anew here, not
        // to the table in use.
        if (std::optional<CShortcutTable> read = ReadShortcuts(*text, m_catalog, DefaultShortcuts())) shortcuts = *read;
    }
}

bool CCommandBarState::Save(const std::string& path) const
{
    std::vector<std::pair<std::string, std::string>> entries = {
        {kVersionKey, kVersion},
        {kToolTipsKey, options.showToolTips ? "1" : "0"},
        {kToolTipKeysKey, options.shortcutsInToolTips ? "1" : "0"},
        {kLargeIconsKey, options.largeIcons ? "1" : "0"},
    };
    // Every toolbar is written, even one equal to its default, so the profile holds a full state.
    for (const auto& [toolBar, layout] : toolBars) entries.emplace_back(ToolBarKey(toolBar), Format(layout));
    for (const DockName& name : kDockNames)
        if (name.area == mainToolBarArea) entries.emplace_back(kMainDockKey, name.name);
    entries.emplace_back(kShortcutsKey, Format(shortcuts));
    std::error_code error;
    // The error_code overload throws nothing when the folder cannot be made; the result comes from
    // the write alone.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return kit::WriteProfileStrings(path, kSection, entries);
}

}  // namespace korvane
