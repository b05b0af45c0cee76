// Media types and their DirectShow records: the format block chosen, the bitmap header's
// orientation, the round trip of a record, comparison and representations.
#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <mmreg.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

IMFMediaType *VideoType(REFGUID subtype, UINT32 width, UINT32 height) {
  IMFMediaType *type = nullptr;
  EXPECT_EQ(MFCreateMediaType(&type), S_OK);
  EXPECT_EQ(type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video), S_OK);
  EXPECT_EQ(type->SetGUID(MF_MT_SUBTYPE, subtype), S_OK);
  EXPECT_EQ(MFSetAttributeSize(type, MF_MT_FRAME_SIZE, width, height), S_OK);
  return type;
}

const BITMAPINFOHEADER &HeaderOf(const AM_MEDIA_TYPE &am) {
  DWORD offset = IsEqualGUID(am.formattype, FORMAT_VideoInfo2) ? 72 : 48;
  return *reinterpret_cast<const BITMAPINFOHEADER *>(am.pbFormat + offset);
}

TEST(MfMediaTypeTest, RgbTypeBecomesAVideoInfoHeaderOnTheTaskAllocator) {
  IMFMediaType *type = VideoType(MFVideoFormat_RGB24, 640, 480);
  AM_MEDIA_TYPE am;
  ASSERT_EQ(MFInitAMMediaTypeFromMFMediaType(type, GUID_NULL, &am), S_OK);
  EXPECT_TRUE(IsEqualGUID(am.majortype, MEDIATYPE_Video));
  EXPECT_TRUE(IsEqualGUID(am.subtype, MEDIASUBTYPE_RGB24));
  EXPECT_TRUE(IsEqualGUID(am.formattype, FORMAT_VideoInfo));
  ASSERT_EQ(am.cbFormat, sizeof(VIDEOINFOHEADER));
  const BITMAPINFOHEADER &h = HeaderOf(am);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 640);
  EXPECT_EQ(h.biHeight, 480);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biCompression, (DWORD)BI_RGB);
  EXPECT_EQ(h.biSizeImage, 640u * 3 * 480);
  EXPECT_TRUE(am.bFixedSizeSamples);
  EXPECT_FALSE(am.bTemporalCompression);
  EXPECT_EQ(am.lSampleSize, 640u * 3 * 480);
  EXPECT_EQ(am.pUnk, nullptr);
  CoTaskMemFree(am.pbFormat);
  type->Release();
}

struct OrientationCase {
  const GUID *subtype;
  bool hasStride;
  LONG stride;
  LONG biHeight;
};

TEST(MfMediaTypeTest, HeaderHeightSignFollowsTheStrideOrientation) {
  // RGB: bottom-up is a positive height; YUV: top-down is a positive height.
  const OrientationCase cases[] = {
      {&MFVideoFormat_RGB24, false, 0, 48},     {&MFVideoFormat_RGB24, true, -192, 48},
      {&MFVideoFormat_RGB24, true, 192, -48},   {&MFVideoFormat_RGB32, true, 256, -48},
      {&MFVideoFormat_YUY2, false, 0, 48},      {&MFVideoFormat_YUY2, true, 128, 48},
      {&MFVideoFormat_YUY2, true, -128, -48},   {&MFVideoFormat_UYVY, true, -128, -48},
  };
  for (const OrientationCase &c : cases) {
    IMFMediaType *type = VideoType(*c.subtype, 64, 48);
    if (c.hasStride) {
      ASSERT_EQ(type->SetUINT32(MF_MT_DEFAULT_STRIDE, (UINT32)c.stride), S_OK);
    }
    AM_MEDIA_TYPE am;
    ASSERT_EQ(MFInitAMMediaTypeFromMFMediaType(type, GUID_NULL, &am), S_OK);
    EXPECT_EQ(HeaderOf(am).biHeight, c.biHeight) << c.subtype->Data1 << " stride " << c.stride;
    // Back again, the orientation becomes the stride's sign.
    IMFMediaType *back = nullptr;
    ASSERT_EQ(MFCreateMediaType(&back), S_OK);
    ASSERT_EQ(MFInitMediaTypeFromAMMediaType(back, &am), S_OK);
    UINT32 stride = 0;
    ASSERT_EQ(back->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride), S_OK);
    LONG expected = c.hasStride ? c.stride : (c.subtype == &MFVideoFormat_RGB24 ? -192 : 128);
    EXPECT_EQ((LONG)stride, expected);
    back->Release();
    CoTaskMemFree(am.pbFormat);
    type->Release();
  }
}

TEST(MfMediaTypeTest, FormatBlockIsTheOneAskedFor) {
  IMFMediaType *type = VideoType(MFVideoFormat_YUY2, 640, 480);
  AM_MEDIA_TYPE am;
  ASSERT_EQ(MFInitAMMediaTypeFromMFMediaType(type, FORMAT_VideoInfo2, &am), S_OK);
  EXPECT_TRUE(IsEqualGUID(am.formattype, FORMAT_VideoInfo2));
  ASSERT_EQ(am.cbFormat, sizeof(VIDEOINFOHEADER2));
  const VIDEOINFOHEADER2 *info = reinterpret_cast<const VIDEOINFOHEADER2 *>(am.pbFormat);
  EXPECT_EQ(info->dwInterlaceFlags, 0u);
  EXPECT_EQ(info->dwPictAspectRatioX, 4u);
  EXPECT_EQ(info->dwPictAspectRatioY, 3u);
  EXPECT_EQ(info->bmiHeader.biCompression, MEDIASUBTYPE_YUY2.Data1);
  EXPECT_EQ(info->bmiHeader.biBitCount, 16);
  CoTaskMemFree(am.pbFormat);
  EXPECT_EQ(MFInitAMMediaTypeFromMFMediaType(type, FORMAT_MPEG2Video, &am), MF_E_UNSUPPORTED_REPRESENTATION);
  // Non-square pixels need the second header when the platform chooses.
  ASSERT_EQ(MFSetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, 8, 9), S_OK);
  ASSERT_EQ(MFInitAMMediaTypeFromMFMediaType(type, GUID_NULL, &am), S_OK);
  EXPECT_TRUE(IsEqualGUID(am.formattype, FORMAT_VideoInfo2));
  info = reinterpret_cast<const VIDEOINFOHEADER2 *>(am.pbFormat);
  EXPECT_EQ(info->dwPictAspectRatioX * 3 * 9, info->dwPictAspectRatioY * 4 * 8);
  CoTaskMemFree(am.pbFormat);
  type->Release();
}

// A Motion JPEG record as an encoder offers it: VIDEOINFOHEADER2, a bitmap header of 64
// bytes and the JPEG header after it.
std::vector<BYTE> MotionJpegBlock() {
  std::vector<BYTE> block(sizeof(VIDEOINFOHEADER2) + sizeof(JPEGINFOHEADER), 0);
  VIDEOINFOHEADER2 info = {};
  info.rcSource = {0, 0, 320, 240};
  info.rcTarget = {0, 0, 320, 240};
  info.dwBitRate = 12345678;
  info.AvgTimePerFrame = 333667;
  info.dwPictAspectRatioX = 4;
  info.dwPictAspectRatioY = 3;
  info.bmiHeader.biSize = 64;
  info.bmiHeader.biWidth = 320;
  info.bmiHeader.biHeight = 240;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = MEDIASUBTYPE_MJPG.Data1;
  info.bmiHeader.biSizeImage = 2 * 240 * 960;
  JPEGINFOHEADER jpeg = {24, JPEG_PROCESS_BASELINE, JPEG_YCbCr, 8, 2, 1};
  std::memcpy(block.data(), &info, sizeof(info));
  std::memcpy(block.data() + sizeof(info), &jpeg, sizeof(jpeg));
  return block;
}

TEST(MfMediaTypeTest, RecordRoundTripsThroughAMediaTypeUnchanged) {
  std::vector<BYTE> block = MotionJpegBlock();
  AM_MEDIA_TYPE source = {};
  source.majortype = MEDIATYPE_Video;
  source.subtype = MEDIASUBTYPE_MJPG;
  source.bFixedSizeSamples = TRUE;
  source.lSampleSize = 2 * 240 * 960;
  source.formattype = FORMAT_VideoInfo2;
  source.cbFormat = (ULONG)block.size();
  source.pbFormat = block.data();

  IMFMediaType *type = nullptr;
  ASSERT_EQ(MFCreateMediaType(&type), S_OK);
  ASSERT_EQ(MFInitMediaTypeFromAMMediaType(type, &source), S_OK);
  GUID subtype;
  ASSERT_EQ(type->GetGUID(MF_MT_SUBTYPE, &subtype), S_OK);
  EXPECT_TRUE(IsEqualGUID(subtype, MFVideoFormat_MJPG));
  UINT32 a = 0, b = 0;
  ASSERT_EQ(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &a, &b), S_OK);
  EXPECT_EQ(a, 320u);
  EXPECT_EQ(b, 240u);
  ASSERT_EQ(MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &a, &b), S_OK);
  EXPECT_EQ(a, 30000u);
  EXPECT_EQ(b, 1001u);
  EXPECT_EQ(MFGetAttributeUINT32(type, MF_MT_AVG_BITRATE, 0), 12345678u);
  EXPECT_EQ(MFGetAttributeUINT32(type, MF_MT_SAMPLE_SIZE, 0), 2u * 240 * 960);
  UINT32 userSize = 0;
  ASSERT_EQ(type->GetBlobSize(MF_MT_USER_DATA, &userSize), S_OK);
  EXPECT_EQ(userSize, sizeof(JPEGINFOHEADER));

  // A host's copy of the type converts back to the same bytes.
  IMFMediaType *copy = nullptr;
  ASSERT_EQ(MFCreateMediaType(&copy), S_OK);
  ASSERT_EQ(type->CopyAllItems(copy), S_OK);
  AM_MEDIA_TYPE back;
  ASSERT_EQ(MFInitAMMediaTypeFromMFMediaType(copy, GUID_NULL, &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back.subtype, MEDIASUBTYPE_MJPG));
  EXPECT_TRUE(IsEqualGUID(back.formattype, FORMAT_VideoInfo2));
  EXPECT_EQ(back.lSampleSize, source.lSampleSize);
  ASSERT_EQ(back.cbFormat, source.cbFormat);
  EXPECT_EQ(std::memcmp(back.pbFormat, block.data(), block.size()), 0);
  CoTaskMemFree(back.pbFormat);

  // A changed frame size wins over the kept record.
  ASSERT_EQ(MFSetAttributeSize(copy, MF_MT_FRAME_SIZE, 160, 120), S_OK);
  ASSERT_EQ(MFInitAMMediaTypeFromMFMediaType(copy, GUID_NULL, &back), S_OK);
  EXPECT_EQ(HeaderOf(back).biWidth, 160);
  EXPECT_EQ(HeaderOf(back).biHeight, 120);
  EXPECT_EQ(HeaderOf(back).biSize, 64u);
  CoTaskMemFree(back.pbFormat);
  copy->Release();
  type->Release();
}

TEST(MfMediaTypeTest, HostBuiltCompressedTypeHasNoBitCount) {
  IMFMediaType *type = VideoType(MFVideoFormat_MJPG, 320, 240);
  AM_MEDIA_TYPE am;
  ASSERT_EQ(MFInitAMMediaTypeFromMFMediaType(type, GUID_NULL, &am), S_OK);
  EXPECT_TRUE(IsEqualGUID(am.subtype, MEDIASUBTYPE_MJPG));
  const BITMAPINFOHEADER &h = HeaderOf(am);
  EXPECT_EQ(h.biBitCount, 0);
  EXPECT_EQ(h.biCompression, MEDIASUBTYPE_MJPG.Data1);
  EXPECT_EQ(h.biWidth, 320);
  EXPECT_EQ(h.biHeight, 240);
  EXPECT_EQ(h.biSizeImage, 0u);
  CoTaskMemFree(am.pbFormat);
  type->Release();
}

TEST(MfMediaTypeTest, ConversionFailuresLeaveNoRecord) {
  IMFMediaType *type = nullptr;
  ASSERT_EQ(MFCreateMediaType(&type), S_OK);
  AM_MEDIA_TYPE am;
  EXPECT_EQ(MFInitAMMediaTypeFromMFMediaType(type, GUID_NULL, &am), MF_E_ATTRIBUTENOTFOUND);
  EXPECT_EQ(MFInitAMMediaTypeFromMFMediaType(nullptr, GUID_NULL, &am), E_POINTER);
  type->Release();
  type = VideoType(MFVideoFormat_RGB24, 0x80000000u, 2);
  EXPECT_EQ(MFInitAMMediaTypeFromMFMediaType(type, GUID_NULL, &am), MF_E_INVALIDMEDIATYPE);

  BYTE shortBlock[60] = {};
  AM_MEDIA_TYPE source = {};
  source.majortype = MEDIATYPE_Video;
  source.subtype = MEDIASUBTYPE_RGB24;
  source.formattype = FORMAT_VideoInfo;
  source.cbFormat = sizeof(shortBlock);
  source.pbFormat = shortBlock;
  EXPECT_EQ(MFInitMediaTypeFromAMMediaType(type, &source), MF_E_INVALIDMEDIATYPE);
  type->Release();
}

TEST(MfMediaTypeTest, IsEqualReportsWhatMatches) {
  IMFMediaType *a = VideoType(MFVideoFormat_RGB24, 64, 48);
  IMFMediaType *b = nullptr;
  ASSERT_EQ(MFCreateMediaType(&b), S_OK);
  ASSERT_EQ(a->CopyAllItems(b), S_OK);
  DWORD flags = 0;
  EXPECT_EQ(a->IsEqual(b, &flags), S_OK);
  EXPECT_EQ(flags, 0xFu);
  ASSERT_EQ(b->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_YUY2), S_OK);
  EXPECT_EQ(a->IsEqual(b, &flags), S_FALSE);
  EXPECT_EQ(flags, (DWORD)(MF_MEDIATYPE_EQUAL_MAJOR_TYPES | MF_MEDIATYPE_EQUAL_FORMAT_USER_DATA));
  BOOL compressed = TRUE;
  ASSERT_EQ(a->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE), S_OK);
  ASSERT_EQ(a->IsCompressedFormat(&compressed), S_OK);
  EXPECT_FALSE(compressed);
  a->Release();
  b->Release();
}

TEST(MfMediaTypeTest, RepresentationIsARecordFreedByTheType) {
  IMFMediaType *type = VideoType(MFVideoFormat_UYVY, 64, 48);
  void *representation = nullptr;
  ASSERT_EQ(type->GetRepresentation(AM_MEDIA_TYPE_REPRESENTATION, &representation), S_OK);
  auto *am = static_cast<AM_MEDIA_TYPE *>(representation);
  EXPECT_TRUE(IsEqualGUID(am->subtype, MEDIASUBTYPE_UYVY));
  EXPECT_EQ(HeaderOf(*am).biWidth, 64);
  EXPECT_EQ(type->FreeRepresentation(AM_MEDIA_TYPE_REPRESENTATION, representation), S_OK);
  EXPECT_EQ(type->GetRepresentation(FORMAT_MFVideoFormat, &representation), MF_E_UNSUPPORTED_REPRESENTATION);
  type->Release();
}

}  // namespace
