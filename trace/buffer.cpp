#include "trace/buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "trace/last_error_hresult.h"

namespace {

void CrtFree(void *block) { free(block); }
void *CrtRealloc(void *block, size_t bytes) { return realloc(block, bytes); }

void ProcessHeapFree(void *block) { HeapFree(GetProcessHeap(), 0, block); }
void *ProcessHeapRealloc(void *block, size_t bytes) {
  return block ? HeapReAlloc(GetProcessHeap(), 0, block, bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
}

// length + more as a count, or -1 when either is negative or the sum overflows.
LONG SumOrInvalid(LONG length, LONG more) {
  if (length < 0 || more < 0 || more > 0x7FFFFFFF - length) return -1;
  return length + more;
}

}  // namespace

CBaseBuffer::CBaseBuffer(BufferFreeFunction freeFunction, BufferReallocFunction reallocFunction)
    : m_data(nullptr), m_length(0), m_capacity(0), m_free(freeFunction), m_realloc(reallocFunction) {}

CBaseBuffer::~CBaseBuffer() {
  if (m_data != nullptr) m_free(m_data);
}

void CBaseBuffer::ReleaseStorage() {
  if (m_data != nullptr) m_free(m_data);
  m_data = nullptr;
  m_length = 0;
  m_capacity = 0;
}

BOOL CBaseBuffer::Reserve(LONG bytes) {
  if (bytes < 0) return FALSE;
  if (m_capacity >= bytes) return TRUE;
  BYTE *grown = static_cast<BYTE *>(m_realloc(m_data, static_cast<size_t>(bytes)));
  if (grown == nullptr) return FALSE;
  m_data = grown;
  m_capacity = bytes;
  return TRUE;
}

HRESULT CBaseBuffer::RoomFor(LONG length, LONG more) {
  LONG total = SumOrInvalid(length, more);
  if (total < 0) return E_INVALIDARG;
  return Reserve(total) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBaseBuffer::Assign(const void *source, LONG bytes) {
  if (bytes < 0) return E_INVALIDARG;
  if (!Reserve(bytes)) return E_OUTOFMEMORY;
  if (bytes > 0) {
    if (source != nullptr) memmove(m_data, source, static_cast<size_t>(bytes));
    else memset(m_data, 0, static_cast<size_t>(bytes));
  }
  m_length = bytes;
  return S_OK;
}

HRESULT CBaseBuffer::AppendBytes(const void *source, LONG bytes) {
  // Bytes of this very buffer (appending it to itself) move with its storage
  // when the room is reallocated: find them again by their offset.
  const BYTE *from = static_cast<const BYTE *>(source);
  const bool own = m_data != nullptr && from >= m_data && from < m_data + m_capacity;
  const size_t offset = own ? static_cast<size_t>(from - m_data) : 0;
  HRESULT hr = RoomFor(m_length, bytes);
  if (FAILED(hr)) return hr;
  if (own) source = m_data + offset;
  if (bytes > 0) memmove(m_data + m_length, source, static_cast<size_t>(bytes));
  m_length += bytes;
  return S_OK;
}

HRESULT CBaseBuffer::AppendAndGet(const BYTE **data, LONG *bytes) {
  if (data == nullptr || bytes == nullptr) return E_POINTER;
  HRESULT hr = AppendBytes(*data, *bytes);
  if (FAILED(hr)) return hr;
  *data = m_data;
  *bytes = m_length;
  return S_OK;
}

HRESULT CBaseBuffer::AppendChar(char c) {
  HRESULT hr = RoomFor(m_length, 1);
  if (FAILED(hr)) return hr;
  m_data[m_length++] = static_cast<BYTE>(c);
  return S_OK;
}

HRESULT CBaseBuffer::AppendTextChar(char c) {
  DropTerminator();
  HRESULT hr = RoomFor(m_length, 2);
  if (FAILED(hr)) return hr;
  m_data[m_length++] = static_cast<BYTE>(c);
  m_data[m_length++] = 0;
  return S_OK;
}

HRESULT CBaseBuffer::AppendBuffer(const CBaseBuffer &other) {
  DropTerminator();
  HRESULT hr = AppendBytes(other.m_data, other.m_length);
  if (FAILED(hr)) return hr;
  return EndsWithNul() ? S_OK : AppendChar(0);
}

HRESULT CBaseBuffer::PrintAt(LONG start, const char *format, va_list arguments) {
  va_list measure;
  va_copy(measure, arguments);
  int characters = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (characters < 0) return E_FAIL;
  if (characters == 0x7FFFFFFF) return E_INVALIDARG;
  HRESULT hr = RoomFor(start, characters + 1);
  if (FAILED(hr)) return hr;
  vsnprintf(reinterpret_cast<char *>(m_data + start), static_cast<size_t>(characters) + 1, format, arguments);
  m_length = start + characters + 1;
  return S_OK;
}

HRESULT CBaseBuffer::AppendFormat(const char *format, ...) {
  DropTerminator();
  va_list arguments;
  va_start(arguments, format);
  HRESULT hr = PrintAt(m_length, format, arguments);
  va_end(arguments);
  return hr;
}

HRESULT CBaseBuffer::Format(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  HRESULT hr = PrintAt(0, format, arguments);
  va_end(arguments);
  // A format the C library cannot print leaves the text empty.
  if (hr == E_FAIL) m_length = 0;
  return hr;
}

HRESULT CBaseBuffer::ConvertWide(const WCHAR *text, int count, UINT codePage, bool append) {
  if (text == nullptr) return E_POINTER;
  if (append) DropTerminator();
  if (count < 0) {
    size_t characters = wcslen(text) + 1;
    if (characters > 0x3FFFFFFF) return E_INVALIDARG;
    count = static_cast<int>(characters);
  }
  if (count == 0 || count > 0x3FFFFFFF) return E_INVALIDARG;  // 2 x count must be a positive LONG
  LONG start = append ? m_length : 0;
  HRESULT hr = RoomFor(start, 2 * count);
  if (FAILED(hr)) return hr;
  int written = WideCharToMultiByte(codePage, 0, text, count, reinterpret_cast<char *>(m_data + start),
                                    m_capacity - start, nullptr, nullptr);
  if (written == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    // Two bytes a character hold every ANSI text but not all UTF-8: grow to the measured size.
    int needed = WideCharToMultiByte(codePage, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return HResultFromLastError();
    hr = RoomFor(start, needed);
    if (FAILED(hr)) return hr;
    written = WideCharToMultiByte(codePage, 0, text, count, reinterpret_cast<char *>(m_data + start),
                                  m_capacity - start, nullptr, nullptr);
  }
  if (written == 0) return HResultFromLastError();
  m_length = start + written;
  return Terminate();
}

HRESULT CBaseBuffer::AppendWide(const WCHAR *text, int count, UINT codePage) {
  return ConvertWide(text, count, codePage, true);
}

HRESULT CBaseBuffer::AssignWide(const WCHAR *text, int count, UINT codePage) {
  return ConvertWide(text, count, codePage, false);
}

HRESULT CBaseBuffer::Terminate() { return EndsWithNul() ? S_OK : AppendChar(0); }

void CBaseBuffer::DropTerminator() {
  if (EndsWithNul()) --m_length;
}

void CBaseBuffer::TrimNuls() {
  while (EndsWithNul()) --m_length;
}

HRESULT CBaseBuffer::ReserveMore(LONG bytes) { return RoomFor(m_length, bytes); }

HRESULT CBaseBuffer::GetAppendPointer(BYTE **pointer, LONG bytes) {
  HRESULT hr = ReserveMore(bytes);
  if (FAILED(hr)) return hr;
  if (pointer != nullptr) *pointer = m_data + m_length;
  return S_OK;
}

HRESULT CBaseBuffer::ToWide(WCHAR *out, int count, UINT codePage) const {
  if (MultiByteToWideChar(codePage, 0, reinterpret_cast<const char *>(m_data), m_length, out, count) == 0)
    return HResultFromLastError();
  return S_OK;
}

#ifdef TRACE_BUFFER_HAS_BSTR
HRESULT CBaseBuffer::ToBSTR(BSTR *out, UINT codePage) {
  if (out == nullptr) return E_POINTER;
  HRESULT hr = Terminate();
  if (FAILED(hr)) return hr;
  const char *text = reinterpret_cast<const char *>(m_data);
  int characters = MultiByteToWideChar(codePage, 0, text, m_length, nullptr, 0);
  if (characters <= 0) return HResultFromLastError();
  // The measured count includes the terminator, which the BSTR keeps outside its length.
  *out = SysAllocStringLen(nullptr, static_cast<UINT>(characters - 1));
  if (*out == nullptr) return E_OUTOFMEMORY;
  if (MultiByteToWideChar(codePage, 0, text, m_length, *out, characters) == 0) {
    hr = HResultFromLastError();
    SysFreeString(*out);
    *out = nullptr;
    return hr;
  }
  return S_OK;
}
#endif

HRESULT CBaseBuffer::Swap(CBaseBuffer *other) {
  if (other == nullptr) return E_POINTER;
  BYTE *data = m_data;
  LONG length = m_length;
  LONG capacity = m_capacity;
  m_data = other->m_data;
  m_length = other->m_length;
  m_capacity = other->m_capacity;
  other->m_data = data;
  other->m_length = length;
  other->m_capacity = capacity;
  return S_OK;
}

CBuffer::CBuffer() : CBaseBuffer(CrtFree, CrtRealloc), m_secondary(nullptr) {}

CBuffer::~CBuffer() { delete m_secondary; }

void CBuffer::ReleaseStorage() {
  CBaseBuffer::ReleaseStorage();
  delete m_secondary;
  m_secondary = nullptr;
}

HRESULT CBuffer::Swap(CBuffer *other) {
  HRESULT hr = CBaseBuffer::Swap(other);
  if (FAILED(hr)) return hr;
  CBuffer *secondary = m_secondary;
  m_secondary = other->m_secondary;
  other->m_secondary = secondary;
  return S_OK;
}

HRESULT CBuffer::SetSecondary(const void *source, LONG bytes) {
  if (source == nullptr || bytes == 0) {
    delete m_secondary;
    m_secondary = nullptr;
    return S_OK;
  }
  if (m_secondary == nullptr) {
    m_secondary = new (std::nothrow) CBuffer;
    if (m_secondary == nullptr) return E_OUTOFMEMORY;
  }
  return m_secondary->Assign(source, bytes);
}

void CBuffer::GetSecondary(const BYTE **data, LONG *length) const {
  if (data != nullptr) *data = m_secondary ? m_secondary->Data() : nullptr;
  if (length != nullptr) *length = m_secondary ? m_secondary->Length() : 0;
}

CHeapBuffer::CHeapBuffer() : CBaseBuffer(ProcessHeapFree, ProcessHeapRealloc) {}

CHeapBuffer::~CHeapBuffer() = default;

void *CHeapBuffer::operator new(size_t bytes) noexcept { return HeapAlloc(GetProcessHeap(), 0, bytes); }

void CHeapBuffer::operator delete(void *block) noexcept {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}
