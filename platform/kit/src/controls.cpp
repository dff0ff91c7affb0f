/*
 * Turns dialog-template items into Qt widgets. CreateControl picks a builder by the item's
 * upper-cased class name. Each builder turns the item's style bits into widget settings and
 * connects the widget's signals to Notify, which sends WM_COMMAND with the item's id and a
 * notification code to the owner window. PlaceControl then sets the geometry, with adjustments for
 * combo boxes, icons and up-down arrows. An up-down control takes the control made just before it
 * as its buddy, so that control must be created and placed first.
 */
#include "controls.h"

#include "report_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>


namespace kit {
namespace {

// These are template style bits, grouped by control class. Each TYPEMASK cuts out a type field in
// the low bits, and that field is compared as a whole number, not bit by bit.
constexpr DWORD SS_TYPEMASK = 0x1F, SS_CENTER = 1, SS_RIGHT = 2, SS_ICON = 3, SS_BLACKRECT = 4, SS_GRAYRECT = 5,
                SS_WHITERECT = 6, SS_BLACKFRAME = 7, SS_GRAYFRAME = 8, SS_WHITEFRAME = 9, SS_LEFTNOWORDWRAP = 0xC,
                SS_BITMAP = 0xE, SS_ETCHEDHORZ = 0x10, SS_ETCHEDVERT = 0x11, SS_ETCHEDFRAME = 0x12, SS_NOPREFIX = 0x80,
                SS_SUNKEN = 0x1000;
constexpr DWORD BS_TYPEMASK = 0xF, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3, BS_RADIOBUTTON = 4,
                BS_3STATE = 5, BS_AUTO3STATE = 6, BS_GROUPBOX = 7, BS_AUTORADIOBUTTON = 9;
constexpr DWORD ES_CENTER = 1, ES_RIGHT = 2, ES_MULTILINE = 4, ES_UPPERCASE = 8, ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20,
                ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
constexpr DWORD CBS_TYPEMASK = 3, CBS_DROPDOWNLIST = 3, CBS_SORT = 0x100;
constexpr DWORD LBS_NOTIFY = 1, LBS_SORT = 2, LBS_MULTIPLESEL = 8, LBS_EXTENDEDSEL = 0x800;
constexpr DWORD UDS_WRAP = 1, UDS_SETBUDDYINT = 2, UDS_ALIGNRIGHT = 4, UDS_ALIGNLEFT = 8, UDS_AUTOBUDDY = 0x10;
constexpr DWORD PBS_VERTICAL = 4;

constexpr int kIconSize = 32;

// The message is sent, not posted, so the owner has handled the notification before the widget's
// signal handler returns. The id goes in the low word and the code in the high word.
void Notify(HWND owner, WORD id, WORD code)
{
    ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(id, code), 0);
}

// Passes Enter on to the dialog, as a multi-line edit without ES_WANTRETURN does.
class EnterToDialog : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // The dialog is taken to be the edit's parent widget. A new key event goes there, and
        // returning true keeps the edit from inserting a line break.
        QWidget* dialog = static_cast<QWidget*>(watched)->parentWidget();
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QApplication::sendEvent(dialog, &copy);
        return true;
    }
};

QWidget* CreateFrame(DWORD type, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    switch (type) {
    case SS_ETCHEDHORZ: frame->setFrameStyle(QFrame::HLine | QFrame::Sunken); break;
    case SS_ETCHEDVERT: frame->setFrameStyle(QFrame::VLine | QFrame::Sunken); break;
    case SS_ETCHEDFRAME: frame->setFrameStyle(QFrame::Box | QFrame::Sunken); break;
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: {
        const QPalette::ColorRole role = type == SS_BLACKRECT ? QPalette::WindowText
                                         : type == SS_GRAYRECT ? QPalette::Mid : QPalette::Light;
        frame->setAutoFillBackground(true);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, palette.color(role));
        frame->setPalette(palette);
        break;
    }
    default: {  // black, grey and white frames: a one-pixel box in that shade
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
        const QPalette::ColorRole role = type == SS_BLACKFRAME ? QPalette::WindowText
                                         : type == SS_GRAYFRAME ? QPalette::Mid : QPalette::Light;
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, palette.color(role));
        frame->setPalette(palette);
    }
    }
    // Shapes let clicks through to the widgets beneath them.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    return frame;
}

QWidget* CreateStatic(const DLGITEMTEMPLATEINFO& item, QWidget* parent)
{
    const DWORD type = item.style & SS_TYPEMASK;
    // Types 4 to 9 and 0x10 to 0x12 are drawn shapes, not labels. All of them go to CreateFrame,
    // so its default case sees only the three frame types.
    if ((type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || (type >= SS_ETCHEDHORZ && type <= SS_ETCHEDFRAME)) {
        return CreateFrame(type, parent);
    }
    auto* label = new QLabel(parent);
    if (type == SS_ICON || type == SS_BITMAP) {
        // Icon and bitmap statics show the style's standard desktop icon, not an image named by
        // the item.
        const QIcon icon = parent->style()->standardIcon(QStyle::SP_DesktopIcon);
        label->setPixmap(icon.pixmap(kIconSize, kIconSize));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    // Without SS_NOPREFIX, LabelText reads ampersands as mnemonic marks. Plain text format shows a
    // caption that looks like markup literally.
    label->setText((item.style & SS_NOPREFIX) ? QString::fromStdString(item.caption) : LabelText(item.caption));
    label->setTextFormat(Qt::PlainText);
    const Qt::Alignment horizontal = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    // Only left, centred and right text (types 0 to 2) wraps; every other text type stays on one
    // line.
    label->setWordWrap(type != SS_LEFTNOWORDWRAP && type <= SS_RIGHT);
    // A sunken panel takes precedence over WS_BORDER's plain box.
    if (item.style & SS_SUNKEN || item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    } else if (item.style & WS_BORDER) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    return label;
}

QWidget* CreateButton(const DLGITEMTEMPLATEINFO& item, QWidget* parent, HWND owner)
{
    const QString text = QString::fromStdString(item.caption);
    const DWORD type = item.style & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    switch (type) {
    case BS_GROUPBOX: {
        auto* group = new QGroupBox(LabelText(item.caption), parent);
        // A group box only frames other controls: it lets clicks through and, because it returns
        // early, sends no notifications.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* check = new QCheckBox(text, parent);
        check->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        button = check;
        break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        button = new QRadioButton(text, parent);
        // Radio buttons do not clear one another; which one is checked is left to the owner's
        // code.
        button->setAutoExclusive(false);
        break;
    default: {
        auto* push = new QPushButton(text, parent);
        // Any type not listed above, a plain push button among them, ends here. Only
        // BS_DEFPUSHBUTTON is the default button, and with autoDefault off a focused button does
        // not become the default.
        push->setAutoDefault(false);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        button = push;
    }
    }
    // The connection belongs to the button, so it ends when the button is deleted.
    QObject::connect(button, &QAbstractButton::clicked, button, [owner, id = item.id] { Notify(owner, id, BN_CLICKED); });
    return button;
}

QWidget* CreateEdit(const DLGITEMTEMPLATEINFO& item, QWidget* parent, HWND owner)
{
    const QString text = QString::fromStdString(item.caption);
    const bool frame = (item.style & WS_BORDER) || (item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    if (item.style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(text, parent);
        edit->setReadOnly(item.style & ES_READONLY);
        // Either ES_AUTOHSCROLL or WS_HSCROLL turns wrapping off. WS_VSCROLL and WS_HSCROLL show
        // their scroll bars always or never.
        edit->setLineWrapMode((item.style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        if (!frame) edit->setFrameStyle(QFrame::NoFrame);
        if (!(item.style & ES_WANTRETURN)) edit->installEventFilter(new EnterToDialog(edit));
        // textChanged also fires when code sets the text, so EN_CHANGE follows programmatic
        // changes too.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [owner, id = item.id] { Notify(owner, id, EN_CHANGE); });
        return edit;
    }
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(item.style & ES_READONLY);
    edit->setFrame(frame);
    if (item.style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    if (item.style & ES_NUMBER) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    const DWORD align = item.style & (ES_CENTER | ES_RIGHT);
    // With both alignment bits set (3), neither value matches, so the text is left-aligned.
    edit->setAlignment((align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                       Qt::AlignVCenter);
    if (item.style & (ES_UPPERCASE | ES_LOWERCASE)) {
        const bool upper = item.style & ES_UPPERCASE;
        // textEdited fires only on the user's edits. The setText here raises EN_CHANGE once more
        // but never re-enters this handler.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, upper](const QString& t) {
            const QString cased = upper ? t.toUpper() : t.toLower();
            if (cased != t) edit->setText(cased);
        });
    }
    QObject::connect(edit, &QLineEdit::textChanged, edit, [owner, id = item.id] { Notify(owner, id, EN_CHANGE); });
    return edit;
}

QWidget* CreateComboBox(const DLGITEMTEMPLATEINFO& item, QWidget* parent, HWND owner)
{
    auto* combo = new QComboBox(parent);
    const DWORD type = item.style & CBS_TYPEMASK;
    // Only CBS_DROPDOWNLIST (3) gives a fixed list; types 1 and 2 are editable.
    combo->setEditable(type != CBS_DROPDOWNLIST);
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (item.style & CBS_SORT) combo->setInsertPolicy(QComboBox::InsertAlphabetically);
    // activated fires on the user's choice only, even when the same item is chosen again;
    // CBN_EDITCHANGE below likewise comes only from typing.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo,
                     [owner, id = item.id] { Notify(owner, id, CBN_SELCHANGE); });
    if (combo->isEditable()) {
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                         [owner, id = item.id] { Notify(owner, id, CBN_EDITCHANGE); });
    }
    return combo;
}

QWidget* CreateListBox(const DLGITEMTEMPLATEINFO& item, QWidget* parent, HWND owner)
{
    auto* list = new QListWidget(parent);
    list->setSortingEnabled(item.style & LBS_SORT);
    list->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The list is frameless unless WS_BORDER or WS_EX_CLIENTEDGE is set; unlike in CreateEdit,
    // WS_EX_STATICEDGE does not count.
    if (!(item.style & WS_BORDER) && !(item.exStyle & WS_EX_CLIENTEDGE)) list->setFrameStyle(QFrame::NoFrame);
    // LBS_EXTENDEDSEL takes precedence when both multiple-selection styles are set.
    list->setSelectionMode((item.style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                           : (item.style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                            : QAbstractItemView::SingleSelection);
    if (item.style & LBS_NOTIFY) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                         [owner, id = item.id] { Notify(owner, id, LBN_SELCHANGE); });
    }
    return list;
}

QWidget* CreateReportView(const DLGITEMTEMPLATEINFO& item, QWidget* parent, HWND owner)
{
    return new ReportView(item, owner, parent);
}

// The up-down arrows: a position within a range, written into the buddy edit as a number when
// asked to. Windows' default range runs from 100 down to 0.
class UpDownControl : public QWidget {
public:
    UpDownControl(DWORD style, QWidget* parent, QWidget* buddy) : QWidget(parent), m_style(style)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const bool up : {true, false}) {
            auto* arrow = new QToolButton(this);
            arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            arrow->setAutoRepeat(true);
            arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            layout->addWidget(arrow);
            connect(arrow, &QToolButton::clicked, this, [this, up] { Step(up ? 1 : -1); });
        }
        // The buddy is kept only with UDS_AUTOBUDDY and only when the previous control is a
        // single-line edit. The guarded pointer becomes null if that edit is deleted.
        if (style & UDS_AUTOBUDDY) m_buddy = qobject_cast<QLineEdit*>(buddy);
    }

    void AttachToBuddy()
    {
        // Runs only with a buddy and an alignment style, and relies on both widgets' geometry
        // having been set already.
        if (!m_buddy || !(m_style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
        QRect edit = m_buddy->geometry();
        const int width = geometry().width();
        if (m_style & UDS_ALIGNRIGHT) {
            // QRect::right() is the last pixel column, so the arrows end flush with the buddy. For
            // example, an edit at x 10 that is 100 wide, with arrows 16 wide, puts the arrows at x
            // 94 and leaves the edit 84 wide.
            setGeometry(edit.right() + 1 - width, edit.top(), width, edit.height());
            edit.setWidth(edit.width() - width);
        } else {
            setGeometry(edit.left(), edit.top(), width, edit.height());
            edit.setLeft(edit.left() + width);
        }
        m_buddy->setGeometry(edit);
    }

private:
    void Step(int direction)
    {
        // Up moves toward m_upper, so in the default range, 100 to 0, the up arrow lowers the
        // position.
        const int toward = m_upper >= m_lower ? direction : -direction;
        int pos = m_pos + toward;
        const int low = std::min(m_lower, m_upper), high = std::max(m_lower, m_upper);
        // Outside the range, the position wraps to the far end with UDS_WRAP and is clamped
        // otherwise. From 0 in the default range, up gives -1, which becomes 100 with wrapping and
        // stays 0 without it.
        if (pos < low || pos > high) pos = (m_style & UDS_WRAP) ? (pos < low ? high : low) : std::clamp(pos, low, high);
        m_pos = pos;
        if (m_buddy && (m_style & UDS_SETBUDDYINT)) m_buddy->setText(QString::number(m_pos));
    }

    DWORD m_style;
    QPointer<QLineEdit> m_buddy;
    int m_lower = 100;
    int m_upper = 0;
    int m_pos = 0;
};

QWidget* CreateProgress(const DLGITEMTEMPLATEINFO& item, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setOrientation((item.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    return bar;
}

}  // namespace

QString LabelText(const std::string& caption)
{
    const QString text = QString::fromStdString(caption);
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An ampersand drops out and the character after it is kept, whatever it is. So "&&" shows
        // one ampersand and "&File" shows "File"; a lone ampersand at the end disappears.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        else if (text[i] == '&') continue;
        shown.append(text[i]);
    }
    return shown;
}

std::string Upper(std::string text)
{
    // The cast to unsigned char keeps bytes above 0x7F a valid argument for toupper.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// previous is the control made before this item; only an up-down control uses it, as its buddy.
QWidget* CreateControl(const DLGITEMTEMPLATEINFO& item, QWidget* parent, HWND owner, QWidget* previous)
{
    const std::string className = Upper(item.className);
    if (className == "BUTTON") return CreateButton(item, parent, owner);
    if (className == "EDIT") return CreateEdit(item, parent, owner);
    if (className == "COMBOBOX") return CreateComboBox(item, parent, owner);
    if (className == "LISTBOX") return CreateListBox(item, parent, owner);
    if (className == "SYSLISTVIEW32") return CreateReportView(item, parent, owner);
    if (className == "MSCTLS_UPDOWN32") return new UpDownControl(item.style, parent, previous);
    if (className == "MSCTLS_PROGRESS32") return CreateProgress(item, parent);
    // Any other class becomes a text label. Its style bits are not static types, so the type field
    // is cleared to 0 and the label shows wrapping left-aligned text. Low bits of 4, for example,
    // would otherwise give a black rectangle.
    DLGITEMTEMPLATEINFO text = item;
    if (className != "STATIC") text.style &= ~SS_TYPEMASK;
    return CreateStatic(text, parent);
}

void PlaceControl(QWidget* control, const DLGITEMTEMPLATEINFO& item, const QRect& rect)
{
    control->setGeometry(rect);
    // A combo box keeps the template's width but takes its own preferred height.
    if (qobject_cast<QComboBox*>(control)) {
        control->resize(rect.width(), control->sizeHint().height());
    } else if (Upper(item.className) == "STATIC" && (item.style & SS_TYPEMASK) == SS_ICON) {
        // A static icon keeps the 32-by-32 size of its pixmap, whatever size the template gives.
        control->resize(kIconSize, kIconSize);
    } else if (auto* upDown = dynamic_cast<UpDownControl*>(control)) {
        upDown->AttachToBuddy();
    }
}

}  // namespace kit
