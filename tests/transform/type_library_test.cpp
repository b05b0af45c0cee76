// The compiled type library: the library, the dual interface with no members
// of its own, the sampling constants and the coclass, with the identifiers
// the code uses.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "server/ids.h"

namespace {

// The build folder's .tlb as a Windows path (Wine maps Z: to the root).
std::wstring TypeLibraryPath() {
  std::wstring path = L"Z:";
  for (const char *p = MJPEG_TYPELIB_PATH; *p != 0; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return path;
}

class TypeLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, LoadTypeLibEx(TypeLibraryPath().c_str(), REGKIND_NONE, &library)); }
  void TearDown() override {
    if (library != nullptr) library->Release();
  }
  // Name and help string of a type (index -1: the library itself).
  static void Documentation(ITypeLib *lib, INT index, std::wstring *name, std::wstring *help) {
    BSTR nameText = nullptr, helpText = nullptr;
    ASSERT_EQ(S_OK, lib->GetDocumentation(index, &nameText, &helpText, nullptr, nullptr));
    *name = nameText != nullptr ? nameText : L"";
    *help = helpText != nullptr ? helpText : L"";
    SysFreeString(nameText);
    SysFreeString(helpText);
  }
  static std::wstring HelpOf(ITypeInfo *info) {
    BSTR helpText = nullptr;
    EXPECT_EQ(S_OK, info->GetDocumentation(MEMBERID_NIL, nullptr, &helpText, nullptr, nullptr));
    std::wstring help = helpText != nullptr ? helpText : L"";
    SysFreeString(helpText);
    return help;
  }
  ITypeLib *library = nullptr;
};

}  // namespace

TEST_F(TypeLibraryTest, IsTheEncoderLibraryVersion10) {
  TLIBATTR *attributes = nullptr;
  ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
  EXPECT_TRUE(IsEqualGUID(LIBID_TMFEncMJPEGLib, attributes->guid));
  EXPECT_EQ(TypeLibraryMajorVersion, attributes->wMajorVerNum);
  EXPECT_EQ(TypeLibraryMinorVersion, attributes->wMinorVerNum);
  EXPECT_EQ(SYS_WIN32, attributes->syskind);
  library->ReleaseTLibAttr(attributes);
  std::wstring name, help;
  Documentation(library, -1, &name, &help);
  EXPECT_EQ(L"TMFEncMJPEGLib", name);
  EXPECT_EQ(L"TULM MF MJPEG Encoder Library", help);
}

TEST_F(TypeLibraryTest, DescribesADualInterfaceWithNoMembersOfItsOwn) {
  ITypeInfo *dispatch = nullptr;
  ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(IID_ITMFEncMJPEG, &dispatch));
  TYPEATTR *attributes = nullptr;
  ASSERT_EQ(S_OK, dispatch->GetTypeAttr(&attributes));
  EXPECT_EQ(TKIND_DISPATCH, attributes->typekind);
  EXPECT_NE(0, attributes->wTypeFlags & TYPEFLAG_FDUAL);
  EXPECT_EQ(0, attributes->cVars);
  dispatch->ReleaseTypeAttr(attributes);
  EXPECT_EQ(L"TULM MF MJPEG Encoder Interface", HelpOf(dispatch));

  // The vtable side derives from IDispatch and adds no function.
  HREFTYPE interfaceRef = 0;
  ASSERT_EQ(S_OK, dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &interfaceRef));
  ITypeInfo *vtable = nullptr;
  ASSERT_EQ(S_OK, dispatch->GetRefTypeInfo(interfaceRef, &vtable));
  ASSERT_EQ(S_OK, vtable->GetTypeAttr(&attributes));
  EXPECT_EQ(TKIND_INTERFACE, attributes->typekind);
  EXPECT_EQ(0, attributes->cFuncs);
  EXPECT_EQ(1, attributes->cImplTypes);
  vtable->ReleaseTypeAttr(attributes);
  HREFTYPE baseRef = 0;
  ASSERT_EQ(S_OK, vtable->GetRefTypeOfImplType(0, &baseRef));
  ITypeInfo *base = nullptr;
  ASSERT_EQ(S_OK, vtable->GetRefTypeInfo(baseRef, &base));
  ASSERT_EQ(S_OK, base->GetTypeAttr(&attributes));
  EXPECT_TRUE(IsEqualGUID(IID_IDispatch, attributes->guid));
  base->ReleaseTypeAttr(attributes);
  base->Release();
  vtable->Release();
  dispatch->Release();
}

TEST_F(TypeLibraryTest, DescribesTheSamplingConstantsAndTheCoclass) {
  ITypeInfo *constants = nullptr;
  for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
    std::wstring name, help;
    Documentation(library, static_cast<INT>(index), &name, &help);
    if (name == L"MJPEGSamplingConstants") {
      ASSERT_EQ(S_OK, library->GetTypeInfo(index, &constants));
    }
  }
  ASSERT_NE(nullptr, constants);
  TYPEATTR *attributes = nullptr;
  ASSERT_EQ(S_OK, constants->GetTypeAttr(&attributes));
  EXPECT_EQ(TKIND_ENUM, attributes->typekind);
  ASSERT_EQ(3, attributes->cVars);
  constants->ReleaseTypeAttr(attributes);
  const struct {
    const wchar_t *name;
    LONG value;
  } expected[] = {{L"SAMPLING_444", SAMPLING_444}, {L"SAMPLING_422", SAMPLING_422}, {L"SAMPLING_411", SAMPLING_411}};
  for (UINT index = 0; index < 3; ++index) {
    VARDESC *variable = nullptr;
    ASSERT_EQ(S_OK, constants->GetVarDesc(index, &variable));
    BSTR name = nullptr;
    UINT count = 0;
    EXPECT_EQ(S_OK, constants->GetNames(variable->memid, &name, 1, &count));
    EXPECT_EQ(std::wstring(expected[index].name), name);
    EXPECT_EQ(VAR_CONST, variable->varkind);
    EXPECT_EQ(expected[index].value, variable->lpvarValue->lVal);
    SysFreeString(name);
    constants->ReleaseVarDesc(variable);
  }
  constants->Release();

  ITypeInfo *coclass = nullptr;
  ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(CLSID_TMFEncMJPEG, &coclass));
  ASSERT_EQ(S_OK, coclass->GetTypeAttr(&attributes));
  EXPECT_EQ(TKIND_COCLASS, attributes->typekind);
  EXPECT_EQ(1, attributes->cImplTypes);
  coclass->ReleaseTypeAttr(attributes);
  EXPECT_EQ(L"TULM MF MJPEG Encoder", HelpOf(coclass));
  coclass->Release();
}
