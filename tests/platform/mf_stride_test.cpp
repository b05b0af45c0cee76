// Default strides and image sizes of the uncompressed formats.
#include <windows.h>
#include <mfapi.h>
#include <mferror.h>

#include <gtest/gtest.h>

namespace {

struct StrideCase {
  const GUID *subtype;
  DWORD width;
  LONG stride;
};

// RGB DIB rows are bottom-up (negative) and DWORD-aligned; packed YUV rows are top-down.
const StrideCase kStrides[] = {
    {&MFVideoFormat_RGB24, 640, -1920}, {&MFVideoFormat_RGB24, 641, -1924}, {&MFVideoFormat_RGB24, 1, -4},
    {&MFVideoFormat_RGB32, 641, -2564}, {&MFVideoFormat_RGB555, 3, -8},     {&MFVideoFormat_YUY2, 640, 1280},
    {&MFVideoFormat_UYVY, 640, 1280},   {&MFVideoFormat_UYVY, 6, 12},
};

TEST(MfStrideTest, DefaultStrideFollowsTheFormatFamily) {
  for (const StrideCase &c : kStrides) {
    LONG stride = 0;
    ASSERT_EQ(MFGetStrideForBitmapInfoHeader(c.subtype->Data1, c.width, &stride), S_OK) << c.subtype->Data1;
    EXPECT_EQ(stride, c.stride) << c.subtype->Data1 << " width " << c.width;
  }
}

TEST(MfStrideTest, ImageSizeIsTheRowBytesTimesTheHeight) {
  UINT32 size = 0;
  ASSERT_EQ(MFCalculateImageSize(MFVideoFormat_RGB24, 641, 3, &size), S_OK);
  EXPECT_EQ(size, 1924u * 3);
  ASSERT_EQ(MFCalculateImageSize(MFVideoFormat_YUY2, 640, 480, &size), S_OK);
  EXPECT_EQ(size, 1280u * 480);
}

}  // namespace
