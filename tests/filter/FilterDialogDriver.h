// Driving the acceptance-filter dialog as a user does: list choices, button and grid clicks,
// typed text.
#pragma once

#include "DlgCANFilter.h"
#include "ReportCANFilter.h"
#include "kit/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace filtertest {

// Chooses entry index of a drop-down list, as a click in its list does.
inline void Choose(CDlgCANFilter& dialog, int listId, int index)
{
    auto* list = dialog.GetDlgItemAs<QComboBox>(listId);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isEnabled());
    list->setCurrentIndex(index);
    emit list->activated(index);
}

inline void Click(CDlgCANFilter& dialog, int buttonId)
{
    auto* button = dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(buttonId));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A left click in the middle of the cell of row and item (on its button, where it has one).
inline void ClickCell(CReportCANFilter& grid, int row, int item)
{
    const QRect cell = grid.visualRect(grid.model()->index(row, item));
    ASSERT_TRUE(cell.isValid()) << row << "/" << item;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

inline std::string Caption(const CReportCANFilter& grid, int row, int item)
{
    const FilterGridItem* cell = grid.GetItem(row, item);
    return cell ? cell->text : "(none)";
}

// Clicks the button of row and item until it shows caption ("X", "1" or "0").
inline void SetButton(CReportCANFilter& grid, int row, int item, const std::string& caption)
{
    for (int click = 0; click < 3 && Caption(grid, row, item) != caption; ++click) ClickCell(grid, row, item);
    ASSERT_EQ(Caption(grid, row, item), caption) << row << "/" << item;
}

inline std::string CodeAndMask(const CDlgCANFilter& dialog)
{
    return dialog.GetDlgItemText(IDC_FILTER_CODE) + "/" + dialog.GetDlgItemText(IDC_FILTER_MASK);
}

// Mode chosen, the identifier typed and submitted.
inline void SubmitId(CDlgCANFilter& dialog, int mode, const char* id)
{
    Choose(dialog, IDC_FILTER_MODE, mode);
    dialog.SetDlgItemText(IDC_FILTER_ID, id);
    Click(dialog, IDC_FILTER_SUBMIT);
}

// Answers every filter dialog that opens while it lives: steps, then OK or Cancel.
class FilterDialogAnswer {
public:
    explicit FilterDialogAnswer(std::function<void(CDlgCANFilter&)> steps = {}, bool ok = true)
        : m_steps(std::move(steps)), m_ok(ok)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }

    int shown = 0;

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = dynamic_cast<CDlgCANFilter*>(kit::CWnd::FromWidget(modal));
        if (!dialog || modal == m_answered) return;
        m_answered = modal;
        ++shown;
        if (m_steps) m_steps(*dialog);
        Click(*dialog, m_ok ? IDOK : IDCANCEL);
    }

    std::function<void(CDlgCANFilter&)> m_steps;
    bool m_ok;
    QPointer<QWidget> m_answered;
    QTimer m_timer;
};

}  // namespace filtertest
