// Reading a databank's bytes in one go, and finding a key's line in them.
#include <errno.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/data/cache_internal.h"
#include "framework/data/databank_format.h"
#include "framework/data/scan_internal.h"
#include "framework/platform/files.h"
#include "framework/platform/remembered_names.h"
#include "framework/platform/text.h"

namespace Data::internal {

Read ReadDatabank(const std::string& path, std::string* bytes, int* file) {
  bytes->clear();
  int number = 0;
  if (file == nullptr) file = &number;
  *file = 0;
  // A hidden file is no databank: the presence test does not see it.
  if (!Present(path, platform::FileStamp{0, 0, 0})) return Read::kAbsent;
  *file = platform::OpenFile(path, platform::OpenMode::kInput);
  if (*file == 0) {
    const int error = errno;  // why the open failed, for the caller
    if (!platform::FileExists(path)) return Read::kAbsent;
    errno = error;
    return Read::kFailed;
  }
  bool read = platform::ReadAll(*file, bytes);
  const int error = errno;
  platform::CloseFile(*file);
  if (read) return Read::kDone;
  errno = error;
  return Read::kFailed;
}

Read ReadStampedDatabank(const std::string& path, uint64_t generation, std::string* bytes,
                         int* file, platform::FileStamp* stamp,
                         const platform::EnoughTest& enough) {
  *file = 0;
  if (!State().caching_off && Present(path, platform::FileStamp{0, 0, 0})) {
    platform::HostRead read = platform::ReadRememberedFile(path, bytes, stamp, enough);
    stamp->generation = generation;
    if (read == platform::HostRead::kDone) {
      *file = platform::NextFreeFileNumber();  // the number an open would have taken
      return Read::kDone;
    }
    if (read == platform::HostRead::kFailed) return Read::kFailed;
    // Not there as written: the name may map to a host name of another case.
  }
  *stamp = Stamp(path);
  // No file by any letter case when the stamp was taken: the answer of that moment. An open would
  // map the name twice more (the open, then the presence test after its failure), some twenty
  // system calls for a databank that programs ask about while it does not exist.
  if (!stamp->present()) {
    bytes->clear();
    return Read::kAbsent;
  }
  return ReadDatabank(path, bytes, file);
}

namespace {

// The first line whose key is `trimmed_key`, found line by line.
KeySpan FindKeyByLines(std::string_view bytes, std::string_view trimmed_key) {
  KeySpan span;
  format::LineSpan line;
  for (size_t at = 0; format::NextLine(bytes, at, &line); at = line.next) {
    std::string_view text = bytes.substr(line.begin, line.end - line.begin);
    size_t eq = text.find('=');
    if (eq == std::string_view::npos || !EqualNoCase(TrimView(text.substr(0, eq)), trimmed_key))
      continue;
    span.found = true;
    span.begin = line.begin;
    span.eq = line.begin + eq;
    span.end = line.end;
    break;
  }
  return span;
}

// The line whose key stands at [at, at + m) when the bytes there are the key: blanks and a line
// start before it, blanks and "=" after it.
bool KeyStandsAt(std::string_view bytes, size_t at, size_t m, KeySpan* span) {
  size_t begin = at;
  while (begin > 0 && bytes[begin - 1] == ' ') --begin;
  if (begin > 0 && bytes[begin - 1] != '\r' && bytes[begin - 1] != '\n') return false;
  size_t eq = at + m;
  while (eq < bytes.size() && bytes[eq] == ' ') ++eq;
  if (eq >= bytes.size() || bytes[eq] != '=') return false;
  span->found = true;
  span->begin = begin;
  span->eq = eq;
  span->end = format::LineEndFrom(bytes, eq);
  return true;
}

// For each byte, the bytes that match it without regard to case when there are at most two (the
// byte itself, given twice when no other matches it); {0, 0} for a byte of a larger class.
const std::array<std::array<unsigned char, 2>, 256>& CaseClasses() {
  static const std::array<std::array<unsigned char, 2>, 256> classes = [] {
    std::array<std::array<unsigned char, 2>, 256> table{};
    const std::array<char, 256>& up = platform::UpperCaseTable();
    for (int b = 0; b < 256; ++b) {
      std::array<unsigned char, 2> members = {static_cast<unsigned char>(b),
                                              static_cast<unsigned char>(b)};
      int count = 0;
      for (int other = 0; other < 256; ++other) {
        if (up[static_cast<size_t>(other)] != up[static_cast<size_t>(b)]) continue;
        if (count < 2) members[static_cast<size_t>(count)] = static_cast<unsigned char>(other);
        ++count;
      }
      if (count == 1) members[1] = members[0];
      table[static_cast<size_t>(b)] = count <= 2 ? members : std::array<unsigned char, 2>{0, 0};
    }
    return table;
  }();
  return classes;
}

// The longest run of bytes of `key` that no other byte matches without regard to case, as
// (where it starts, how long it is); (0, 0) when there is none.
std::pair<size_t, size_t> LongestExactRun(std::string_view key) {
  static const std::array<bool, 256> exact = [] {
    std::array<bool, 256> table{};
    const std::array<char, 256>& up = platform::UpperCaseTable();
    for (int b = 0; b < 256; ++b) {
      table[static_cast<size_t>(b)] = true;
      for (int other = 0; other < 256; ++other)
        if (other != b && up[static_cast<size_t>(other)] == up[static_cast<size_t>(b)])
          table[static_cast<size_t>(b)] = false;
    }
    return table;
  }();
  size_t run_at = 0, run_length = 0;
  for (size_t i = 0; i < key.size();) {
    size_t j = i;
    while (j < key.size() && exact[static_cast<unsigned char>(key[j])]) ++j;
    if (j - i > run_length) {
      run_at = i;
      run_length = j - i;
    }
    i = j + 1;
  }
  return {run_at, run_length};
}

}  // namespace

// The key is searched as a text, and each place where it is found is taken when it stands as a
// line's key. Places are met in order, so the first one taken is the first line with the key.
// Bytes that no other byte matches without regard to case (digits, most signs) are searched
// exactly, by memmem; a key without a run of them is searched by its first and last bytes, each in
// either case.
KeySpan FindKey(std::string_view bytes, std::string_view trimmed_key) {
  const size_t m = trimmed_key.size();
  // Such a key is no line's key, and a key with blanks at its ends is not trimmed: the line by
  // line search answers those as it always did.
  if (m == 0 || trimmed_key.find_first_of("=\r\n") != std::string_view::npos ||
      trimmed_key.front() == ' ' || trimmed_key.back() == ' ')
    return FindKeyByLines(bytes, trimmed_key);
  const std::array<char, 256>& upper = platform::UpperCaseTable();
  auto capital = [&](char c) {
    return static_cast<unsigned char>(upper[static_cast<unsigned char>(c)]);
  };
  std::string pattern(trimmed_key);
  for (char& c : pattern) c = static_cast<char>(capital(c));
  auto matches_at = [&](size_t at) {
    for (size_t i = 0; i < m; ++i)
      if (capital(bytes[at + i]) != static_cast<unsigned char>(pattern[i])) return false;
    return true;
  };
  KeySpan span;

  const auto [run_at, run_length] = LongestExactRun(trimmed_key);
  if (run_length >= 3) {
    const char* run = trimmed_key.data() + run_at;
    for (size_t from = run_at; from + (m - run_at) <= bytes.size();) {
      const void* hit = memmem(bytes.data() + from, bytes.size() - from, run, run_length);
      if (hit == nullptr) break;
      size_t found = static_cast<size_t>(static_cast<const char*>(hit) - bytes.data());
      size_t at = found - run_at;
      if (at + m <= bytes.size() && matches_at(at) && KeyStandsAt(bytes, at, m, &span)) return span;
      from = found + 1;
    }
    return span;
  }

  // Two bytes of the key, its first and its last, each compared with the one or two bytes that
  // match it without regard to case, sixteen places at a time; a place where both match is checked
  // whole. A letter outside these classes (none in the capital rule) is searched by Horspool.
  const std::array<std::array<unsigned char, 2>, 256>& classes = CaseClasses();
  const std::array<unsigned char, 2>& first = classes[static_cast<unsigned char>(trimmed_key[0])];
  const std::array<unsigned char, 2>& final =
      classes[static_cast<unsigned char>(trimmed_key[m - 1])];
  auto small = [](const std::array<unsigned char, 2>& set, char c) {
    return set[0] != 0 || set[1] != 0 || c == '\0';
  };
  if (small(first, trimmed_key[0]) && small(final, trimmed_key[m - 1])) {
    size_t at = 0;
    const size_t last_at = bytes.size() < m ? 0 : bytes.size() - m + 1;  // places to look at
#if defined(__SSE2__)
    const __m128i first_a = _mm_set1_epi8(static_cast<char>(first[0]));
    const __m128i first_b = _mm_set1_epi8(static_cast<char>(first[1]));
    const __m128i final_a = _mm_set1_epi8(static_cast<char>(final[0]));
    const __m128i final_b = _mm_set1_epi8(static_cast<char>(final[1]));
    for (; at + 16 <= last_at; at += 16) {
      const char* place = bytes.data() + at;
      __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(place));
      __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(place + m - 1));
      __m128i both =
          _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(head, first_a), _mm_cmpeq_epi8(head, first_b)),
                        _mm_or_si128(_mm_cmpeq_epi8(tail, final_a), _mm_cmpeq_epi8(tail, final_b)));
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both)); mask != 0;
           mask &= mask - 1) {
        size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
        if (matches_at(candidate) && KeyStandsAt(bytes, candidate, m, &span)) return span;
      }
    }
#endif
    auto in = [](const std::array<unsigned char, 2>& set, char c) {
      unsigned char b = static_cast<unsigned char>(c);
      return b == set[0] || b == set[1];
    };
    for (; at < last_at; ++at)
      if (in(first, bytes[at]) && in(final, bytes[at + m - 1]) && matches_at(at) &&
          KeyStandsAt(bytes, at, m, &span))
        return span;
    return span;
  }

  std::array<size_t, 256> shift;
  shift.fill(m);
  for (size_t i = 0; i + 1 < m; ++i) shift[static_cast<unsigned char>(pattern[i])] = m - 1 - i;
  const unsigned char last = static_cast<unsigned char>(pattern[m - 1]);
  for (size_t at = 0; at + m <= bytes.size();) {
    unsigned char end = capital(bytes[at + m - 1]);
    if (end == last && matches_at(at) && KeyStandsAt(bytes, at, m, &span)) return span;
    at += shift[end];
  }
  return span;
}

std::string_view ValueAt(std::string_view bytes, const KeySpan& span) {
  return TrimView(bytes.substr(span.eq + 1, span.end - span.eq - 1));
}

}  // namespace Data::internal
