// The registry and type-library functions of self-registration, linked in
// directly: key paths, string values, handler registration and the bounded
// failure message.
#include <windows.h>

#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "server/mf_handlers.h"
#include "server/registry_functions.h"
#include "server/type_library.h"
#include "tests/server/registry_reader.h"

namespace {

const char EncoderKeyPath[] = "CLSID\\{D9C14788-6108-4DB4-A076-2A12A3A2AD08}";
const char ScratchKey[] = "Software\\TULM Laboratories, Inc.\\Tests\\Registry functions";

TEST(RegistryFunctionsTest, ClsidKeyPathIsBuiltWholeOrNotAtAll) {
  char path[RegistryPathSize];
  ASSERT_EQ(FormatClsidKeyPath(path, sizeof path), S_OK);
  EXPECT_STREQ(path, EncoderKeyPath);

  const size_t fits = strlen(EncoderKeyPath) + 1;
  char exact[64];
  EXPECT_EQ(FormatClsidKeyPath(exact, fits), S_OK);
  EXPECT_STREQ(exact, EncoderKeyPath);
  // A cut path would name another key (HKEY_CLASSES_ROOT\CLSID itself at
  // worst): it must never come back.
  for (size_t size : {fits - 1, size_t(7), size_t(6), size_t(1)}) {
    SCOPED_TRACE(size);
    memset(exact, 'x', sizeof exact);
    EXPECT_TRUE(FAILED(FormatClsidKeyPath(exact, size)));
    EXPECT_EQ(exact[0], '\0');
  }
  EXPECT_EQ(FormatClsidKeyPath(exact, 0), E_INVALIDARG);
  EXPECT_EQ(FormatClsidKeyPath(nullptr, 10), E_INVALIDARG);
}

TEST(RegistryFunctionsTest, SetRegistryStringStoresTextWithItsNul) {
  HKEY key = nullptr;
  ASSERT_EQ(CreateRegistryKey(HKEY_CURRENT_USER, ScratchKey, &key), S_OK);
  EXPECT_EQ(SetRegistryString(key, nullptr, "default text"), S_OK);
  EXPECT_EQ(SetRegistryString(key, "Named", ""), S_OK);
  EXPECT_EQ(SetRegistryString(key, "Missing", nullptr), E_INVALIDARG);
  RegCloseKey(key);

  std::map<std::string, RegistryValue> expected = {{"", StringValue("default text")}, {"Named", StringValue("")}};
  EXPECT_EQ(ReadValues(HKEY_CURRENT_USER, ScratchKey), expected);
  RegDeleteTreeA(HKEY_CURRENT_USER, ScratchKey);
}

TEST(RegistryFunctionsTest, TypeLibraryFailureMessageIsBounded) {
  char message[TypeLibraryMessageSize];
  FormatTypeLibraryFailure(L"C:\\Program Files\\TULM\\TMFEncMJPEG.dll", message);
  EXPECT_STREQ(message, "Failed to register type library: C:\\Program Files\\TULM\\TMFEncMJPEG.dll");

  // A path far longer than the message: the text is cut, never overrun.
  std::wstring longPath = L"C:\\";
  while (longPath.size() < 1000) longPath += L"very long folder\\";
  memset(message, 'x', sizeof message);
  FormatTypeLibraryFailure(longPath.c_str(), message);
  ASSERT_NE(memchr(message, '\0', sizeof message), nullptr);
  EXPECT_EQ(strlen(message), TypeLibraryMessageSize - 1);
  EXPECT_EQ(std::string(message).rfind("Failed to register type library: C:\\very long folder\\", 0), 0u);

  FormatTypeLibraryFailure(nullptr, message);
  EXPECT_STREQ(message, "Failed to register type library: ");
}

// A handler CLSID of a test's own.
const CLSID Handler = {0x6a1b2c3d, 0x4e5f, 0x4a6b, {0x8c, 0x7d, 0x9e, 0x0f, 0x1a, 0x2b, 0x3c, 0x4d}};
const char HandlerText[] = "{6A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";

TEST(MFHandlerTest, RegistersUnderTheKeyItsKindNames) {
  struct Case {
    const char *what;
    BOOL isPrivate;
    BOOL isScheme;
    const char *name;
    HKEY root;
    const char *key;
  } cases[] = {
      {"private scheme handler", TRUE, TRUE, "tulm:", HKEY_LOCAL_MACHINE,
       "Software\\TULM Laboratories, Inc.\\Windows Media Foundation\\SchemeHandlers\\tulm:"},
      {"private byte-stream handler", TRUE, FALSE, ".tmj", HKEY_LOCAL_MACHINE,
       "Software\\TULM Laboratories, Inc.\\Windows Media Foundation\\ByteStreamHandlers\\.tmj"},
      {"public scheme handler", FALSE, TRUE, "tulm:", HKEY_CURRENT_USER,
       "Software\\Microsoft\\Windows Media Foundation\\SchemeHandlers\\tulm:"},
      {"public byte-stream handler", FALSE, FALSE, ".tmj", HKEY_CURRENT_USER,
       "Software\\Microsoft\\Windows Media Foundation\\ByteStreamHandlers\\.tmj"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RegisterMFHandler(Handler, c.name, "TULM test handler", c.isPrivate, c.isScheme), S_OK);
    std::map<std::string, RegistryValue> expected = {{HandlerText, StringValue("TULM test handler")}};
    EXPECT_EQ(ReadValues(c.root, c.key), expected);
    EXPECT_EQ(UnregisterMFHandler(Handler, c.name, c.isPrivate, c.isScheme), S_OK);
    EXPECT_TRUE(ReadValues(c.root, c.key).empty());
    if (c.isPrivate) {
      EXPECT_FALSE(KeyExists(c.root, c.key)) << "the private key goes with its value";
    }
    // Once gone, there is nothing to remove.
    EXPECT_TRUE(FAILED(UnregisterMFHandler(Handler, c.name, c.isPrivate, c.isScheme)));
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows Media Foundation\\SchemeHandlers\\tulm:");
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows Media Foundation\\ByteStreamHandlers\\.tmj");
  EXPECT_EQ(RegisterMFHandler(Handler, ".tmj", nullptr, TRUE, FALSE), E_INVALIDARG);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\TULM Laboratories, Inc.");
}

TEST(MFHandlerTest, PublicUnregisterSucceedsWhenEitherHiveHadTheValue) {
  const char key[] = "Software\\Microsoft\\Windows Media Foundation\\ByteStreamHandlers\\.tmj";
  HKEY machine = nullptr;
  ASSERT_EQ(CreateRegistryKey(HKEY_LOCAL_MACHINE, key, &machine), S_OK);
  ASSERT_EQ(SetRegistryString(machine, HandlerText, "machine-wide"), S_OK);
  RegCloseKey(machine);
  EXPECT_EQ(UnregisterMFHandler(Handler, ".tmj", FALSE, FALSE), S_OK);
  EXPECT_TRUE(ReadValues(HKEY_LOCAL_MACHINE, key).empty());
  EXPECT_EQ(UnregisterMFHandler(Handler, ".tmj", FALSE, FALSE), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}

}  // namespace
