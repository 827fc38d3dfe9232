#include "test_texts.h"
