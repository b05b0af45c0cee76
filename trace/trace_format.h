// printf-style checking for the trace calls' formats (C99 conversions in both builds).
#pragma once

#define TRACE_PRINTF_FORMAT(format_index, first_arg) __attribute__((format(gnu_printf, format_index, first_arg)))
