// Status-code and Winsock names for trace messages.
#include <gtest/gtest.h>

#include <string>

#include "trace/code_name_tables.h"
#include "trace/error_names.h"
#include "trace/last_error_hresult.h"

namespace {

TEST(ErrorNames, RangesAndTableRows) {
  struct Case {
    DWORD code;
    const char *name;
  } cases[] = {
      {0x00000000, "S_OK"},
      {0x8007000E, "E_OUTOFMEMORY"},
      {0xFEDCBA98, "E_ABORTED_BY_DOWNSTREAM_FILTER"},
      {0xC00D003C, "NS_E_INVALID_STREAM - The specified stream does not exist."},
      {0x80072746, "WSAECONNRESET = An existing connection was forcibly closed by the remote host"},
      {0x80072711, "Unknown Winsock error (10001=0x00002711)"},
      {0x8005F005, "TULMSUITE Raster Error (-5)"},
      {0x8005F000, "TULMSUITE Raster Error (0)"},
      {0x8005FFFF, "TULMSUITE Raster Error (-4095)"},
      {0x80050001, "0x80050001"},  // no rows for the TSMM family
      {0x12345678, "0x12345678"},
      {10054, "0x00002746"},  // a bare Winsock number is not an HRESULT in the range
  };
  for (const Case &c : cases) EXPECT_STREQ(ErrorName(static_cast<HRESULT>(c.code)), c.name) << std::hex << c.code;
  EXPECT_STREQ(WinsockErrorName(10022), "WSAEINVAL = An invalid argument was supplied");
  EXPECT_STREQ(WinsockErrorName(9999), "Unknown Winsock error (9999=0x0000270F)");
}

TEST(ErrorNames, TablesAreSortedAndEveryRowIsFound) {
  struct Table {
    const CodeName *rows;
    int count;
    int expected;
  } tables[] = {{kStatusCodeNames, kStatusCodeNameCount, 65}, {kWinsockErrorNames, kWinsockErrorNameCount, 89}};
  for (const Table &t : tables) {
    EXPECT_EQ(t.count, t.expected);
    for (int i = 0; i < t.count; ++i) {
      EXPECT_EQ(FindCodeName(t.rows[i].code, t.rows, t.count), &t.rows[i]) << t.rows[i].text;
      if (i == 0) continue;
      EXPECT_LT(t.rows[i - 1].code, t.rows[i].code) << t.rows[i].text;
      // Codes between rows and beyond the ends have none.
      if (t.rows[i].code - t.rows[i - 1].code > 1) {
        EXPECT_EQ(FindCodeName(t.rows[i].code - 1, t.rows, t.count), nullptr);
      }
    }
    EXPECT_EQ(FindCodeName(t.rows[t.count - 1].code + 1, t.rows, t.count), nullptr);
  }
  EXPECT_EQ(FindCodeName(5, kStatusCodeNames, 0), nullptr);
}

TEST(HResultFromLastError, MapsPositiveCodesAndKeepsTheRest) {
  struct Case {
    DWORD error;
    HRESULT expected;
  } cases[] = {
      {ERROR_ACCESS_DENIED, static_cast<HRESULT>(0x80070005)},
      {0, S_OK},
      {0x8007000E, static_cast<HRESULT>(0x8007000E)},
      {0x12345, static_cast<HRESULT>(0x80072345)},
  };
  for (const Case &c : cases) {
    SetLastError(c.error);
    EXPECT_EQ(HResultFromLastError(), c.expected) << c.error;
  }
}

}  // namespace
