#include "trace/error_names.h"

#include <cstdio>

#include "trace/code_name_tables.h"

const CodeName *FindCodeName(DWORD code, const CodeName *table, int rows) {
  if (table == nullptr || rows <= 0) return nullptr;
  if (table[0].code == code) return &table[0];
  if (table[rows - 1].code == code) return &table[rows - 1];
  if (code < table[0].code || code > table[rows - 1].code) return nullptr;
  int low = 0;
  int high = rows - 1;
  for (;;) {
    int middle = (low + high) / 2;
    if (table[middle].code == code) return &table[middle];
    if (middle == low) return nullptr;
    if (table[middle].code >= code) high = middle;
    else low = middle;
  }
}

const char *ErrorName(HRESULT code) {
  static char statusText[100];
  static char winsockText[100];
  DWORD value = static_cast<DWORD>(code);
  if (value >= 0x80072710u && value <= 0x80072EDFu) {
    DWORD error = value & 0xFFFF;
    if (const CodeName *row = FindCodeName(error, kWinsockErrorNames, kWinsockErrorNameCount)) return row->text;
    snprintf(winsockText, sizeof winsockText, "Unknown Winsock error (%d=0x%08X)", static_cast<int>(error),
             static_cast<unsigned>(error));
    return winsockText;
  }
  if (value >= 0x8005F000u && value <= 0x8005FFFFu) {
    snprintf(statusText, sizeof statusText, "TULMSUITE Raster Error (%d)", static_cast<int>(0x8005F000u - value));
    return statusText;
  }
  if (const CodeName *row = FindCodeName(value, kStatusCodeNames, kStatusCodeNameCount)) return row->text;
  snprintf(statusText, sizeof statusText, "0x%08X", static_cast<unsigned>(value));
  return statusText;
}

const char *WinsockErrorName(int error) {
  static char text[100];
  if (const CodeName *row = FindCodeName(static_cast<DWORD>(error) & 0xFFFF, kWinsockErrorNames, kWinsockErrorNameCount))
    return row->text;
  snprintf(text, sizeof text, "Unknown Winsock error (%d=0x%08X)", error, static_cast<unsigned>(error));
  return text;
}
