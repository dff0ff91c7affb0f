// Whether the texts of a window show whole in their controls: each text measured with its
// control's font metrics against the room the style lays out for it.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

// The part of a combo box's text field that its longest entry needs and does not get.
inline int ComboShortfall(const QComboBox& combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    const QRect field =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    int longest = 0;
    for (int i = 0; i < combo.count(); ++i)
        longest = std::max(longest, combo.fontMetrics().horizontalAdvance(combo.itemText(i)));
    return std::max(0, longest - field.width());
}

namespace textfit {

inline int Advance(const QWidget& widget, const QString& text)
{
    return widget.fontMetrics().horizontalAdvance(text);
}

// The room the style gives the text of a button.
inline int ButtonRoom(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button)) contents = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(&button)) contents = QStyle::SE_RadioButtonContents;
    return button.style()->subElementRect(contents, &option, &button).width();
}

// How far a group box's title reaches past the box's right edge.
inline int GroupTitleShortfall(const QGroupBox& box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    return std::max(0, std::max(label.right() + 1 - box.width(), Advance(box, box.title()) - label.width()));
}

// The room a line edit gives its text.
inline int EditRoom(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    constexpr int kInnerMargin = 2;  // QLineEdit's own, on each side
    const QMargins margins = edit.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * kInnerMargin;
}

}  // namespace textfit

// The texts of window's controls that do not show whole, each as "<what> "<text>" needs N more
// pixels": labels, buttons, check and radio boxes, group box titles, every entry of a combo box,
// the text of a line edit, the titles of list columns (within the list's width, unscrolled) and
// the captions of tool buttons. Hidden controls count: they show in some state of the window.
inline std::vector<std::string> CutTexts(const QWidget& window)
{
    std::vector<std::string> cut;
    const auto note = [&cut](const char* what, const QString& text, int shortfall) {
        if (shortfall > 0)
            cut.push_back(std::string(what) + " \"" + text.toStdString() + "\" needs " + std::to_string(shortfall) +
                          " more pixels");
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->wordWrap()) {
            const int room = label->contentsRect().width() - 2 * label->margin();
            note("label", label->text(), textfit::Advance(*label, label->text()) - room);
        } else if (const auto* tool = qobject_cast<const QToolButton*>(widget)) {
            if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly && !tool->text().isEmpty())
                note("tool button", tool->text(), tool->sizeHint().width() - tool->width());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            note("button", button->text(), textfit::Advance(*button, button->text()) - textfit::ButtonRoom(*button));
        } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            note("group box", box->title(), textfit::GroupTitleShortfall(*box));
        } else if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
            QStringList entries;
            for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i));
            note("combo box", entries.join(" | "), ComboShortfall(*list));
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget);
                   edit && !qobject_cast<const QComboBox*>(edit->parentWidget())) {
            note("edit", edit->text(), textfit::Advance(*edit, edit->text()) - textfit::EditRoom(*edit));
        } else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            for (int section = 0; section < header->count(); ++section) {
                const QString title = header->model()->headerData(section, header->orientation()).toString();
                note("column", title, header->sectionSizeHint(section) - header->sectionSize(section));
                const int end = header->sectionViewportPosition(section) + header->sectionSize(section);
                note("column beyond the list's edge", title, end - header->viewport()->width());
            }
        }
    }
    return cut;
}

}  // namespace testsupport
