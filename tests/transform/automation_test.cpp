// IDispatch of ITMFEncMJPEG: one type information, from the registered type
// library, which knows no member of the interface's own.
#include "tests/transform/transform_test_support.h"

#include <string>

#include "server/ids.h"

namespace {

class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transform = NewTransform();
    ASSERT_EQ(S_OK, transform->QueryInterface(IID_ITMFEncMJPEG, reinterpret_cast<void **>(&automation)));
  }
  void TearDown() override {
    automation->Release();
    transform->Release();
  }
  IMFTransform *transform = nullptr;
  ITMFEncMJPEG *automation = nullptr;
};

}  // namespace

TEST_F(AutomationTest, HasOneTypeInformation) {
  UINT count = 0;
  EXPECT_EQ(S_OK, automation->GetTypeInfoCount(&count));
  EXPECT_EQ(1u, count);
  EXPECT_EQ(E_POINTER, automation->GetTypeInfoCount(nullptr));
  ITypeInfo *info = reinterpret_cast<ITypeInfo *>(1);
  EXPECT_EQ(DISP_E_BADINDEX, automation->GetTypeInfo(1, 0, &info));
  EXPECT_EQ(nullptr, info);
  EXPECT_EQ(E_POINTER, automation->GetTypeInfo(0, 0, nullptr));
  // IDispatch and the interface's own IID give the same interface.
  ComRef<IDispatch> dispatch;
  ASSERT_EQ(S_OK, transform->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch)));
  EXPECT_EQ(static_cast<IDispatch *>(automation), dispatch.get());
}

#ifndef MJPEG_TYPELIB_PATH
TEST_F(AutomationTest, WithoutARegisteredLibraryHasNoTypeInformationToGive) {
  ITypeInfo *info = reinterpret_cast<ITypeInfo *>(1);
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, automation->GetTypeInfo(0, 0, &info));
  EXPECT_EQ(nullptr, info);
  wchar_t name[] = L"Quality";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, automation->GetIDsOfNames(GUID_NULL, names, 1, 0, &id));
}
#else
namespace {

std::wstring TypeLibraryPath() {
  std::wstring path = L"Z:";
  for (const char *p = MJPEG_TYPELIB_PATH; *p != 0; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return path;
}

// Registers the built type library for the test's duration, as the server's
// registration does for the module's own.
class RegisteredTypeLibrary {
 public:
  RegisteredTypeLibrary() {
    std::wstring path = TypeLibraryPath();
    ITypeLib *library = nullptr;
    result = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(result)) return;
    result = RegisterTypeLib(library, &path[0], nullptr);
    library->Release();
  }
  ~RegisteredTypeLibrary() {
    if (SUCCEEDED(result))
      UnRegisterTypeLib(LIBID_TMFEncMJPEGLib, TypeLibraryMajorVersion, TypeLibraryMinorVersion, 0, SYS_WIN32);
  }
  HRESULT result;
};

}  // namespace

TEST_F(AutomationTest, AnswersFromTheRegisteredLibraryWithNoMembers) {
  RegisteredTypeLibrary registered;
  ASSERT_EQ(S_OK, registered.result);
  ComRef<ITypeInfo> info;
  ASSERT_EQ(S_OK, automation->GetTypeInfo(0, 0, &info));
  TYPEATTR *attributes = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
  EXPECT_TRUE(IsEqualGUID(IID_ITMFEncMJPEG, attributes->guid));
  info->ReleaseTypeAttr(attributes);

  wchar_t name[] = L"Quality";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME, automation->GetIDsOfNames(GUID_NULL, names, 1, 0, &id));
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, automation->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
}
#endif
