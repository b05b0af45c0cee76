// Frames of every input format and sampling mode through the transform, as a
// host pushes them, out as JPEG images that djpeg decodes close to the input.
#include <gtest/gtest.h>

#include "tests/frames/host_encoding.h"
#include "transform/mf_enc_mjpeg.h"

namespace {

IMFTransform *NewTransform() {
  IMFTransform *transform = nullptr;
  if (FAILED(CMFEncMJPEG::CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void **>(&transform))))
    return nullptr;
  return transform;
}

TEST(FramesEndToEnd, EveryFormatAndModeDecodesCloseToItsInput) {
  hostencoding::EncodeEveryFormatAndMode(NewTransform);
}

}  // namespace
