#include "decoder/marker_reader.h"

#include <cstring>

#include "codec/kernels/derived_tables.h"
#include "decoder/bit_reader.h"
#include "decoder/decoder_flags.h"
#include "decoder/decoder_tables.h"
#include "decoder/input_stream.h"
#include "decoder/segment_reader.h"
#include "decoder/worker_pool.h"

using bit_reader_detail::DataHasEnded;
using bit_reader_detail::FetchReaderWindow;

namespace {

bool IsRestartCode(int32_t code) { return code >= kMarkerRST0 && code <= kMarkerRST7; }

// The byte at readPointer, taking the next window when the current one is
// used up; *ended when the data has ended instead.
CodecStatus PeekByte(CodecContext* c, uint8_t* byte, bool* ended) {
  BitReader& r = c->Reader;
  *ended = false;
  while (r.readPointer >= r.windowEnd) {
    const CodecStatus status = FetchReaderWindow(c, r);
    if (status != kCodecOk) return status;
    if (DataHasEnded(r)) {
      *ended = true;
      return kCodecOk;
    }
  }
  *byte = *r.readPointer;
  return kCodecOk;
}

// The RSTn row of the marker reader. The code byte has been read; on failure
// the reader is put back onto it.
CodecStatus CheckRestart(CodecContext* c, int32_t code, int32_t atRestart, bool backInWindow) {
  const int32_t n = code - kMarkerRST0;
  if (c->RestartInterval == 0) return kCodecOk;
  if (atRestart && (n == c->ExpectedRestartIndex || n == c->AlternateRestartIndex)) {
    c->RestartMCUCount = 0;
    c->AlternateRestartIndex = -1;
    c->ExpectedRestartIndex = (n + 1) & 7;
    return kCodecOk;
  }
  if (c->RestartMCUCount == 0) c->RestartMCUCount = c->ScanRestartInterval;
  BitReader& r = c->Reader;
  if (backInWindow) {
    --r.readPointer;
  } else {
    const CodecStatus status = MoveReadPointer(c, -1);
    if (status != kCodecOk) return status;
  }
  r.markerSeen = 1;
  c->FoundRestartIndex = n;
  c->AlternateRestartIndex = -1;
  return kCodecRestartOutOfSequence;
}

// A scan header between scans: the header, then the tables it needs.
CodecStatus ReadNextScanHeader(CodecContext* c, int32_t tables) {
  CodecStatus status = ReadSegment(c);
  if (status != kCodecOk) return status;
  status = ReadSOSSegment(c, c->DCTableRef, c->ACTableRef);
  if (status != kCodecOk) return status;
  status = CheckScanTables(c);
  if (status != kCodecOk) return status;
  const bool lossless = (c->CodecFlags & kFlagLossless) != 0;
  // Queued tasks read the tables; they finish before any is derived again.
  if (tables & (kTablesReadDHT | kTablesReadDQT)) {
    status = FinishQueuedTasks(c);
    if (status != kCodecOk) return status;
  }
  if (c->CodecFlags & kFlagProgressive) {
    if (c->ScanSs == 0 || lossless) {
      status = DeriveComponentTables(c, kDirectionDecode, kTableClassDC);
      if (status != kCodecOk) return status;
    }
    if (c->ScanSe > 0) {
      status = DeriveComponentTables(c, kDirectionDecode, kTableClassAC);
      if (status != kCodecOk) return status;
    }
  } else if (tables & kTablesReadDHT) {
    status = DeriveDecoderHuffmanTables(c);
    if (status != kCodecOk) return status;
  }
  if (!lossless && (tables & kTablesReadDQT)) {
    status = DeriveComponentTables(c, kDirectionDecode, kTableClassQuant);
    if (status != kCodecOk) return status;
  }
  c->AlternateRestartIndex = c->ExpectedRestartIndex;
  c->ExpectedRestartIndex = 0;
  c->RestartMCUCount = 0;
  c->NextScanRead = 1;
  return kCodecOk;
}

}  // namespace

CodecStatus ReadSegmentBytes(CodecContext* context, void* destination, int32_t count) {
  BitReader& r = context->Reader;
  uint8_t* out = static_cast<uint8_t*>(destination);
  while (count > 0) {
    if (r.readPointer >= r.windowEnd) {
      const CodecStatus status = FetchReaderWindow(context, r);
      if (status != kCodecOk) return status;
      if (r.readPointer >= r.windowEnd) {
        if (r.endOfData != kInputLastWindow) return kCodecEndOfData;
        context->DataEnded = 1;
        return kCodecOk;
      }
    }
    const int64_t available = r.windowEnd - r.readPointer;
    const int32_t chunk = count < available ? count : static_cast<int32_t>(available);
    std::memcpy(out, r.readPointer, static_cast<size_t>(chunk));
    out += chunk;
    r.readPointer += chunk;
    count -= chunk;
  }
  return kCodecOk;
}

namespace {

// The length field and payload of a segment into DecoderWorkBuffer.
CodecStatus ReadSegmentBody(CodecContext* c) {
  if (!c->DecoderWorkBuffer) return kCodecBadArgument;
  uint8_t field[2];
  CodecStatus status = ReadSegmentBytes(c, field, 2);
  if (status != kCodecOk) return status;
  if (c->DataEnded) return kCodecSegmentTooShort;
  const int32_t length = (field[0] << 8) | field[1];
  if (length < 2) return kCodecBadHuffmanCode;
  c->SegmentLength = length - 2;
  status = ReadSegmentBytes(c, c->DecoderWorkBuffer, c->SegmentLength);
  if (status != kCodecOk) return status;
  return c->DataEnded ? kCodecSegmentTooShort : kCodecOk;
}

}  // namespace

CodecStatus ReadSegment(CodecContext* context) { return ReadSegmentBody(context); }

CodecStatus MoveReadPointer(CodecContext* context, int64_t distance) {
  BitReader& r = context->Reader;
  const int64_t offset = (r.readPointer - r.windowStart) + distance;
  if (offset >= 0 && offset < r.windowEnd - r.windowStart) {
    r.readPointer = r.windowStart + offset;
    return kCodecOk;
  }
  // The stream stands at windowEnd: move it to the target and start a window there.
  int32_t mode = kInputSkip;
  int32_t count = 0;
  const uint8_t* unused = nullptr;
  CodecStatus status =
      GetInputWindow(context, &unused, distance - (r.windowEnd - r.readPointer), &count, &mode);
  if (status != kCodecOk) return status;
  status = FetchReaderWindow(context, r);
  if (status != kCodecOk) return status;
  if (DataHasEnded(r)) context->DataEnded = 1;
  return kCodecOk;
}

CodecStatus SkipSegment(CodecContext* context, int32_t code, int32_t lenient) {
  int32_t probe = 0;
  if (!IsSegmentMarker(code, &probe)) return lenient ? kCodecOk : kCodecBadHuffmanCode;
  CodecStatus status = ReadSegmentBody(context);
  if (status != kCodecOk) return status;
  if (!probe) return kCodecOk;

  uint8_t next[2];
  status = ReadSegmentBytes(context, next, 2);
  if (status != kCodecOk) return status;
  if (context->DataEnded) return kCodecOk;  // nothing follows; the caller sees the end
  if (next[0] == 0xFF && !IsNotMarkerCode(next[1], lenient)) return MoveReadPointer(context, -2);
  status = MoveReadPointer(context, -4 - static_cast<int64_t>(context->SegmentLength));
  if (status != kCodecOk) return status;
  return lenient ? kCodecOk : kCodecBadHuffmanCode;
}

CodecStatus ReadMarkers(CodecContext* context, int32_t* marker, int32_t atRestart,
                        int32_t* tables) {
  CodecContext* c = context;
  BitReader& r = c->Reader;
  for (;;) {
    if (r.readPointer >= r.windowEnd) {
      if (r.endOfData == kInputLastWindow) {
        c->DataEnded = 1;
        return kCodecEndOfData;
      }
      const CodecStatus status = FetchReaderWindow(c, r);
      if (status != kCodecOk) return status;
      if (DataHasEnded(r)) {
        c->DataEnded = 1;
        return kCodecOk;
      }
      continue;
    }
    const int32_t code = *r.readPointer++;
    *marker = code;
    if (code == 0xFF) continue;  // the prefix, and fill bytes

    CodecStatus status = kCodecOk;
    switch (code) {
      case 0x00:
        if (atRestart) {
          c->RestartMCUCount = c->ScanRestartInterval;
          c->FoundRestartIndex = -1;
          return kCodecRestartOutOfSequence;
        }
        return kCodecOk;
      case kMarkerSOF0: case kMarkerSOF1: case kMarkerSOF2: case kMarkerSOF3:
        status = ReadSegment(c);
        if (status == kCodecOk) status = ReadSOFSegment(c, 1);
        break;
      case kMarkerDHT:
        status = ReadSegment(c);
        if (status == kCodecOk) status = ReadDHTSegmentInData(c, c->SegmentLength, c->DecoderWorkBuffer);
        if (status == kCodecOk) *tables |= kTablesReadDHT;
        break;
      case kMarkerDQT:
        status = ReadSegment(c);
        if (status == kCodecOk) status = ReadDQTSegment(c, c->SegmentLength, c->DecoderWorkBuffer);
        if (status == kCodecOk) *tables |= kTablesReadDQT;
        break;
      case kMarkerDRI: {
        status = ReadSegment(c);
        int32_t interval = 0;
        if (status == kCodecOk) status = ReadDRIValue(c, &interval);
        if (status == kCodecOk) {
          // In force for every later scan until the next DRI (T.81 B.2.4.4).
          c->RestartInterval = interval;
          c->ScanRestartInterval = interval;
          atRestart = 0;
        }
        break;
      }
      case kMarkerSOI:
        c->ScanRestartInterval = c->RestartInterval;
        c->DataEnded = 0;
        atRestart = 0;
        c->RestartMCUCount = 0;
        c->AlternateRestartIndex = c->ExpectedRestartIndex;
        c->ExpectedRestartIndex = 0;
        break;
      case kMarkerEOI: {
        // The stream continues right after EOI (a further image may follow).
        int32_t mode = kInputSkip;
        int32_t count = 0;
        const uint8_t* unused = nullptr;
        status = GetInputWindow(c, &unused, r.readPointer - r.windowEnd, &count, &mode);
        c->DataEnded = 1;
        return status;
      }
      case kMarkerSOS:
        return ReadNextScanHeader(c, *tables);
      default:
        if (IsRestartCode(code)) return CheckRestart(c, code, atRestart, true);
        status = SkipSegment(c, code, 0);
        if (status == kCodecBadHuffmanCode && c->RestartInterval != 0) {
          c->FoundRestartIndex = -1;
          status = ResyncToMarker(c);
          return status != kCodecOk ? status : kCodecRestartOutOfSequence;
        }
        break;
    }
    if (status != kCodecOk) return status;
  }
}

CodecStatus CheckRestartMarker(CodecContext* context, int32_t code, int32_t atRestart) {
  return CheckRestart(context, code, atRestart, false);
}

CodecStatus ReadMarkersNoTables(CodecContext* context, int32_t* marker, int32_t atRestart) {
  int32_t tables = 0;
  return ReadMarkers(context, marker, atRestart, &tables);
}

CodecStatus SkipFillBytes(CodecContext* context, const uint8_t* position) {
  BitReader& r = context->Reader;
  r.readPointer = position;
  uint8_t byte = 0;
  bool ended = false;
  for (;;) {
    const CodecStatus status = PeekByte(context, &byte, &ended);
    if (status != kCodecOk) return status;
    if (ended) {
      context->DataEnded = 1;
      return kCodecOk;
    }
    if (byte != 0xFF) break;
    ++r.readPointer;
  }
  // A restart marker after the run is found from its 0xFF.
  return IsRestartCode(byte) ? MoveReadPointer(context, -1) : kCodecOk;
}

namespace {

enum class MarkerCode { kEnded, kRestart, kOther };

// The code byte after a marker's 0xFF, left unread: at the data's end the
// context is marked ended, at a restart marker its index is kept.
CodecStatus PeekMarkerCode(CodecContext* c, uint8_t* b, MarkerCode* code) {
  bool ended = false;
  const CodecStatus status = PeekByte(c, b, &ended);
  if (status != kCodecOk) return status;
  if (ended) {
    c->DataEnded = 1;
    *code = MarkerCode::kEnded;
  } else if (IsRestartCode(*b)) {
    c->FoundRestartIndex = *b - kMarkerRST0;
    *code = MarkerCode::kRestart;
  } else {
    *code = MarkerCode::kOther;
  }
  return kCodecOk;
}

}  // namespace

CodecStatus ResyncToMarker(CodecContext* context) {
  CodecContext* c = context;
  BitReader& r = c->Reader;
  if (c->FoundRestartIndex >= 0 && c->FoundRestartIndex <= 7) return kCodecOk;
  uint8_t b = 0;
  MarkerCode code = MarkerCode::kOther;
  CodecStatus status = kCodecOk;
  if (r.markerSeen) {
    status = PeekMarkerCode(c, &b, &code);
    if (status != kCodecOk) return status;
    if (code == MarkerCode::kRestart) ++r.readPointer;
    if (code != MarkerCode::kOther) return kCodecOk;
    // Another marker: the search starts at its prefix, so that a scan header
    // or DRI standing there is found.
    status = MoveReadPointer(c, -1);
    if (status != kCodecOk) return status;
  }
  for (;;) {
    if (r.readPointer >= r.windowEnd) {
      status = FetchReaderWindow(c, r);
      if (status != kCodecOk) return status;
      if (DataHasEnded(r)) {
        c->DataEnded = 1;
        return kCodecOk;
      }
      continue;
    }
    const uint8_t* found = FindMarkerByte(r.readPointer, r.windowEnd - r.readPointer);
    if (!found) {
      r.readPointer = r.windowEnd;
      continue;
    }
    r.readPointer = found + 1;
    status = PeekMarkerCode(c, &b, &code);
    if (status != kCodecOk) return status;
    if (code == MarkerCode::kRestart) r.markerSeen = 1;
    if (code != MarkerCode::kOther) return kCodecOk;
    switch (b) {
      case 0x00:
      case kMarkerSOI:
        ++r.readPointer;
        break;
      case kMarkerSOS:
      case kMarkerDRI:
        c->FoundRestartIndex = 0;
        r.markerSeen = 1;
        return kCodecOk;
      case kMarkerEOI:
        ++r.readPointer;
        c->DataEnded = 1;
        return kCodecOk;
      case 0xFF:
        status = SkipFillBytes(c, r.readPointer);
        if (status != kCodecOk) return status;
        if (c->DataEnded) return kCodecOk;
        break;
      default:
        ++r.readPointer;
        status = SkipSegment(c, b, 1);
        if (status != kCodecOk) return status;
        if (c->DataEnded) return kCodecEndOfData;
        break;
    }
  }
}

CodecStatus SeekAndRefill(CodecContext* context, uint64_t position) {
  const CodecStatus status = SeekInput(context, 0, position);
  if (status != kCodecOk) return status;
  return FetchReaderWindow(context, context->Reader);
}

uint64_t ReadPosition(const CodecContext* context) {
  const BitReader& r = context->Reader;
  return InputReadPosition(context) - static_cast<uint64_t>(r.windowEnd - r.readPointer);
}

const uint8_t* FindMarkerByte(const uint8_t* data, int64_t count) {
  if (count <= 0) return nullptr;
  return static_cast<const uint8_t*>(std::memchr(data, 0xFF, static_cast<size_t>(count)));
}

int32_t IsSegmentMarker(int32_t code, int32_t* probe) {
  const bool segment = (code >= 0xC0 && code <= 0xCF) || code == kMarkerEOI || code == kMarkerSOS ||
                       code == kMarkerDQT || code == kMarkerDRI || (code >= 0xE0 && code <= 0xEF) ||
                       code == kMarkerCOM;
  if (probe) *probe = code == kMarkerSOS ? 0 : 1;
  return segment ? 1 : 0;
}

int32_t IsNotMarkerCode(int32_t code, int32_t lenient) {
  if (lenient) return (code < 0xC0 || code > 0xDF) ? 1 : 0;
  return (code == 0x00 || code == 0xFF) ? 1 : 0;
}
