// Driving the acceptance-filter dialog as a user does: list choices, button and grid clicks,
// typed text.
#pragma once

#include "DlgCANFilter.h"
#include "ReportCANFilter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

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

}  // namespace filtertest
