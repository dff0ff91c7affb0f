// The analyser's frame exports: comma-separated (65 536 rows per part) and fixed-width text
// (10 000 rows per part). Their titles and texts are fixed Chinese in GBK, whatever language the
// window shows; fixed widths count GBK bytes.
#pragma once

#include "PartFileExport.h"

#include <memory>

class CFrameData;

class IFrameSaveAs : public CPartFileExport {
public:
    // Writes record as the next row; false when the export failed.
    bool WriteRow(const CFrameData& record);

protected:
    using CPartFileExport::CPartFileExport;
    virtual void AppendRow(std::string& line, const CFrameData& record) const = 0;
};

class CFrameSaveAsCsv : public IFrameSaveAs {
public:
    static constexpr int32_t kRowsPerPart = 65536;
    explicit CFrameSaveAsCsv(std::string path);

private:
    void AppendHeader(std::string& line) const override;
    // Every field ends with a comma, the data field too. A name holding a comma, a double
    // quote, CR or LF is quoted, its quotes doubled.
    void AppendRow(std::string& line, const CFrameData& record) const override;
};

class CFrameSaveAsTxt : public IFrameSaveAs {
public:
    static constexpr int32_t kRowsPerPart = 10000;
    explicit CFrameSaveAsTxt(std::string path);

private:
    void AppendHeader(std::string& line) const override;
    // Fields right-aligned in their widths, the data in 3 bytes per data byte and 3 more.
    void AppendRow(std::string& line, const CFrameData& record) const override;
};

// The export for path: fixed-width text when the file name's extension is ".txt" in any case,
// comma-separated for every other name.
std::unique_ptr<IFrameSaveAs> NewFrameSaveAs(const std::string& path);
