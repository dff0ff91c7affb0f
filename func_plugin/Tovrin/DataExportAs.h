// The error display's export: comma-separated part files of 1 048 574 rows each, in GBK, with a
// Chinese title line whatever the window's language.
#pragma once

#include "ErrorInfo.h"
#include "PartFileExport.h"

class IDataExportAs : public CPartFileExport {
public:
    // Writes record (formatting its own copy) as the next row; false when the export failed.
    bool WriteRow(const CErrorInfo& record);
    // The first part of the export, which the window offers to open.
    std::string GetFirstPartName() const { return BuildPartName(0); }

protected:
    using CPartFileExport::CPartFileExport;
    virtual void AppendRow(std::string& line, CErrorInfo& record) const = 0;
};

class CDataExportAsCsv : public IDataExportAs {
public:
    static constexpr int32_t kRowsPerPart = 1048574;
    explicit CDataExportAsCsv(std::string path);

private:
    // Every title ends with a comma, the last one too.
    void AppendHeader(std::string& line) const override;
    // Fields as the list shows them, unquoted; the last one has no comma after it.
    void AppendRow(std::string& line, CErrorInfo& record) const override;
};
