// Figures as a technician reads them: 4036 -> "4,036".
#pragma once

#include <cstdint>
#include <string>

std::string GroupedNumber(int64_t value);
