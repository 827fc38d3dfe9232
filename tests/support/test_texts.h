// A text source for tests: a few texts by number, everything else "?@F<n>".
#pragma once
#include "base/text_source.h"

namespace velk::test {

using MapTexts = MapTextSource;

}  // namespace velk::test
