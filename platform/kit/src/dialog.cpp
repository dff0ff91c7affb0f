/*
 * Builds a Qt dialog from a dialog template. The template's font gives the dialog units, and the
 * units give pixel rectangles for the window and each control. Each control is made by a factory
 * registered for its id, else one registered for its class name, else the standard control
 * factory. CDialog keeps the built controls in m_controls in template order, and the item
 * accessors (text, check state, enabling) find them there by id. DialogWidget sends keys and the
 * close box to the dialog's handle as messages; OnClose turns a close into an IDCANCEL command,
 * and OnCommand maps IDOK and IDCANCEL to OnOK and OnCancel, which end the dialog.
 */
#include "kit/dialog.h"

#include "controls.h"
#include "frame.h"
#include "tool_placement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

namespace kit {
namespace {

// The low four bits of a button's style hold its type; only the default push button and the two
// radio types are looked at here.
constexpr DWORD BS_TYPEMASK = 0xF, BS_DEFPUSHBUTTON = 1, BS_AUTORADIOBUTTON = 9, BS_RADIOBUTTON = 4;
constexpr int kMaxFontPoints = 72;

// Rounds to nearest with the product in 64 bits, so large coordinates cannot overflow int; e.g.
// MulDiv(10, 7, 4) = (70 + 2) / 4 = 18.
int MulDiv(int number, int numerator, int denominator)
{
    return static_cast<int>((static_cast<long long>(number) * numerator + denominator / 2) / denominator);
}

// Case-insensitive, so "button" and "Button" both match "BUTTON".
bool IsClass(const DLGITEMTEMPLATEINFO& item, const char* name)
{
    return QString::fromStdString(item.className).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// E.g. style 0x50010009 masked with 0xF gives 9, an auto radio button.
bool IsRadio(const DLGITEMTEMPLATEINFO& item)
{
    const DWORD type = item.style & BS_TYPEMASK;
    return IsClass(item, "BUTTON") && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON);
}

// The family standing for a Windows face: fixed-pitch and serif faces keep their role,
// everything else (the dialog faces, Chinese faces) is the sans-serif face with CJK glyphs.
QString FamilyFor(const std::string& face)
{
    // Lower-cased so that matching ignores case; the fixed-pitch list is tried first, so a face
    // naming a word from both lists counts as fixed-pitch.
    const QString name = QString::fromStdString(face).toLower();
    for (const char* fixed : {"courier", "fixedsys", "terminal", "console", "consolas", "mono"}) {
        if (name.contains(QLatin1String(fixed))) return QStringLiteral("WenQuanYi Micro Hei Mono");
    }
    for (const char* serif : {"times", "georgia", "garamond", "roman"}) {
        if (name.contains(QLatin1String(serif))) return QStringLiteral("DejaVu Serif");
    }
    return QStringLiteral("WenQuanYi Micro Hei");
}

}  // namespace

// The Qt side of a dialog: keys, close box and the end of a modal run. It reaches its dialog
// through the handle only, so a widget that outlives its dialog (deleted later) does nothing.
class DialogWidget : public QDialog {
public:
    // The handle may be null here; Build sets it through SetHandle once the dialog has one.
    DialogWidget(HWND dialog, QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), m_dialog(dialog) {}
    void SetHandle(HWND dialog) { m_dialog = dialog; }

protected:
    // QDialog's own Escape and Enter handling is bypassed, so the dialog's commands, not a direct
    // reject or default-button click, decide how it ends.
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Escape:
            ::SendMessage(m_dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A handle that does not map to a CDialog swallows the key.
            if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(m_dialog))) dialog->OnEnterKey();
            return;
        default:
            QDialog::keyPressEvent(event);
        }
    }

    // The close box, and Qt closing every window when the application quits, ask the dialog; the
    // event is refused only when the dialog stays up, so that a quit goes on once it has closed.
    void closeEvent(QCloseEvent* event) override
    {
        ::SendMessage(m_dialog, WM_CLOSE, 0, 0);
        // Visibility after the message tells whether the dialog ended or hid itself; a dialog
        // still showing refuses the close.
        event->setAccepted(!isVisible());
    }

private:
    HWND m_dialog;
};

// x and width are in quarters of baseX, y and height in eighths of baseY; negative sizes become 0.
// With baseX 7 and baseY 16, x 10 gives 18 pixels and y 20 gives 40.
QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return QRect(MulDiv(x, baseX, 4), MulDiv(y, baseY, 8), MulDiv(std::max(cx, 0), baseX, 4),
                 MulDiv(std::max(cy, 0), baseY, 8));
}

QFont DialogFont(const DLGTEMPLATEINFO& dialogTemplate)
{
    QFont font(FamilyFor(dialogTemplate.fontFace));
    // A zero or negative size becomes 1 point, anything above 72 becomes 72.
    const int points = std::clamp(dialogTemplate.fontSize, 1, kMaxFontPoints);
    // Points to pixels at 96 per inch: 8 points gives MulDiv(8, 96, 72) = 11.
    font.setPixelSize(MulDiv(points, 96, 72));
    return font;
}

DialogUnits DialogUnitsFor(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters span twice the average width per 26, and +1 then /2 rounds; an advance of 364
    // gives 364 / 26 = 14, then (14 + 1) / 2 = 7.
    return DialogUnits{(alphabet / 26 + 1) / 2, metrics.height()};
}

BOOL CDialog::InitModalIndirect(const DLGTEMPLATEINFO* dialogTemplate)
{
    m_lpDialogTemplate = dialogTemplate;
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    // A template given through InitModalIndirect wins over the resource id.
    const DLGTEMPLATEINFO* dialogTemplate = m_lpDialogTemplate ? m_lpDialogTemplate : GetModule().FindDialog(m_nIDTemplate);
    if (!dialogTemplate) return -1;
    // Must be set before Build, which picks the parent and modality from it; m_ended is reset so
    // an earlier run's end cannot skip exec.
    m_modal = true;
    m_ended = false;
    if (!Build(*dialogTemplate, nullptr)) {
        m_modal = false;
        return -1;
    }
    auto* widget = static_cast<QDialog*>(GetWidget());
    // A dialog ended while it was being built (in OnInitDialog) never shows.
    const INT_PTR result = m_ended ? m_nModalResult : widget->exec();
    // Reached on both paths, so the window never outlives a modal run.
    DestroyWindow();
    m_modal = false;
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* parent)
{
    m_nIDTemplate = nIDTemplate;
    const DLGTEMPLATEINFO* dialogTemplate = GetModule().LoadDialogTemplate(nIDTemplate);
    return dialogTemplate ? CreateIndirect(*dialogTemplate, parent) : FALSE;
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATEINFO& dialogTemplate, CWnd* parent)
{
    if (!Build(dialogTemplate, parent)) return FALSE;
    // Without WS_VISIBLE the caller shows the dialog itself.
    if (dialogTemplate.style & WS_VISIBLE) GetWidget()->show();
    return TRUE;
}

BOOL CDialog::Build(const DLGTEMPLATEINFO& dialogTemplate, CWnd* parent)
{
    // A dialog that already has a handle is not built again.
    if (GetSafeHwnd()) return FALSE;
    // Only WS_CHILD without WS_POPUP makes an embedded widget.
    const bool child = (dialogTemplate.style & WS_CHILD) && !(dialogTemplate.style & WS_POPUP);
    // Without an explicit parent, a modal dialog takes the active window and a modeless one has
    // none.
    QWidget* parentWidget = parent ? parent->GetWidget() : (m_modal ? QApplication::activeWindow() : nullptr);
    auto* widget = new DialogWidget(nullptr, parentWidget, child ? Qt::Widget : Qt::Dialog);
    if (child) {
        widget->setWindowFlags(Qt::Widget);  // QDialog adds Qt::Dialog on construction
    } else {
        const DWORD style = dialogTemplate.style;
        // A modeless window without owner is nobody's dialog: it stands on the desktop with a
        // task-bar entry of its own, from which a user brings it back when another window covers it.
        const Qt::WindowType type = parentWidget || m_modal ? Qt::Dialog : Qt::Window;
        SetDialogFrame(*widget,
                       {(style & WS_SYSMENU) != 0, (style & WS_MINIMIZEBOX) != 0, (style & WS_MAXIMIZEBOX) != 0}, type);
    }
    widget->setModal(m_modal);
    const QFont font = DialogFont(dialogTemplate);
    widget->setFont(font);
    widget->setWindowTitle(QString::fromStdString(dialogTemplate.caption));
    const DialogUnits units = DialogUnitsFor(font);
    m_templateRect = units.ToPixels(dialogTemplate.x, dialogTemplate.y, dialogTemplate.cx, dialogTemplate.cy);
    // Only WS_THICKFRAME leaves the size free; otherwise it is fixed.
    if (dialogTemplate.style & WS_THICKFRAME) {
        widget->resize(m_templateRect.size());
    } else {
        widget->setFixedSize(m_templateRect.size());
    }
    if (child) widget->move(m_templateRect.topLeft());
    // The handle comes before the controls, since BuildControl passes it as the owner of their
    // notifications.
    CreateHandle(widget);
    widget->SetHandle(GetSafeHwnd());

    m_controls.clear();
    m_controls.reserve(dialogTemplate.items.size());
    // Stays IDOK unless a BS_DEFPUSHBUTTON appears; only the first such button replaces it.
    m_nDefID = IDOK;
    QWidget* previous = nullptr;
    QButtonGroup* radios = nullptr;
    for (const DLGITEMTEMPLATEINFO& item : dialogTemplate.items) {
        QWidget* control = BuildControl(item, widget, previous);
        const QRect rect = units.ToPixels(item.x, item.y, item.cx, item.cy);
        PlaceControl(control, item, rect);
        control->setEnabled(!(item.style & WS_DISABLED));
        control->setVisible(item.style & WS_VISIBLE);
        control->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        // WS_GROUP starts a new exclusive group; without it, radios separated by other controls
        // still share one group.
        if (item.style & WS_GROUP) radios = nullptr;
        if (IsRadio(item)) {
            if (!radios) radios = new QButtonGroup(widget);
            radios->addButton(static_cast<QAbstractButton*>(control));
        }
        if (IsClass(item, "BUTTON") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && m_nDefID == IDOK) m_nDefID = item.id;
        // Only tab-stop controls are chained, each after the control made just before it.
        if (previous && (item.style & WS_TABSTOP)) QWidget::setTabOrder(previous, control);
        m_controls.push_back(Control{item, control});
        previous = control;
    }
    // The first control lies on top, as in a dialog's z-order.
    for (const Control& control : m_controls) control.widget->lower();

    // A modal dialog with a parent is centred on it; other top-level dialogs take the template
    // position, then the tool-window placement if there is a tool host.
    if (!child && parentWidget && m_modal) {
        widget->move(parentWidget->geometry().center() - widget->rect().center());
    } else if (!child) {
        widget->move(m_templateRect.topLeft());
        if (m_toolHost) PlaceToolWindow(*widget, m_toolHost);
    }
    // TRUE moves focus to the first enabled control with WS_TABSTOP and WS_VISIBLE in its template
    // style; FALSE leaves focus as OnInitDialog set it.
    if (OnInitDialog()) {
        const auto first = std::find_if(m_controls.begin(), m_controls.end(), [](const Control& c) {
            return c.widget && c.widget->isEnabled() && (c.item.style & WS_TABSTOP) && (c.item.style & WS_VISIBLE);
        });
        if (first != m_controls.end()) first->widget->setFocus();
    }
    return TRUE;
}

QWidget* CDialog::BuildControl(const DLGITEMTEMPLATEINFO& item, QWidget* parent, QWidget* previous) const
{
    // Id factories win over class factories; only the standard factory gets previous and the owner
    // handle.
    if (const auto byId = m_idFactories.find(item.id); byId != m_idFactories.end()) return byId->second(item, parent);
    if (const auto byClass = m_classFactories.find(Upper(item.className)); byClass != m_classFactories.end()) {
        return byClass->second(item, parent);
    }
    return CreateControl(item, parent, GetSafeHwnd(), previous);
}

void CDialog::RegisterControlClass(const std::string& className, ControlFactory factory)
{
    // Upper-cased keys make "edit" and "Edit" the same slot; a later registration replaces an
    // earlier one.
    m_classFactories[Upper(className)] = std::move(factory);
}

void CDialog::RegisterControl(UINT id, ControlFactory factory)
{
    m_idFactories[id] = std::move(factory);
}

void CDialog::OnEnterKey()
{
    // A focused push button clicks itself; otherwise the default id is clicked, IDOK when the
    // template has no default button.
    QWidget* focus = GetWidget() ? GetWidget()->focusWidget() : nullptr;
    if (auto* push = qobject_cast<QPushButton*>(focus)) {
        push->click();
        return;
    }
    ::SendMessage(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_nDefID), BN_CLICKED), 0);
}

void CDialog::EndDialog(int result)
{
    auto* widget = static_cast<QDialog*>(GetWidget());
    if (!widget) return;
    // m_ended lets DoModal skip exec when this runs during OnInitDialog; done ends a running exec
    // with result.
    if (m_modal) {
        m_ended = true;
        m_nModalResult = result;
        widget->done(result);
    } else {
        // A modeless dialog is only hidden; its window stays.
        widget->hide();
    }
}

// TRUE lets Build give focus to the first tab stop.
BOOL CDialog::OnInitDialog()
{
    return TRUE;
}

void CDialog::OnClose()
{
    ::SendMessage(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// FALSE for any id but IDOK and IDCANCEL.
BOOL CDialog::OnCommand(UINT id)
{
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

QWidget* CDialog::GetDlgItem(int id) const
{
    // Ids compare as WORD, so 0x10001 finds item 1; no match gives null.
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [id](const Control& c) { return c.item.id == static_cast<WORD>(id); });
    return it == m_controls.end() ? nullptr : it->widget.data();
}

void CDialog::SetDlgItemText(int id, const std::string& text)
{
    QWidget* control = GetDlgItem(id);
    const QString value = QString::fromStdString(text);
    // Labels and group boxes get the text through LabelText, so "&Name" shows as "Name"; a missing
    // id changes nothing.
    if (auto* line = qobject_cast<QLineEdit*>(control)) line->setText(value);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->setPlainText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable()) combo->setEditText(value);
    else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(LabelText(text));
    else if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(LabelText(text));
    else if (control) control->setWindowTitle(value);
}

std::string CDialog::GetDlgItemText(int id) const
{
    QWidget* control = GetDlgItem(id);
    // A label returns its shown text, so one set to "&Name" reads back "Name".
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text().toStdString();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->toPlainText().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().toStdString();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
    if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title().toStdString();
    return control ? control->windowTitle().toStdString() : std::string();
}

void CDialog::CheckDlgButton(int id, UINT check)
{
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id))) {
        // Only check boxes take the indeterminate state; other buttons are checked just for
        // BST_CHECKED.
        box->setCheckState(check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
    } else if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
        button->setChecked(check == BST_CHECKED);
    }
}

UINT CDialog::IsDlgButtonChecked(int id) const
{
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id))) {
        return box->checkState() == Qt::Checked ? BST_CHECKED : box->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : BST_UNCHECKED;
    }
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    // A missing or non-button control reads as unchecked.
    return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CDialog::EnableDlgItem(int id, BOOL enable)
{
    // A missing id is ignored.
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable != FALSE);
}

}  // namespace kit
