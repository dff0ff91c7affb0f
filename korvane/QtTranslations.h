// Qt's own texts (file and message-box dialogs, an edit's context menu) in the language of a C
// runtime locale name, from the translations Qt installs.
#pragma once

#include <string>

namespace korvane {

// Replaces the Qt translations in force with those of the locale's language ("zh_CN.UTF-8":
// Qt's Chinese); English, Qt's own language, and a language Qt has no translations for leave
// Qt's built-in English texts. UI thread.
void InstallQtTranslations(const std::string& locale);

}  // namespace korvane
