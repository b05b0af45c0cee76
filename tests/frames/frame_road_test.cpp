// The transform's frame road: status, messages, ProcessInput and
// ProcessOutput with their refusals, the codec call (its arguments, its
// statuses, a fault inside it), the copying of sample flags and times, and
// the rule that a frame past the argument checks is always dropped.
#include <gtest/gtest.h>

#include <windows.h>
#include <codecapi.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mftransform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/transform/transform_test_support.h"
#include "transform/frame_processing.h"

namespace {

constexpr UINT32 Width = 16;
constexpr UINT32 Height = 16;
constexpr DWORD FrameBytes = Width * 3 * Height;   // RGB24 rows of 48 bytes
constexpr DWORD OutputSampleBytes = 2 * FrameBytes;  // the output type's sample size
constexpr HRESULT EncoderOutOfMemory = static_cast<HRESULT>(0xFFFFFFFD);
constexpr HRESULT EncoderFailed = static_cast<HRESULT>(0xFFFFFFFC);

ULONG RefCount(IUnknown *object) {
  object->AddRef();
  return object->Release();
}

IMFMediaBuffer *MakeBuffer(DWORD maxLength, const BYTE *bytes, DWORD length) {
  IMFMediaBuffer *buffer = nullptr;
  EXPECT_EQ(S_OK, MFCreateMemoryBuffer(maxLength, &buffer));
  if (length != 0) {
    BYTE *data = nullptr;
    EXPECT_EQ(S_OK, buffer->Lock(&data, nullptr, nullptr));
    std::memcpy(data, bytes, length);
    buffer->Unlock();
  }
  EXPECT_EQ(S_OK, buffer->SetCurrentLength(length));
  return buffer;
}

IMFSample *SampleOf(IMFMediaBuffer *buffer) {
  IMFSample *sample = nullptr;
  EXPECT_EQ(S_OK, MFCreateSample(&sample));
  if (buffer != nullptr) {
    EXPECT_EQ(S_OK, sample->AddBuffer(buffer));
    buffer->Release();
  }
  return sample;
}

// A smooth gradient frame, so that the real codec has an image to code.
std::vector<BYTE> GradientFrame(DWORD bytes = FrameBytes) {
  std::vector<BYTE> frame(bytes);
  for (DWORD i = 0; i < bytes; ++i) frame[i] = static_cast<BYTE>((i * 7) / 3 + (i % 3) * 40);
  return frame;
}

IMFSample *InputSample(DWORD bytes = FrameBytes) {
  const std::vector<BYTE> frame = GradientFrame(bytes);
  return SampleOf(MakeBuffer(bytes, frame.data(), bytes));
}

IMFSample *OutputSample(DWORD maxLength = OutputSampleBytes) { return SampleOf(MakeBuffer(maxLength, nullptr, 0)); }

std::vector<BYTE> BytesOf(IMFSample *sample) {
  ComRef<IMFMediaBuffer> buffer;
  EXPECT_EQ(S_OK, sample->ConvertToContiguousBuffer(&buffer));
  BYTE *data = nullptr;
  DWORD length = 0;
  EXPECT_EQ(S_OK, buffer->Lock(&data, nullptr, &length));
  std::vector<BYTE> bytes(data, data + length);
  buffer->Unlock();
  return bytes;
}

DWORD CurrentLengthOf(IMFSample *sample) {
  ComRef<IMFMediaBuffer> buffer;
  EXPECT_EQ(S_OK, sample->GetBufferByIndex(0, &buffer));
  DWORD length = 0;
  EXPECT_EQ(S_OK, buffer->GetCurrentLength(&length));
  return length;
}

// What the transform handed to the codec, and what the stand-in codec answers.
struct CodecCall {
  int calls = 0;
  std::vector<BYTE> pixels;  // the bitmap the codec was given, by its header's size
  BITMAPINFOHEADER header = {};
  DWORD capacity = 0;
  int32_t factor = 0;
  int32_t code = 0;
};
CodecCall LastCall;
CodecStatus AnsweredStatus = 1;
DWORD AnsweredLength = 0;

CodecStatus RecordingCodec(const BYTE *pixels, const BITMAPINFOHEADER *header, BYTE *output, DWORD *length,
                           int32_t factor, int32_t code) {
  ++LastCall.calls;
  LastCall.header = *header;
  LastCall.pixels.assign(pixels, pixels + GetBitmapSize(header));
  LastCall.capacity = *length;
  LastCall.factor = factor;
  LastCall.code = code;
  if (AnsweredStatus >= 0) {
    std::memset(output, 0xAB, AnsweredLength);
    *length = AnsweredLength;
  }
  return AnsweredStatus;
}

// Faults before it allocates anything, as a codec fault in the middle of a
// frame would, without leaving allocations for the leak checker.
__attribute__((no_sanitize_thread)) CodecStatus FaultingCodec(const BYTE *, const BITMAPINFOHEADER *, BYTE *,
                                                              DWORD *, int32_t, int32_t) {
  static volatile uintptr_t unmapped = 16;
  *reinterpret_cast<volatile int *>(unmapped) = 1;
  return 1;
}

class FrameRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LastCall = CodecCall();
    AnsweredStatus = 1;
    AnsweredLength = 300;
    transform_ = NewTransform();
    ASSERT_NE(nullptr, transform_);
    SetTypes(transform_);
  }
  void TearDown() override {
    SetCompressEntryForTesting(nullptr);
    if (transform_ != nullptr) transform_->Release();
  }

  static void SetTypes(IMFTransform *transform, UINT32 width = Width, UINT32 height = Height) {
    ComRef<IMFMediaType> input(MakeVideoType(MFVideoFormat_RGB24, width, height));
    ASSERT_EQ(S_OK, transform->SetInputType(0, input.get(), 0));
    ComRef<IMFMediaType> output;
    ASSERT_EQ(S_OK, transform->GetOutputAvailableType(0, 0, &output));
    ASSERT_EQ(S_OK, transform->SetOutputType(0, output.get(), 0));
  }

  // ProcessOutput into a sample of the host's; fills the status words first
  // so that the test sees them written.
  HRESULT Output(IMFSample *output, DWORD *recordStatus = nullptr, DWORD *status = nullptr) {
    MFT_OUTPUT_DATA_BUFFER record = {};
    record.pSample = output;
    record.dwStatus = 0xFFFF;
    DWORD out = 0xFFFF;
    const HRESULT hr = transform_->ProcessOutput(0, 1, &record, &out);
    if (recordStatus != nullptr) *recordStatus = record.dwStatus;
    if (status != nullptr) *status = out;
    return hr;
  }

  DWORD OutputStatus() {
    DWORD flags = 0xFFFF;
    EXPECT_EQ(S_OK, transform_->GetOutputStatus(&flags));
    return flags;
  }

  HRESULT Modifiable() {
    ComRef<ICodecAPI> codec;
    EXPECT_EQ(S_OK, transform_->QueryInterface(IID_ICodecAPI, reinterpret_cast<void **>(&codec)));
    return codec->IsModifiable(&CODECAPI_AVEncCommonQuality);
  }

  IMFTransform *transform_ = nullptr;
};

TEST_F(FrameRoadTest, StatusSaysWhetherASampleIsPending) {
  DWORD flags = 0xFFFF;
  EXPECT_EQ(S_OK, transform_->GetInputStatus(0, &flags));
  EXPECT_EQ(static_cast<DWORD>(MFT_INPUT_STATUS_ACCEPT_DATA), flags);
  EXPECT_EQ(0u, OutputStatus());

  ComRef<IMFSample> input(InputSample());
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  EXPECT_EQ(S_OK, transform_->GetInputStatus(0, &flags));
  EXPECT_EQ(0u, flags);
  EXPECT_EQ(static_cast<DWORD>(MFT_OUTPUT_STATUS_SAMPLE_READY), OutputStatus());

  ComRef<IMFSample> output(OutputSample());
  ASSERT_EQ(S_OK, Output(output.get()));
  EXPECT_EQ(S_OK, transform_->GetInputStatus(0, &flags));
  EXPECT_EQ(static_cast<DWORD>(MFT_INPUT_STATUS_ACCEPT_DATA), flags);
  EXPECT_EQ(0u, OutputStatus());

  EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, transform_->GetInputStatus(1, &flags));
  EXPECT_EQ(E_POINTER, transform_->GetInputStatus(0, nullptr));
  EXPECT_EQ(E_POINTER, transform_->GetOutputStatus(nullptr));
}

TEST_F(FrameRoadTest, ProcessInputRefusesBadArgumentsAndEmptySamples) {
  ComRef<IMFSample> input(InputSample());
  ComRef<IMFSample> empty(SampleOf(nullptr));
  struct Case {
    const char *name;
    DWORD id;
    IMFSample *sample;
    DWORD flags;
    HRESULT expected;
  } cases[] = {
      {"null sample", 0, nullptr, 0, E_POINTER},
      {"stream 1", 1, input.get(), 0, MF_E_INVALIDSTREAMNUMBER},
      {"flags", 0, input.get(), 1, E_INVALIDARG},
      {"no buffers", 0, empty.get(), 0, E_FAIL},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, transform_->ProcessInput(c.id, c.sample, c.flags)) << c.name;
    EXPECT_EQ(0u, OutputStatus()) << c.name;
    // A refused sample does not start streaming.
    EXPECT_EQ(S_OK, Modifiable()) << c.name;
  }
  EXPECT_EQ(1u, RefCount(input.get()));
  EXPECT_EQ(1u, RefCount(empty.get()));
}

TEST_F(FrameRoadTest, ProcessInputNeedsBothTypes) {
  ComRef<IMFSample> input(InputSample());
  ComRef<IMFTransform> bare(NewTransform());
  EXPECT_EQ(MF_E_NOTACCEPTING, bare->ProcessInput(0, input.get(), 0));
  ComRef<IMFMediaType> type(MakeVideoType(MFVideoFormat_RGB24, Width, Height));
  ASSERT_EQ(S_OK, bare->SetInputType(0, type.get(), 0));
  EXPECT_EQ(MF_E_NOTACCEPTING, bare->ProcessInput(0, input.get(), 0));
  EXPECT_EQ(1u, RefCount(input.get()));
}

TEST_F(FrameRoadTest, ASecondInputIsRefusedAndTheFirstStaysPending) {
  ComRef<IMFSample> first(InputSample());
  ComRef<IMFSample> second(InputSample());
  first->SetSampleTime(1000);
  second->SetSampleTime(2000);
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, first.get(), 0));
  EXPECT_EQ(2u, RefCount(first.get()));
  EXPECT_EQ(MF_E_NOTACCEPTING, transform_->ProcessInput(0, second.get(), 0));
  EXPECT_EQ(1u, RefCount(second.get()));

  ComRef<IMFSample> output(OutputSample());
  ASSERT_EQ(S_OK, Output(output.get()));
  LONGLONG time = 0;
  EXPECT_EQ(S_OK, output->GetSampleTime(&time));
  EXPECT_EQ(1000, time);
  EXPECT_EQ(1u, RefCount(first.get()));
}

TEST_F(FrameRoadTest, ProcessOutputArgumentChecksKeepThePendingSample) {
  ComRef<IMFSample> input(InputSample());
  ComRef<IMFSample> output(OutputSample());
  DWORD status = 0;
  MFT_OUTPUT_DATA_BUFFER records[2] = {};
  records[0].pSample = output.get();
  records[1].pSample = output.get();
  MFT_OUTPUT_DATA_BUFFER noSample = {};
  struct Case {
    const char *name;
    DWORD flags;
    DWORD count;
    MFT_OUTPUT_DATA_BUFFER *records;
    DWORD *status;
    HRESULT expected;
  } cases[] = {
      {"flags", 1, 1, records, &status, E_INVALIDARG},
      {"null records", 0, 1, nullptr, &status, E_POINTER},
      {"null status", 0, 1, records, nullptr, E_POINTER},
      {"count 0", 0, 0, records, &status, E_INVALIDARG},
      {"count 2", 0, 2, records, &status, E_INVALIDARG},
      {"no output sample", 0, 1, &noSample, &status, E_INVALIDARG},
  };

  // Nothing pending: the argument checks come first, then the request for input.
  for (const Case &c : cases)
    EXPECT_EQ(c.expected, transform_->ProcessOutput(c.flags, c.count, c.records, c.status)) << c.name;
  EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, Output(output.get()));

  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, transform_->ProcessOutput(c.flags, c.count, c.records, c.status)) << c.name;
    EXPECT_EQ(static_cast<DWORD>(MFT_OUTPUT_STATUS_SAMPLE_READY), OutputStatus()) << c.name;
  }
  EXPECT_EQ(2u, RefCount(input.get()));
}

TEST_F(FrameRoadTest, MessagesFlushStreamAndOtherwiseChangeNothing) {
  ComRef<IMFSample> input(InputSample());
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  EXPECT_EQ(S_FALSE, Modifiable()) << "the first input starts streaming";

  // Drain and unknown messages keep the sample; the D3D manager is refused.
  EXPECT_EQ(S_OK, transform_->ProcessMessage(MFT_MESSAGE_COMMAND_DRAIN, 0));
  EXPECT_EQ(S_OK, transform_->ProcessMessage(MFT_MESSAGE_COMMAND_MARKER, 7));
  EXPECT_EQ(E_NOTIMPL, transform_->ProcessMessage(MFT_MESSAGE_SET_D3D_MANAGER, 0));
  EXPECT_EQ(static_cast<DWORD>(MFT_OUTPUT_STATUS_SAMPLE_READY), OutputStatus());
  EXPECT_EQ(2u, RefCount(input.get()));

  EXPECT_EQ(S_OK, transform_->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0));
  EXPECT_EQ(0u, OutputStatus());
  EXPECT_EQ(1u, RefCount(input.get()));
  ComRef<IMFSample> output(OutputSample());
  EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, Output(output.get()));
  EXPECT_EQ(S_OK, transform_->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0)) << "flush with nothing pending";

  struct Step {
    MFT_MESSAGE_TYPE message;
    HRESULT modifiableAfter;
  } steps[] = {
      {MFT_MESSAGE_NOTIFY_END_STREAMING, S_OK},       {MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, S_FALSE},
      {MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, S_FALSE},  {MFT_MESSAGE_NOTIFY_END_OF_STREAM, S_OK},
      {MFT_MESSAGE_NOTIFY_START_OF_STREAM, S_FALSE},  {MFT_MESSAGE_COMMAND_FLUSH, S_FALSE},
      {MFT_MESSAGE_NOTIFY_END_STREAMING, S_OK},
  };
  for (const Step &step : steps) {
    EXPECT_EQ(S_OK, transform_->ProcessMessage(step.message, 0)) << step.message;
    EXPECT_EQ(step.modifiableAfter, Modifiable()) << step.message;
  }
}

TEST_F(FrameRoadTest, EncodesThePendingSampleIntoTheHostsBufferAndDropsIt) {
  ComRef<IMFSample> input(InputSample());
  ComRef<IMFSample> output(OutputSample());
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  DWORD recordStatus = 0, status = 0;
  ASSERT_EQ(S_OK, Output(output.get(), &recordStatus, &status));
  EXPECT_EQ(0u, recordStatus);
  EXPECT_EQ(0u, status);

  const std::vector<BYTE> jpeg = BytesOf(output.get());
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_LT(jpeg.size(), OutputSampleBytes);
  EXPECT_EQ(0xFF, jpeg[0]);
  EXPECT_EQ(0xD8, jpeg[1]);
  EXPECT_EQ(0xFF, jpeg[jpeg.size() - 2]);
  EXPECT_EQ(0xD9, jpeg[jpeg.size() - 1]);

  EXPECT_EQ(1u, RefCount(input.get()));
  EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, Output(output.get()));
  EXPECT_EQ(S_FALSE, Modifiable()) << "streaming lasts until an end message";
}

TEST_F(FrameRoadTest, AnInputOfSeveralBuffersIsCodedAsOneBitmap) {
  SetCompressEntryForTesting(RecordingCodec);
  const std::vector<BYTE> frame = GradientFrame();
  const DWORD half = FrameBytes / 2;
  ComRef<IMFSample> input(SampleOf(MakeBuffer(half, frame.data(), half)));
  IMFMediaBuffer *second = MakeBuffer(half, frame.data() + half, half);
  ASSERT_EQ(S_OK, input->AddBuffer(second));
  second->Release();
  ComRef<IMFSample> output(OutputSample());
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  ASSERT_EQ(S_OK, Output(output.get()));
  ASSERT_EQ(1, LastCall.calls);
  EXPECT_EQ(frame, LastCall.pixels);
}

TEST_F(FrameRoadTest, CopiesFlagsAndTimesOnlyWhenTheInputHasThem) {
  // -1: the input sample does not have it.
  struct Case {
    const char *name;
    LONGLONG discontinuity, cleanPoint, duration, time;
  } cases[] = {
      {"nothing", -1, -1, -1, -1},
      {"everything", 1, 1, 333333, 5000000},
      {"a clean point of 0", -1, 0, -1, -1},
      {"discontinuity only", 1, -1, -1, -1},
      {"duration only", -1, -1, 400000, -1},
      {"time 0 only", -1, -1, -1, 0},
  };
  for (const Case &c : cases) {
    ComRef<IMFSample> input(InputSample());
    if (c.discontinuity >= 0) input->SetUINT32(MFSampleExtension_Discontinuity, static_cast<UINT32>(c.discontinuity));
    if (c.cleanPoint >= 0) input->SetUINT32(MFSampleExtension_CleanPoint, static_cast<UINT32>(c.cleanPoint));
    if (c.duration >= 0) input->SetSampleDuration(c.duration);
    if (c.time >= 0) input->SetSampleTime(c.time);
    ComRef<IMFSample> output(OutputSample());
    ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0)) << c.name;
    ASSERT_EQ(S_OK, Output(output.get())) << c.name;

    UINT32 flag = 0;
    LONGLONG value = 0;
    EXPECT_EQ(c.discontinuity >= 0, SUCCEEDED(output->GetUINT32(MFSampleExtension_Discontinuity, &flag))) << c.name;
    if (c.discontinuity >= 0) {
      EXPECT_EQ(c.discontinuity, flag) << c.name;
    }
    EXPECT_EQ(c.cleanPoint >= 0, SUCCEEDED(output->GetUINT32(MFSampleExtension_CleanPoint, &flag))) << c.name;
    if (c.cleanPoint >= 0) {
      EXPECT_EQ(c.cleanPoint, flag) << c.name;
    }
    EXPECT_EQ(c.duration >= 0, SUCCEEDED(output->GetSampleDuration(&value))) << c.name;
    if (c.duration >= 0) {
      EXPECT_EQ(c.duration, value) << c.name;
    }
    EXPECT_EQ(c.time >= 0, SUCCEEDED(output->GetSampleTime(&value))) << c.name;
    if (c.time >= 0) {
      EXPECT_EQ(c.time, value) << c.name;
    }
  }
}

TEST_F(FrameRoadTest, CallsTheCodecWithTheFramesSettings) {
  SetCompressEntryForTesting(RecordingCodec);
  ComRef<IMFAttributes> attributes;
  ASSERT_EQ(S_OK, transform_->GetAttributes(&attributes));
  ComRef<ICodecAPI> codec;
  ASSERT_EQ(S_OK, transform_->QueryInterface(IID_ICodecAPI, reinterpret_cast<void **>(&codec)));
  const std::vector<BYTE> frame = GradientFrame();

  struct Case {
    UINT32 sampling;
    UINT32 quality;
    DWORD bufferBytes;
    int32_t code, factor;
    DWORD capacity;
  } cases[] = {
      // The default quality; the buffer is larger than the sample size, which bounds it.
      {SAMPLING_444, 85, 4 * OutputSampleBytes, 10, 40, OutputSampleBytes},
      {SAMPLING_422, 50, OutputSampleBytes, 23, 129, OutputSampleBytes},
      // A buffer smaller than the sample size bounds the capacity.
      {SAMPLING_411, 100, 500, 21, 2, 500},
      {SAMPLING_444, 0, OutputSampleBytes + 1, 10, 255, OutputSampleBytes},
  };
  for (const Case &c : cases) {
    // Settings change only between streams.
    ASSERT_EQ(S_OK, transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0));
    ASSERT_EQ(S_OK, attributes->SetUINT32(MJPEGSamplingAttribute, c.sampling));
    VARIANT quality;
    VariantInit(&quality);
    quality.vt = VT_UI4;
    quality.ulVal = c.quality;
    ASSERT_EQ(S_OK, codec->SetValue(&CODECAPI_AVEncCommonQuality, &quality));

    ComRef<IMFSample> input(InputSample());
    ComRef<IMFSample> output(OutputSample(c.bufferBytes));
    ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
    LastCall = CodecCall();
    AnsweredLength = 123;
    ASSERT_EQ(S_OK, Output(output.get()));
    ASSERT_EQ(1, LastCall.calls);
    EXPECT_EQ(c.code, LastCall.code) << c.sampling;
    EXPECT_EQ(c.factor, LastCall.factor) << c.quality;
    EXPECT_EQ(c.capacity, LastCall.capacity) << c.bufferBytes;
    EXPECT_EQ(static_cast<LONG>(Width), LastCall.header.biWidth);
    EXPECT_EQ(static_cast<LONG>(Height), std::abs(LastCall.header.biHeight));
    EXPECT_EQ(24, LastCall.header.biBitCount);
    EXPECT_EQ(frame, LastCall.pixels);
    // The codec's length becomes the output's current length.
    EXPECT_EQ(123u, CurrentLengthOf(output.get()));
  }
}

TEST_F(FrameRoadTest, TheCodecStatusBecomesTheResultAndTheFrameIsDroppedAnyway) {
  SetCompressEntryForTesting(RecordingCodec);
  struct Case {
    CodecStatus status;
    HRESULT expected;
  } cases[] = {
      {1, S_OK}, {0, S_OK}, {-1, EncoderOutOfMemory}, {-34, EncoderFailed}, {-21, EncoderFailed}, {-13, EncoderFailed},
  };
  for (const Case &c : cases) {
    AnsweredStatus = c.status;
    ComRef<IMFSample> input(InputSample());
    ComRef<IMFSample> output(OutputSample());
    ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
    EXPECT_EQ(c.expected, Output(output.get())) << c.status;
    EXPECT_EQ(1u, RefCount(input.get())) << c.status;
    EXPECT_EQ(0u, OutputStatus()) << c.status;
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, Output(output.get())) << c.status;
  }
}

TEST(EncoderResultToHResultTest, MapsEveryStatus) {
  const struct {
    CodecStatus status;
    HRESULT expected;
  } cases[] = {
      {1, S_OK},
      {0, S_OK},
      {-1, EncoderOutOfMemory},
      {-5, EncoderFailed},
      {-34, EncoderFailed},
      {2, EncoderFailed},
      {INT32_MIN, EncoderFailed},
  };
  for (const auto &c : cases) EXPECT_EQ(c.expected, EncoderResultToHResult(c.status)) << c.status;
}

TEST_F(FrameRoadTest, AnOutputBufferTooSmallForTheImageFailsTheFrame) {
  ComRef<IMFSample> input(InputSample());
  ComRef<IMFSample> small(OutputSample(100));
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  EXPECT_EQ(EncoderFailed, Output(small.get()));
  EXPECT_EQ(1u, RefCount(input.get()));
  EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, Output(small.get()));

  // The next frame, into a buffer of the stream's size, is coded.
  ComRef<IMFSample> output(OutputSample());
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  EXPECT_EQ(S_OK, Output(output.get()));
  EXPECT_GT(CurrentLengthOf(output.get()), 0u);
}

TEST_F(FrameRoadTest, AnInputShorterThanItsBitmapIsRefusedBeforeTheCodec) {
  SetCompressEntryForTesting(RecordingCodec);
  ComRef<IMFSample> input(InputSample(FrameBytes - 1));
  ComRef<IMFSample> output(OutputSample());
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  EXPECT_EQ(E_INVALIDARG, Output(output.get()));
  EXPECT_EQ(0, LastCall.calls);
  EXPECT_EQ(1u, RefCount(input.get()));
}

TEST_F(FrameRoadTest, AFaultInsideTheCodecFailsTheFrameAndTheTransformGoesOn) {
  SetCompressEntryForTesting(FaultingCodec);
  ComRef<IMFSample> input(InputSample());
  ComRef<IMFSample> output(OutputSample());
  {
    ComRef<IMFMediaBuffer> buffer;
    ASSERT_EQ(S_OK, output->GetBufferByIndex(0, &buffer));
    ASSERT_EQ(S_OK, buffer->SetCurrentLength(77));
  }
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  EXPECT_EQ(EncoderFailed, Output(output.get()));
  EXPECT_EQ(0u, CurrentLengthOf(output.get())) << "nothing of a faulted frame is valid";
  EXPECT_EQ(1u, RefCount(input.get()));
  EXPECT_EQ(0u, OutputStatus());

  // The object lock was released and the next frame is coded by the codec.
  SetCompressEntryForTesting(nullptr);
  ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0));
  EXPECT_EQ(S_OK, Output(output.get()));
  const std::vector<BYTE> jpeg = BytesOf(output.get());
  ASSERT_GT(jpeg.size(), 2u);
  EXPECT_EQ(0xD8, jpeg[1]);
}

TEST_F(FrameRoadTest, APendingSampleWithoutAnInputTypeAnswersTypeNotSet) {
  // Only a library caller can get here: ProcessInput needs both types, and a
  // pending sample blocks clearing them.
  ComRef<IMFTransform> bare(NewTransform());
  ComRef<IMFSample> input(InputSample());
  CMFEncMJPEGTestSeam::SetPendingSample(bare.get(), input.get());
  ComRef<IMFSample> output(OutputSample());
  MFT_OUTPUT_DATA_BUFFER record = {};
  record.pSample = output.get();
  DWORD status = 0;
  EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, bare->ProcessOutput(0, 1, &record, &status));
  EXPECT_EQ(1u, RefCount(input.get()));
}

// A buffer that counts its locks and can refuse them, to see that every path
// unlocks what it locked.
class CountingBuffer : public IMFMediaBuffer {
 public:
  CountingBuffer(DWORD maxLength, DWORD length, bool refuseLock)
      : bytes_(GradientFrame(maxLength)), length_(length), refuseLock_(refuseLock) {}
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMFMediaBuffer)) {
      *ppv = static_cast<IMFMediaBuffer *>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG count = --refs_;
    if (count == 0) delete this;
    return count;
  }
  STDMETHODIMP Lock(BYTE **data, DWORD *maxLength, DWORD *length) override {
    if (refuseLock_) return E_ACCESSDENIED;
    ++locks_;
    *data = bytes_.data();
    if (maxLength != nullptr) *maxLength = static_cast<DWORD>(bytes_.size());
    if (length != nullptr) *length = length_;
    return S_OK;
  }
  STDMETHODIMP Unlock() override {
    --locks_;
    return S_OK;
  }
  STDMETHODIMP GetCurrentLength(DWORD *length) override {
    *length = length_;
    return S_OK;
  }
  STDMETHODIMP SetCurrentLength(DWORD length) override {
    length_ = length;
    return S_OK;
  }
  STDMETHODIMP GetMaxLength(DWORD *maxLength) override {
    *maxLength = static_cast<DWORD>(bytes_.size());
    return S_OK;
  }
  int locks() const { return locks_; }

 private:
  virtual ~CountingBuffer() = default;
  std::vector<BYTE> bytes_;
  DWORD length_;
  bool refuseLock_;
  ULONG refs_ = 1;
  int locks_ = 0;
};

TEST_F(FrameRoadTest, EveryPathUnlocksTheBuffersItLocked) {
  struct Case {
    const char *name;
    DWORD inputLength;
    bool refuseInput, refuseOutput;
    CompressEntryFunction codec;
    HRESULT expected;
  } cases[] = {
      {"coded", FrameBytes, false, false, nullptr, S_OK},
      {"short input", FrameBytes - 3, false, false, nullptr, E_INVALIDARG},
      {"codec failure", FrameBytes, false, false, RecordingCodec, EncoderFailed},
      {"codec fault", FrameBytes, false, false, FaultingCodec, EncoderFailed},
      {"output lock refused", FrameBytes, false, true, nullptr, E_ACCESSDENIED},
      {"input lock refused", FrameBytes, true, false, nullptr, E_ACCESSDENIED},
  };
  AnsweredStatus = -34;
  for (const Case &c : cases) {
    SetCompressEntryForTesting(c.codec);
    CountingBuffer *inputBuffer = new CountingBuffer(FrameBytes, c.inputLength, c.refuseInput);
    CountingBuffer *outputBuffer = new CountingBuffer(OutputSampleBytes, 0, c.refuseOutput);
    inputBuffer->AddRef();
    outputBuffer->AddRef();
    ComRef<IMFSample> input(SampleOf(inputBuffer));
    ComRef<IMFSample> output(SampleOf(outputBuffer));
    ASSERT_EQ(S_OK, transform_->ProcessInput(0, input.get(), 0)) << c.name;
    EXPECT_EQ(c.expected, Output(output.get())) << c.name;
    EXPECT_EQ(0, inputBuffer->locks()) << c.name;
    EXPECT_EQ(0, outputBuffer->locks()) << c.name;
    EXPECT_EQ(0u, OutputStatus()) << c.name;
    inputBuffer->Release();
    outputBuffer->Release();
  }
}

}  // namespace
