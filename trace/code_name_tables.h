// The name tables, sorted by ascending code for FindCodeName.
#pragma once
#include "trace/error_names.h"

extern const CodeName kStatusCodeNames[];
extern const int kStatusCodeNameCount;
extern const CodeName kWinsockErrorNames[];
extern const int kWinsockErrorNameCount;
