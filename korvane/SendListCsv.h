// The send-list CSV file of the advanced send dialog: GBK, lines ending in CR LF, a title
// line, then one line "%d,%d,%d,%10s,%s" per row (ticked, extended, remote, identifier,
// hexadecimal data).
#pragma once

#include "SendFields.h"
#include "kit/file_writer.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace send_list_csv {

// The texts of the data columns' titles (strings 61495, 61494, 61493, 61497) in UTF-8.
using ColumnTitles = std::array<std::string, 4>;

// The title line as written, "EnSend,..." with its line end, in UTF-8.
std::string TitleLine(const ColumnTitles& titles);

// The whole file: the title line, then one line per table row (as CollectRows left it),
// the data in hexadecimal also when the table shows decimal (hex false); GBK with CR LF.
std::string Format(const ColumnTitles& titles, const std::vector<send_fields::SendRow>& rows, bool hex);

// Reads the rows of file after its title line, whatever its language and length (everything
// up to the first line feed), into sendList from index 0, at most its size; every frame gets
// sendMode as its send type. A line with fewer than five fields leaves its entry unchanged.
// Returns the number of lines read.
int Read(std::string_view file, int sendMode, send_fields::SendList& sendList);

// File access for the dialog: the save as kit::ReplaceFileAtomically makes it; std::nullopt when
// the file does not open for reading.
kit::SaveResult WriteFile(const std::string& path, std::string_view bytes);
std::optional<std::string> ReadFile(const std::string& path);

}  // namespace send_list_csv
