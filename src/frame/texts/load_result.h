// Results of the file loaders of the texts module.
#pragma once

namespace velk {

enum : int {
  kLoadOk = 0,
  kLoadNotFound = 1,
  kLoadDamaged = 2,        // read error, or a file that is not what it should be
  kLoadWrongContents = 3,  // the numbers break the file's rules
  kLoadNoMemory = 4,
};

}  // namespace velk
