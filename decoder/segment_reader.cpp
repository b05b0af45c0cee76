// Frame, scan, table and restart segments, and the table references.
#include "decoder/segment_reader.h"

#include <cstring>

#include "decoder/decoder_flags.h"
#include "decoder/input_stream.h"
#include "decoder/marker_reader.h"

namespace {

constexpr int32_t kMaxFramePayload = 6 + 3 * kMaxComponents;   // 18
constexpr int32_t kMaxDHTPayload = 833;
constexpr int32_t kMaxDQTPayload = 4 * (1 + 128);                // 516
constexpr int32_t kTableHeaderBytes = 17;                       // Tc/Th and the 16 counts
constexpr int32_t kMaxTableSelector = 3;
// Coverage bytes otherwise hold a scan's Al, which is at most 15, so this value cannot be mistaken
// for a received coefficient.
constexpr uint32_t kNotCoded = 0xFF;

int32_t Big16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

const uint8_t* Payload(const CodecContext* c) { return c->DecoderWorkBuffer; }

// The layer a cut DHT moves back in.
enum class Layer { ByteStream, EntropyData };

// Callers pass a negative distance to go back. The layer matters because a table read between
// entropy-coded data has to rewind that reader's own pointer.
CodecStatus MoveBack(CodecContext* c, Layer layer, int64_t distance) {
  return layer == Layer::ByteStream ? SkipInput(c, distance) : MoveReadPointer(c, distance);
}

// One segment may carry several tables back to back, so the loop runs until length is used up. A
// table is checked before its slot is written, but tables stored earlier in the segment stay in
// place when a later one fails.
CodecStatus ReadDHT(CodecContext* c, int32_t length, const uint8_t* payload, Layer layer) {
  if (length > kMaxDHTPayload) return kCodecNotRecognised;
  int32_t at = 0;
  while (at < length) {
    if (length - at < kTableHeaderBytes) return kCodecNotRecognised;
    const int32_t selector = payload[at];
    const uint8_t* counts = payload + at + 1;
    int32_t symbols = 0;
    for (int32_t i = 0; i < 16; ++i) symbols += counts[i];
    uint8_t* slotCounts;
    uint8_t* slotSymbols;
    int32_t room;
    // The high four bits choose the class and the low four the slot: 0x02 goes to DC slot 2, 0x12
    // to AC slot 2. The symbol limit is tested in each branch so that the copy fits the slot and
    // the zero fill below gets no negative size.
    if (selector >= 0x00 && selector <= kMaxTableSelector) {
      if (symbols > kMaxDCSymbols) return kCodecBadDCTable;
      DCHuffmanTableSpec& slot = c->DCTableSpecs[selector];
      slotCounts = slot.Counts;
      slotSymbols = slot.Symbols;
      room = kMaxDCSymbols;
    } else if (selector >= 0x10 && selector <= 0x10 + kMaxTableSelector) {
      if (symbols > kMaxACSymbols) return kCodecBadACTable;
      HuffmanTableSpec& slot = c->ACTableSpecs[selector - 0x10];
      slotCounts = slot.Counts;
      slotSymbols = slot.Symbols;
      room = kMaxACSymbols;
    } else {
      return kCodecNotRecognised;
    }
    // The symbol total comes from the data itself, so it must fit the bytes left in the segment
    // before anything is copied.
    if (length - at - kTableHeaderBytes < symbols) return kCodecNotRecognised;
    const uint8_t* values = counts + 16;
    std::memcpy(slotCounts, counts, 16);
    std::memcpy(slotSymbols, values, static_cast<size_t>(symbols));
    std::memset(slotSymbols + symbols, 0, static_cast<size_t>(room - symbols));
    // 0xFF is no symbol of any table: a marker cut the segment short there,
    // and the stream goes on from that marker.
    for (int32_t k = 0; k + 1 < symbols; ++k) {
      if (values[k] == 0xFF) {
        // With a table at offset 0 and 0xFF as symbol 5, cut is 17 + 5 = 22; in a segment of 40
        // bytes the reader moves by 22 - 40 = -18 and stands on the 0xFF. The rest of the payload
        // is then not parsed as tables.
        const int32_t cut = at + kTableHeaderBytes + k;
        return MoveBack(c, layer, static_cast<int64_t>(cut) - length);
      }
    }
    at += kTableHeaderBytes + symbols;
  }
  return kCodecOk;
}

// Compares addresses as integers, since ordering pointers into unrelated objects is not defined by
// the language.
bool InsideContext(const CodecContext* c, const void* p) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = reinterpret_cast<uintptr_t>(c);
  return address >= start && address < start + sizeof(CodecContext);
}

// A table counts as defined once one entry is nonzero; null and all zero both mean that no table
// has arrived.
bool QuantDefined(const int32_t* table) {
  if (!table) return false;
  for (int32_t i = 0; i < kBlockCoefficients; ++i) {
    if (table[i] != 0) return true;
  }
  return false;
}

// Reads the first 16 bytes of a table spec as its counts per code length, so the counts must stay
// at the start of the spec types. All zero means the table has no codes.
bool HuffmanDefined(const uint8_t* spec) {
  if (!spec) return false;
  for (int32_t i = 0; i < 16; ++i) {
    if (spec[i] != 0) return true;
  }
  return false;
}

}  // namespace

// Without kFlagBandImageSize only the band size changes. With it the image size follows too, and
// when there is more than one band the band size is left as it was.
CodecStatus SetFrameSize(CodecContext* context, int32_t width, int32_t height) {
  if (context->CodecFlags & kFlagBandImageSize) {
    context->Width = width;
    context->Height = height;
    context->RowCount = height;
    if (context->BandCount > 1) return kCodecOk;
  }
  context->BandWidth = width;
  context->BandHeight = height;
  return kCodecOk;
}

// With check nonzero the header is only compared with the sizes already known and nothing is
// stored. Otherwise the fields are stored, and the tests that can refuse the segment all come
// before the first store, so a refused header leaves the context as it was.
CodecStatus ReadSOFSegment(CodecContext* context, int32_t check) {
  CodecContext* c = context;
  const uint8_t* p = Payload(c);
  const int32_t n = c->SegmentLength;
  if (n > kMaxFramePayload || n < 6 || !p) return kCodecNotRecognised;

  const int32_t read = p[0];
  int32_t precision = read;
  // Depths between the working ones are rounded up: 10 becomes 12 and 14 becomes 16. SampleBits
  // later keeps the number as read.
  if (read < 12 && read != 8) {
    precision = 12;
  } else if (read >= 13 && read <= 15) {
    precision = 16;
  }
  if (c->CodecFlags & kFlagLossless) {
    // The predictor's first value is 2^(P-1).
    if (read < 2 || read > 16) return kCodecNotRecognised;
    if (c->CodecFlags & kFlag12BitIn16) precision = 16;
  } else if (precision == 16) {
    precision = 8;
  } else if (precision != 8 && precision != 12) {
    return kCodecNotRecognised;
  }

  const int32_t y = Big16(p + 1);
  const int32_t x = Big16(p + 3);
  const int32_t components = p[5];
  if (components != 1 && components != 3 && components != 4) return kCodecNotRecognised;
  if (n < 6 + 3 * components) return kCodecNotRecognised;
  for (int32_t i = 0; i < components; ++i) {
    // This is the third byte of a component's entry, its quantisation table number. It is checked
    // here because it later serves as an array index.
    if (p[8 + 3 * i] > kMaxTableSelector) return kCodecNotRecognised;
  }

  if (check) {
    if ((x == c->Width || x == c->BandWidth) && (y == c->Height || y == c->BandHeight)) {
      return kCodecOk;
    }
    // Guards the remainders below against division by zero.
    if (c->BandWidth <= 0 || c->BandHeight <= 0) return kCodecFrameSizeMismatch;
    // The last band may be narrower than the others: an image 1000 wide in bands of 256 ends with
    // one of 1000 % 256 = 232 columns.
    const bool widthFits = x == c->BandWidth || x == c->Width % c->BandWidth;
    const bool heightFits = y == c->BandHeight || y == c->Height % c->BandHeight || y > c->BandHeight;
    return widthFits && heightFits ? kCodecOk : kCodecFrameSizeMismatch;
  }

  c->SampleBits = read;
  c->Precision = precision;
  if (c->CodecFlags & kFlagPadBandColumns) {
    SetFrameSize(c, x, y);
  } else {
    c->Width = x;
    if (!((c->CodecFlags & kFlagContainerEOI) && c->FieldMode)) {
      // One field of the bitmap: one polarity bit (both bits mean both fields
      // in this image), or a height that the entry's field test takes as one.
      const uint32_t polarity = c->CodecFlags & kFlagFieldPolarity;
      const bool onePolarity = polarity == kFlagFirstField || polarity == kFlagSecondField;
      const int32_t half = (c->RowCount + 1) / 2;
      // A field's coded height may be padded to a multiple of 8. With 486 rows half is 243 and the
      // limit 248, so a frame height of 248 counts as a field and Height becomes 243, while
      // RowCount keeps the 486 rows of the whole bitmap.
      const bool fieldHeight = c->RowCount > 16 && y <= ((half + 7) & ~7);
      if (c->RowCount > 0 && (onePolarity || fieldHeight)) {
        c->Height = half < y ? half : y;
      } else {
        c->Height = y;
        c->RowCount = y;
      }
    }
  }

  c->ComponentCount = components;
  for (int32_t i = 0; i < components; ++i) {
    const uint8_t* entry = p + 6 + 3 * i;
    c->ComponentIds[i] = entry[0];
    c->HSampling[i] = entry[1] >> 4;
    c->VSampling[i] = entry[1] & 15;
    c->QuantTableIds[i] = entry[2];
  }
  // Components named with these letters hold RGB as it is, so the flag keeps a YCbCr conversion
  // from being assumed.
  if (components == 3 && c->ComponentIds[0] == 'R' && c->ComponentIds[1] == 'G' &&
      c->ComponentIds[2] == 'B') {
    c->CodecFlags |= kFlagUntransformedRGB;
  }
  // After this the Adobe flag survives for four components, or for three with transform 0. Three
  // components with another transform value drop it and are treated like an image without that
  // segment.
  if (c->CodecFlags & kFlagAdobeSegment) {
    if (components < 3) {
      c->CodecFlags &= ~kFlagAdobeSegment;
    } else if (components == 3) {
      if (c->AdobeTransform == 0) {
        c->CodecFlags |= kFlagUntransformedRGB;
      } else {
        c->CodecFlags &= ~kFlagAdobeSegment;
      }
    }
  }
  if (components == 1) {
    // A single component is coded without interleaving: one block per MCU.
    c->HSampling[0] = c->VSampling[0] = 1;
    c->HSampling[1] = c->VSampling[1] = 0;
    c->HSampling[2] = c->VSampling[2] = 0;
  }
  if (components != 4) c->HSampling[3] = c->VSampling[3] = 0;
  // A new frame has received no coefficients; coverage left from an earlier image would make
  // UpdateScanDisplayRequest report completion too soon.
  std::memset(c->CoefficientCoverage, kNotCoded, sizeof c->CoefficientCoverage);
  return kCodecOk;
}

// The header is parsed into locals and the context is written only once its layout, components and
// selectors have passed. The length must be exact: one count byte, two bytes per component and
// three band bytes, so three components need 10.
CodecStatus ReadSOSSegment(CodecContext* context, const uint8_t** dcRefs, const uint8_t** acRefs) {
  CodecContext* c = context;
  const uint8_t* p = Payload(c);
  const int32_t n = c->SegmentLength;
  if (n < 1 || !p) return kCodecNotRecognised;
  const int32_t count = p[0];
  const int32_t frame = c->ComponentCount < kMaxComponents ? c->ComponentCount : kMaxComponents;
  if (count < 1 || count > frame || n != 4 + 2 * count) return kCodecNotRecognised;

  // A local copy, so that a scan refused further down does not leave the image switched to the
  // coefficient store.
  uint32_t flags = c->CodecFlags;
  if (!(flags & kFlagProgressive) && count < c->ComponentCount) {
    // A sequential image whose first scan lacks components is gathered in
    // the coefficient store; once decoding has begun it cannot be.
    if (c->PassStart != 1) return kCodecPartialScan;
    flags |= kFlagCoefficientStore | kFlagProgressive;
  }
  if (!(flags & kFlagProgressive) && count != c->ComponentCount) return kCodecNotRecognised;

  int32_t indices[kMaxComponents];
  int32_t previous = -1;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t id = p[1 + 2 * k];
    int32_t index = -1;
    for (int32_t i = 0; i < frame && index < 0; ++i) {
      if (c->ComponentIds[i] == id) index = i;
    }
    // An id of 255 is what ResetComponentIds leaves when no frame header named the components. The
    // scan's ids are then taken as positions counted from 1, so id 1 means component 0.
    if (index < 0 && c->ComponentIds[0] == 255) index = id - 1;
    // T.81 B.2.3: the scan's components in frame order, each once.
    if (index < 0 || index >= frame || index <= previous) return kCodecNotRecognised;
    const int32_t selectors = p[2 + 2 * k];
    if ((selectors >> 4) > kMaxTableSelector || (selectors & 15) > kMaxTableSelector) {
      return kCodecNotRecognised;
    }
    indices[k] = index;
    previous = index;
  }

  const uint8_t* spectral = p + 1 + 2 * count;
  // A progressive band that ends before it starts codes nothing: its pass
  // would read no bit and never move on.
  if ((flags & kFlagProgressive) != 0 && (flags & kFlagLossless) == 0 &&
      (spectral[0] >= 64 ? 63 : spectral[0]) > (spectral[1] >= 64 ? 63 : spectral[1]))
    return kCodecNotRecognised;
  c->CodecFlags = flags;
  c->ScanComponentCount = count;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t selectors = p[2 + 2 * k];
    c->ScanComponentIndex[k] = indices[k];
    // Selectors are filed under the frame component, not the place in the scan, so a component
    // absent from this scan keeps its earlier ones.
    c->DCTableIds[indices[k]] = selectors >> 4;
    c->ACTableIds[indices[k]] = selectors & 15;
  }
  if (flags & (kFlagProgressive | kFlagLossless)) {
    // Clamping to 63 keeps the band inside the 64 coefficients of a block, and so inside a
    // coverage row.
    c->ScanSs = spectral[0] >= 64 ? 63 : spectral[0];
    c->ScanSe = spectral[1] >= 64 ? 63 : spectral[1];
    c->ScanAh = spectral[2] >> 4;
    c->ScanAl = spectral[2] & 15;
    if ((flags & (kFlagNITF | kFlagLossless)) == (kFlagNITF | kFlagLossless)) c->ScanSs = 1;
  } else {
    // A sequential scan delivers the full band at full precision, so its components count as
    // complete in the coverage table at once.
    c->ScanSs = 0;
    c->ScanSe = 63;
    c->ScanAh = 0;
    c->ScanAl = 0;
  }
  // Runs after the selectors are stored, since it turns them into references. The display decision
  // comes last because it reads the band and Al set above.
  const CodecStatus status = AssignComponentTableRefs(c, dcRefs, acRefs);
  if (status != kCodecOk) return status;
  return UpdateScanDisplayRequest(c);
}

CodecStatus ReadSOSSegmentIntoContext(CodecContext* context) {
  return ReadSOSSegment(context, context->DCTableRef, context->ACTableRef);
}

CodecStatus ReadDHTSegment(CodecContext* context, int32_t length, const uint8_t* payload) {
  return ReadDHT(context, length, payload, Layer::ByteStream);
}

CodecStatus ReadDHTSegmentInData(CodecContext* context, int32_t length, const uint8_t* payload) {
  return ReadDHT(context, length, payload, Layer::EntropyData);
}

CodecStatus ReadDQTSegment(CodecContext* context, int32_t length, const uint8_t* payload) {
  CodecContext* c = context;
  if (length > kMaxDQTPayload) return kCodecNoQuantTable;
  int32_t at = 0;
  while (at < length) {
    const int32_t selector = payload[at];
    const int32_t id = selector & 15;
    if (id > kMaxTableSelector) return kCodecNoQuantTable;
    const bool wide = (selector >> 4) != 0;
    const int32_t bytes = wide ? 128 : 64;
    if (length - at - 1 < bytes) return kCodecNoQuantTable;
    // Only the context's own tables are written: a reference into read-only
    // data (a built-in table) is replaced by the context's slot.
    int32_t* target = c->QuantTables[id].Values;
    if (c->QuantTableRef[id] && InsideContext(c, c->QuantTableRef[id])) {
      target = const_cast<int32_t*>(c->QuantTableRef[id]);
    } else {
      c->QuantTableRef[id] = target;
    }
    const uint8_t* values = payload + at + 1;
    for (int32_t k = 0; k < kBlockCoefficients; ++k) {
      // Entries keep the order in which the segment lists them; nothing is rearranged here.
      // Two-byte entries are big-endian.
      target[k] = wide ? Big16(values + 2 * k) : values[k];
    }
    at += 1 + bytes;
  }
  return kCodecOk;
}

// The interval goes to the caller's variable and not into the context. The flag is cleared only
// when the segment is accepted.
CodecStatus ReadDRIValue(CodecContext* context, int32_t* value) {
  if (context->SegmentLength != 2 || !context->DecoderWorkBuffer) return kCodecNotRecognised;
  *value = Big16(Payload(context));
  context->CodecFlags2 &= ~kFlag2ResyncRestart;
  return kCodecOk;
}

// Replaces the image height and row count with the number of lines sent after the data; the band
// size is not touched.
CodecStatus ReadDNLSegment(CodecContext* context) {
  if (context->SegmentLength < 2 || !context->DecoderWorkBuffer) return kCodecNotRecognised;
  context->Height = context->RowCount = Big16(Payload(context));
  return kCodecOk;
}

CodecStatus AssignComponentTableRefs(CodecContext* context, const uint8_t** dcRefs,
                                     const uint8_t** acRefs) {
  CodecContext* c = context;
  const int32_t* before[kMaxComponents];
  // The references are reordered in place, so the old ones are copied first. With table numbers
  // {1,0,0}, component 0 overwrites entry 0, which components 1 and 2 still have to read.
  std::memcpy(before, c->QuantTableRef, sizeof before);
  const int32_t n = c->ComponentCount < kMaxComponents ? c->ComponentCount : kMaxComponents;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t q = c->QuantTableIds[i];
    const int32_t d = c->DCTableIds[i];
    const int32_t a = c->ACTableIds[i];
    if (q < 0 || q > kMaxTableSelector || d < 0 || d > kMaxTableSelector || a < 0 ||
        a > kMaxTableSelector) {
      return kCodecNotRecognised;
    }
    c->QuantTableRef[i] = before[q];
    // The references point at the context's live specs, so a table read later into the same slot
    // is seen through them without assigning again.
    dcRefs[i] = reinterpret_cast<const uint8_t*>(&c->DCTableSpecs[d]);
    acRefs[i] = reinterpret_cast<const uint8_t*>(&c->ACTableSpecs[a]);
    // The reference now sits at the component's own index. Table numbers {0,1,1} become {0,1,2},
    // and a second call for the next scan then changes nothing instead of reordering twice.
    c->QuantTableIds[i] = i;
  }
  return kCodecOk;
}

CodecStatus AssignContextTableRefs(CodecContext* context) {
  return AssignComponentTableRefs(context, context->DCTableRef, context->ACTableRef);
}

// Decides whether the pass for this scan is shown. Coverage keeps the last Al per coefficient: a
// first DC scan with Al 1 leaves 1, and its refinement with Al 0 leaves 0. The image is complete
// when the rows of its components are all zero, and such a scan is shown whatever ScanCountRequest
// says.
CodecStatus UpdateScanDisplayRequest(CodecContext* context) {
  CodecContext* c = context;
  if (c->CodecFlags & kFlagLossless) {
    c->ScanDisplayRequest = 1;
    return kCodecOk;
  }
  const int32_t ss = c->ScanSs < 0 ? 0 : c->ScanSs;
  const int32_t se = c->ScanSe > 63 ? 63 : c->ScanSe;
  for (int32_t k = 0; k < c->ScanComponentCount && k < kMaxComponents; ++k) {
    uint8_t* row = c->CoefficientCoverage[c->ScanComponentIndex[k]];
    for (int32_t i = ss; i <= se; ++i) row[i] = static_cast<uint8_t>(c->ScanAl);
  }
  bool complete = true;
  const int32_t n = c->ComponentCount < kMaxComponents ? c->ComponentCount : kMaxComponents;
  for (int32_t i = 0; i < n && complete; ++i) {
    for (int32_t k = 0; k < kBlockCoefficients && complete; ++k) {
      complete = c->CoefficientCoverage[i][k] == 0;
    }
  }
  if (complete) {
    c->ScanDisplayRequest = 1;
    return kCodecOk;
  }
  c->ScanDisplayRequest = 0;
  int32_t& request = c->ScanCountRequest;
  if (request == -1 && (c->CodecFlags & kFlagCoefficientStore)) request = -2;
  if (request == 0) request = 1;
  // The value -2 shows every scan. A positive request counts down: 3 shows two incomplete scans,
  // going to 2 and then 1, and at 1 nothing more is shown until the image is complete. A request
  // of 0 was turned into 1 above and so waits from the start.
  if (request == -2) {
    c->ScanDisplayRequest = 1;
  } else if (request > 1) {
    c->ScanDisplayRequest = 1;
    --request;
  } else if (request == -1) {
    // The first pass of the DC and of the AC coefficients of component 0.
    const bool first = c->ScanAh == 0 && c->ScanComponentIndex[0] == 0;
    if (first && (c->ScanSs == 0 || c->ScanSe > 0)) c->ScanDisplayRequest = 1;
  }
  return kCodecOk;
}

// Prepares for scans without a frame header: 255 makes ReadSOSSegment match components by
// position, and the coverage starts as not received.
CodecStatus ResetComponentIds(CodecContext* context) {
  if (context->ComponentCount > kMaxComponents) return kCodecPartialScan;
  for (int32_t i = 0; i < context->ComponentCount; ++i) {
    context->ComponentIds[i] = 255;
    std::memset(context->CoefficientCoverage[i], kNotCoded, kBlockCoefficients);
  }
  return kCodecOk;
}

// Refuses a scan whose tables are missing before its data is decoded. The references are indexed
// by component, so AssignComponentTableRefs has to run first.
CodecStatus CheckScanTables(CodecContext* context) {
  const CodecContext* c = context;
  const bool lossless = (c->CodecFlags & kFlagLossless) != 0;
  const bool progressive = (c->CodecFlags & kFlagProgressive) != 0;
  // A DC refinement reads plain bits and needs no Huffman table. A progressive scan with Ss 0, Se
  // 0 and Ah 1 therefore passes with a quantisation table alone, while one with Se above 0 needs
  // the AC table in refinements too.
  const bool needDC = lossless || !progressive || (c->ScanSs == 0 && c->ScanAh == 0);
  const bool needAC = !lossless && (!progressive || c->ScanSe > 0);
  for (int32_t k = 0; k < c->ScanComponentCount && k < kMaxComponents; ++k) {
    const int32_t i = c->ScanComponentIndex[k];
    if (!lossless && !QuantDefined(c->QuantTableRef[i])) return kCodecNoQuantTable;
    if (needDC && !HuffmanDefined(c->DCTableRef[i])) return kCodecBadDCTable;
    if (needAC && !HuffmanDefined(c->ACTableRef[i])) return kCodecBadACTable;
  }
  return kCodecOk;
}
