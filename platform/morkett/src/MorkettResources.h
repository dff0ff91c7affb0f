// The host's built-in resources (res/morkett.xml): its two window templates and their
// controls' ids.
#pragma once

#include "kit/wintypes.h"

#include <string_view>

// Text of the host's resources, which OwnTools' constructor passes to kit::LoadModuleResources so
// that the two templates below can be created by id.
std::string_view MorkettResourceXml();

namespace morkett {

// Template of the recorder's status window, passed to the RecorderWindow base and to Create. In
// both templates a label's id is odd and the value beside it takes the next even id.
inline constexpr UINT IDD_RECORDER = 100;
inline constexpr int IDC_RECORDER_FILE_LABEL = 1001;
inline constexpr int IDC_RECORDER_FILE = 1002;
inline constexpr int IDC_RECORDER_WRITTEN_LABEL = 1003;
inline constexpr int IDC_RECORDER_WRITTEN = 1004;
inline constexpr int IDC_RECORDER_DROPPED_LABEL = 1005;
inline constexpr int IDC_RECORDER_DROPPED = 1006;

// Template of the Ostrel window, created by OstrelWindow::Open.
inline constexpr UINT IDD_OSTREL = 200;
inline constexpr int IDC_OSTREL_RECEIVED_LABEL = 1101;
inline constexpr int IDC_OSTREL_RECEIVED = 1102;
inline constexpr int IDC_OSTREL_RECEIVED_RATE_LABEL = 1103;
inline constexpr int IDC_OSTREL_RECEIVED_RATE = 1104;
inline constexpr int IDC_OSTREL_TRANSMITTED_LABEL = 1105;
inline constexpr int IDC_OSTREL_TRANSMITTED = 1106;
inline constexpr int IDC_OSTREL_TRANSMITTED_RATE_LABEL = 1107;
inline constexpr int IDC_OSTREL_TRANSMITTED_RATE = 1108;
inline constexpr int IDC_OSTREL_LOAD_LABEL = 1109;
inline constexpr int IDC_OSTREL_LOAD = 1110;
inline constexpr int IDC_OSTREL_BIT_RATE_LABEL = 1111;
inline constexpr int IDC_OSTREL_BIT_RATE = 1112;
inline constexpr int IDC_OSTREL_PLOT_LABEL = 1113;
// Built as a LoadPlot through the class OstrelWindow registers; OstrelWindow keeps a pointer to it
// for the load history.
inline constexpr int IDC_OSTREL_PLOT = 1114;
// The owner-data table whose cells OstrelWindow::Cell supplies.
inline constexpr int IDC_OSTREL_IDENTIFIERS = 1115;

}  // namespace morkett
