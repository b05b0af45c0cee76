// Self-registration: the class keys, the Media Foundation transform record in
// the video-encoder category and the type library.
#include <mfapi.h>
#include <oleauto.h>

#include "server/exports.h"
#include "server/ids.h"
#include "server/registry_functions.h"
#include "server/type_library.h"

namespace {

// The media types the transform takes and gives, as its record announces them.
MFT_REGISTER_TYPE_INFO InputTypes[] = {
    {MFMediaType_Video, MFVideoFormat_RGB24},
    {MFMediaType_Video, MFVideoFormat_YUY2},
    {MFMediaType_Video, MFVideoFormat_UYVY},
};
MFT_REGISTER_TYPE_INFO OutputTypes[] = {
    {MFMediaType_Video, MFVideoFormat_MJPG},
};
WCHAR TransformName[] = L"TULM MF MJPEG Encoder";

// The type library is registered from the module itself, whose resource
// holds it.
void RegisterModuleTypeLibrary() {
  char ansiPath[RegistryPathSize];
  if (FAILED(GetModulePath(ansiPath, sizeof ansiPath))) return;
  WCHAR path[RegistryPathSize];
  if (MultiByteToWideChar(CP_ACP, 0, ansiPath, -1, path, RegistryPathSize) == 0) return;
  RegisterTypeLibFromFile(path);
}

}  // namespace

STDAPI DllRegisterServer(void) {
  HRESULT hr = RegisterClsidKeys();
  if (FAILED(hr)) return hr;
  hr = MFTRegister(CLSID_TMFEncMJPEG, MFT_CATEGORY_VIDEO_ENCODER, TransformName, 0,
                   sizeof InputTypes / sizeof InputTypes[0], InputTypes, sizeof OutputTypes / sizeof OutputTypes[0],
                   OutputTypes, nullptr);
  // The transform works without its type library (only automation clients
  // need it), so its failure, already shown to the user, is not the result.
  if (SUCCEEDED(hr)) RegisterModuleTypeLibrary();
  return hr;
}

STDAPI DllUnregisterServer(void) {
  // Each part goes on its own; whatever was not registered is simply absent.
  MFTUnregister(CLSID_TMFEncMJPEG);
  DeleteClsidKey();
  UnregisterTypeLibrary();
  return S_OK;
}
