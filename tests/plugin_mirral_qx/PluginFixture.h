// The plug-in's classes and exports in the test program: the plug-in file placed in a folder of
// the test's own, the CAN-interface calls through the recording seam onto a virtual bus, and
// every message box answered with its text kept.
#pragma once

#include "Global.h"
#include "ModalAnswers.h"
#include "PluginExports.h"
#include "PluginResources.h"
#include "QtApp.h"
#include "TempDir.h"
#include "VciSeam.h"

#include "kit/dialog.h"
#include "kit/resources.h"
#include "name_share/ControlIni.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace plugintest {

// The texts of a report list's rows, cell by cell.
inline std::vector<std::vector<std::string>> Rows(QWidget* list)
{
    std::vector<std::vector<std::string>> rows;
    const QAbstractItemModel* model = qobject_cast<QAbstractItemView*>(list)->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < model->columnCount(); ++c) row.push_back(model->index(r, c).data().toString().toStdString());
    }
    return rows;
}

// Selects a row of a report list as a click does.
inline void SelectRow(QWidget* list, int row)
{
    auto* view = qobject_cast<QAbstractItemView*>(list);
    view->setCurrentIndex(view->model()->index(row, 0));
}

// The virtual bus with pacing off; the MIRRAL-QX filters by the range list it is given.
constexpr const char* kBusIni = "[Virtual]\nPacing=0\n[Type31]\nFilter=ranges\n";

class PluginTest : public ::testing::Test {
protected:
    // Done at construction, so that a derived fixture's members may prepare records.
    PluginTest()
    {
        testsupport::App();
        static const BOOL loaded = LoadPluginResources();
        EXPECT_TRUE(loaded);
        kit::SetResourceManager(nullptr);
        theGlobal.m_strModuleFile = folder.file("plugin_mirral_qx.so");
        theGlobal.channelsInUse.clear();
        theGlobal.openCount.fill(0);
        library = std::make_unique<ferrolink::Library>(folder.write("ferrolink.ini", kBusIni));
        vci_seam::Reset(library.get());
    }

    void TearDown() override
    {
        for (PluginChannel& record : records) PLUGIN_DeleteChannel(&record);
        vci_seam::Reset(nullptr);
        kit::SetResourceManager(nullptr);
    }

    // A record of a channel as the open-device dialog hands it out.
    PluginChannel& Prepared(int devIndex, int canIndex, uint32_t baud = 500000, uint8_t mode = 0)
    {
        auto* state = new PluginChannelState{};
        state->channelCount = CGlobal::kChannelsPerDevice;
        state->baud = baud;
        state->init.mode = mode;
        theGlobal.ChannelsInUse(CGlobal::kDeviceType)[devIndex] |= 1u << canIndex;
        return records.emplace_back(PluginChannel{CGlobal::kDeviceType, devIndex, canIndex, state});
    }

    std::string Ini(const std::string& section, const std::string& key)
    {
        name_share::CControlIni ini;
        ini.SetFile(theGlobal.IniPath());
        std::string value;
        ini.ReadString(section.c_str(), key.c_str(), value, "<none>");
        return value;
    }

    void WriteIni(const std::string& section, const std::string& key, const std::string& value)
    {
        name_share::CControlIni ini;
        ini.SetFile(theGlobal.IniPath());
        ini.WriteString(section.c_str(), key.c_str(), value);
    }

    testsupport::TempDir folder;
    std::unique_ptr<ferrolink::Library> library;
    std::deque<PluginChannel> records;
    testsupport::ModalAnswers answers;
};

}  // namespace plugintest
