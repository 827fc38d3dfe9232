// The program's icon: a locomotive front on a green disc with rails.
#pragma once
#include <string>

// Writes velk.png (256 x 256, RGBA) into `path`; false when it fails.
bool writeProgramIcon(const std::string& path);
