// The acceptance-filter dialog built from the program's template, shown offscreen, on a
// FilterState of the test's choice.
#pragma once

#include "FilterDialogDriver.h"
#include "QtApp.h"
#include "Resources.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace filtertest {

class FilterDialogFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::App();
        ASSERT_TRUE(LoadKorvaneResources());
    }

    CDlgCANFilter& Open(const FilterState& state = {})
    {
        dialog = std::make_unique<CDlgCANFilter>();
        dialog->SetFilterState(state);
        EXPECT_TRUE(dialog->Create(CDlgCANFilter::IDD));
        dialog->GetWidget()->show();
        return *dialog;
    }

    // The dialog opened in mode, chosen by hand from mode 0.
    CDlgCANFilter& OpenInMode(int mode)
    {
        Open();
        if (mode != 0) Choose(*dialog, IDC_FILTER_MODE, mode);
        return *dialog;
    }

    CReportCANFilter& Grid() { return *dialog->GetGrid(); }

    std::unique_ptr<CDlgCANFilter> dialog;
};

}  // namespace filtertest
