// Growable byte buffers whose storage comes from a pair of functions given at
// construction: CBuffer on the C runtime heap, CHeapBuffer on the process heap
// (its objects too, so that they can outlive the module that made them).
//
// Room is reserved for exactly the size asked for; the capacity never shrinks
// except through ReleaseStorage or destruction. Counts are signed 32-bit: a
// negative count, or one whose sum with the length overflows, is E_INVALIDARG.
// When a buffer holds 8-bit text its length counts one terminating NUL; the
// operations that keep the terminator drop a final NUL first and end with one.
#pragma once
#include <windows.h>

#if __has_include(<oleauto.h>)
#include <oleauto.h>
#define TRACE_BUFFER_HAS_BSTR 1
#else
typedef OLECHAR *BSTR;
#endif

#include <cstdarg>

#include "trace/trace_format.h"

typedef void (*BufferFreeFunction)(void *block);
// Returns the new block (the old one may be null), or null leaving the old one as it was.
typedef void *(*BufferReallocFunction)(void *block, size_t bytes);

class CBaseBuffer {
 public:
  CBaseBuffer(BufferFreeFunction freeFunction, BufferReallocFunction reallocFunction);
  virtual ~CBaseBuffer();
  CBaseBuffer(const CBaseBuffer &) = delete;
  CBaseBuffer &operator=(const CBaseBuffer &) = delete;

  virtual void ReleaseStorage();
  // TRUE when the capacity is at least `bytes` (grown to exactly that); FALSE, unchanged, otherwise.
  virtual BOOL Reserve(LONG bytes);

  BYTE *Data() const { return m_data; }
  LONG Length() const { return m_length; }
  LONG Capacity() const { return m_capacity; }

  void Clear() { m_length = 0; }
  // Copies `bytes` bytes, or zeros them when source is null.
  HRESULT Assign(const void *source, LONG bytes);
  HRESULT AppendBytes(const void *source, LONG bytes);
  // Appends *data/*bytes, then hands back the whole buffer through them.
  HRESULT AppendAndGet(const BYTE **data, LONG *bytes);
  HRESULT AppendChar(char c);
  HRESULT AppendTextChar(char c);
  HRESULT AppendBuffer(const CBaseBuffer &other);
  HRESULT AppendFormat(const char *format, ...) TRACE_PRINTF_FORMAT(2, 3);
  HRESULT Format(const char *format, ...) TRACE_PRINTF_FORMAT(2, 3);
  // count -1: the text with its terminator.
  HRESULT AppendWide(const WCHAR *text, int count, UINT codePage);
  HRESULT AssignWide(const WCHAR *text, int count, UINT codePage);
  HRESULT Terminate();
  void DropTerminator();
  void TrimNuls();
  HRESULT ReserveMore(LONG bytes);
  // Room for `bytes` more; *pointer (when given) := the end of the contents. The length stays.
  HRESULT GetAppendPointer(BYTE **pointer, LONG bytes);
  HRESULT ToWide(WCHAR *out, int count, UINT codePage) const;
#ifdef TRACE_BUFFER_HAS_BSTR
  HRESULT ToBSTR(BSTR *out, UINT codePage);
#endif
  // Exchanges contents; the storage functions stay with each object.
  HRESULT Swap(CBaseBuffer *other);

 private:
  bool EndsWithNul() const { return m_length > 0 && m_data[m_length - 1] == 0; }
  HRESULT RoomFor(LONG length, LONG more);
  HRESULT ConvertWide(const WCHAR *text, int count, UINT codePage, bool append);
  // The formatted text and its NUL at offset start; the length ends after the NUL.
  HRESULT PrintAt(LONG start, const char *format, va_list arguments);

  BYTE *m_data;
  LONG m_length;
  LONG m_capacity;
  BufferFreeFunction m_free;
  BufferReallocFunction m_realloc;
};

// C runtime heap, with an optional owned secondary buffer.
class CBuffer : public CBaseBuffer {
 public:
  CBuffer();
  ~CBuffer() override;
  void ReleaseStorage() override;

  using CBaseBuffer::Swap;
  // Also exchanges the secondary buffers.
  HRESULT Swap(CBuffer *other);
  // A null source or 0 bytes deletes the secondary buffer.
  HRESULT SetSecondary(const void *source, LONG bytes);
  void GetSecondary(const BYTE **data, LONG *length) const;

 private:
  CBuffer *m_secondary;
};

// Process heap, for text that outlives the module that wrote it.
class CHeapBuffer : public CBaseBuffer {
 public:
  CHeapBuffer();
  ~CHeapBuffer() override;

  // Objects live on the process heap; new gives null when it is exhausted.
  static void *operator new(size_t bytes) noexcept;
  static void operator delete(void *block) noexcept;
};
