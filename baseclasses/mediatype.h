// The DirectShow base classes' media-type record: an AM_MEDIA_TYPE that owns its format
// block (on the COM task allocator) and its pUnk reference, with the free functions that
// copy and free plain records. No SDK ships these, so they are ours in both builds.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <amvideo.h>

// Deep copy: the format block is duplicated on the task allocator and pUnk AddRef'd.
// E_OUTOFMEMORY leaves the destination without a format block.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE *pmtTarget, const AM_MEDIA_TYPE *pmtSource);
// Frees the format block and releases pUnk; the record itself stays.
void WINAPI FreeMediaType(AM_MEDIA_TYPE &mt);
// A record on the task allocator, copied from the source (null when out of memory).
AM_MEDIA_TYPE *WINAPI CreateMediaType(const AM_MEDIA_TYPE *pSrc);
// Frees a record made by CreateMediaType together with its format block.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE *pmt);

// Bytes of the image a bitmap header describes: DWORD-aligned rows of biBitCount x
// biWidth bits, times |biHeight|. Computed in 64 bits; a size that does not fit 32 bits
// (or a negative width) gives MAXDWORD, which no buffer can cover.
DWORD WINAPI GetBitmapSize(const BITMAPINFOHEADER *pHeader);

class CMediaType : public AM_MEDIA_TYPE {
 public:
  // An empty record: GUID_NULL types, fixed-size samples of 1 byte, no format block.
  CMediaType();
  explicit CMediaType(const GUID *majortype);
  // Copies; *phr (when given) receives E_OUTOFMEMORY when the format block could not be copied.
  CMediaType(const AM_MEDIA_TYPE &source, HRESULT *phr = nullptr);
  CMediaType(const CMediaType &source, HRESULT *phr = nullptr);
  ~CMediaType();

  CMediaType &operator=(const CMediaType &source);
  CMediaType &operator=(const AM_MEDIA_TYPE &source);
  BOOL operator==(const CMediaType &other) const;
  BOOL operator!=(const CMediaType &other) const;

  // Replaces this record with a deep copy of the source.
  HRESULT Set(const CMediaType &source);
  HRESULT Set(const AM_MEDIA_TYPE &source);

  BOOL IsValid() const;  // a major type is set
  const GUID *Type() const { return &majortype; }
  void SetType(const GUID *type) { majortype = *type; }
  const GUID *Subtype() const { return &subtype; }
  void SetSubtype(const GUID *type) { subtype = *type; }
  const GUID *FormatType() const { return &formattype; }
  void SetFormatType(const GUID *type) { formattype = *type; }
  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  BOOL IsTemporalCompressed() const { return bTemporalCompression; }
  ULONG GetSampleSize() const;
  // A non-zero size makes the samples fixed-size; 0 makes them variable.
  void SetSampleSize(ULONG size);
  void SetVariableSize();
  void SetTemporalCompression(BOOL compressed);

  BYTE *Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Copies length bytes into a format block of exactly that size; FALSE when out of memory.
  BOOL SetFormat(const BYTE *format, ULONG length);
  // Frees the format block.
  void ResetFormatBuffer();
  // A format block of length bytes (its content undefined unless it already had that
  // size); null when out of memory, the old block then kept.
  BYTE *AllocFormatBuffer(ULONG length);
  // Resizes the format block keeping its first bytes (the new tail is zeroed); null when
  // out of memory, the old block then kept.
  BYTE *ReallocFormatBuffer(ULONG length);
  void InitMediaType();

  // GUID_NULL fields of this record match anything in the other.
  BOOL MatchesPartial(const CMediaType *partial) const;
  BOOL IsPartiallySpecified() const;
};
