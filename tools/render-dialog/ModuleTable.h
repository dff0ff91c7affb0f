// The built-in resources of every module that has them, by module name (generated).
#pragma once

#include <map>
#include <string>
#include <string_view>

const std::map<std::string, std::string_view (*)()>& ModuleResourceTexts();
