// German wording of the generated vehicle texts (names, categories, data
// lines, liveries, lengths) for the German primary language file.
#pragma once
#include <string>

// The German text for an English vehicle text; a text without a German
// wording yet is returned as it is.
std::string germanVehicleText(const std::string& english);
