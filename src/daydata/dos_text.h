// DOS text: the rules every reading of a data file applies to its bytes,
// and the stream that reads a file by them.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace yestral::daydata {

// --- The DOS text rules -----------------------------------------------------------
//
// The day files and wit.wit are DOS text, and every reading of them, the
// run's and the tools', takes their bytes by the same three rules:
//   - a Ctrl-Z ends the file: nothing after it is read;
//   - a CR right before an LF (CR LF) belongs to the line end: it ends no
//     word, begins none and is part of no text;
//   - every other CR, a lone CR, is dropped where it stands, so that the
//     bytes on either side of it join ("S0\rl" reads as "S0l").
// So a file reads as its bytes up to the first Ctrl-Z with every CR
// dropped. A run of CRs before an LF is a line end like one CR: all of
// them drop, and the LF ends the line.
inline constexpr char kCtrlZ = '\x1a';
inline constexpr char kCarriageReturn = '\r';

// Whether the rules change the byte at `byte`, of bytes that go on to `end`
// (the bytes from `end` on unread): a Ctrl-Z, or a CR that no LF follows,
// a CR right before `end` counting, as its LF is not known.
constexpr bool ChangedByDosRules(const char* byte, const char* end) {
  return *byte == kCtrlZ || (*byte == kCarriageReturn && (byte + 1 == end || byte[1] != '\n'));
}

// Whether the CR at `cr` in the whole file `raw` joins what stands around
// it: a byte follows it that is neither an LF nor another CR (one of a run
// of CRs before an LF, or a last byte, ends its line).
constexpr bool CrInsideLine(std::string_view raw, std::size_t cr) {
  return cr + 1 < raw.size() && raw[cr + 1] != '\n' && raw[cr + 1] != kCarriageReturn;
}

// What the rules leave of a chunk read in place (see ApplyDosRulesInPlace).
struct DosTextChunk {
  std::size_t size = 0;       // its bytes now, from the same start
  bool ends_file = false;     // a Ctrl-Z cut it: nothing after it is read
  bool line_end_crs = false;  // the CRs before LFs are still there (and no other)
};
// Applies the rules to the `size` bytes at `data`, the next bytes of a file:
// cuts them at a Ctrl-Z and drops their CRs, except that where every CR is
// followed by an LF, as in DOS text, they all stay and nothing is copied. A
// CR at the end is always dropped: what follows it is not read yet.
DosTextChunk ApplyDosRulesInPlace(char* data, std::size_t size);

// --- The DOS text stream -----------------------------------------------------------

// Reads a file as DOS text, over the platform's byte stream: CR bytes are
// dropped wherever they stand and a Ctrl-Z ends the file. Bytes are offered
// in chunks through Look and taken with Consume, so callers can search a
// whole chunk at once.
//
// A CR directly before an LF ends no word and begins none, so readers that
// only need words and lines can take CR LF as it is: LookKeepingLineEndCrs
// offers the chunk as read, without the copying that dropping every CR of a
// DOS file would cost.
class DosTextStream {
 public:
  static constexpr std::size_t kDefaultCapacity = platform::ByteInput::kDefaultCapacity;

  explicit DosTextStream(std::size_t capacity = kDefaultCapacity) : bytes_(capacity) {}

  // As platform::ByteInput's: open a file (or one differing only in letter
  // case), one opened already, or bytes in memory; read a large regular
  // file ahead; the file's stamp; whether a read failed.
  bool Open(const std::string& name) { return bytes_.Open(name) && Opened(); }
  bool Open(platform::RawFilePtr file) { return bytes_.Open(std::move(file)) && Opened(); }
  void SetReadAhead(bool wanted) { bytes_.SetReadAhead(wanted); }
  void OpenBytes(std::string_view bytes) {
    bytes_.OpenBytes(bytes);
    (void)Opened();
  }
  void Close();
  // Reads on from `offset` of the file, as from a line start the caller
  // knows; false where the stream cannot seek (bytes in memory).
  bool SeekTo(std::uint64_t offset);
  // The bytes at `offset`, as they stand (see platform::ByteInput::ReadAt),
  // for the workers that read parts of the file side by side.
  std::ptrdiff_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    return bytes_.ReadAt(offset, buffer, size);
  }
  [[nodiscard]] bool IsOpen() const { return bytes_.IsOpen(); }
  [[nodiscard]] std::optional<platform::FileStamp> Stamp() const { return bytes_.Stamp(); }
  [[nodiscard]] bool ReadFailed() const { return bytes_.ReadFailed(); }

  // The bytes available now; empty only at the end of the file. Refills the
  // buffer when it has been consumed.
  std::span<const char> Look();
  // The same bytes, except that each CR directly followed by an LF in the
  // span may still be there; every other CR is dropped. A reader drops
  // those CRs itself or treats them as whitespace.
  std::span<const char> LookKeepingLineEndCrs();
  // The next bytes as read, before the DOS text rules are applied, for a
  // reader that looks at every byte in a pass of its own anyway. Unless a
  // Ctrl-Z or a CR without an LF after it stands among them (a CR as the
  // last byte counts, its LF being unread), they are the bytes
  // LookKeepingLineEndCrs offers. When one does, the reader calls
  // ApplyDosRules, which applies the rules and offers what
  // LookKeepingLineEndCrs would have; empty only at the end of the file.
  std::span<const char> LookBeforeDosRules();
  std::span<const char> ApplyDosRules();
  // Takes `count` bytes of those Look or LookKeepingLineEndCrs offered.
  void Consume(std::size_t count) {
    assert(count <= chunk_.size() - begin_);
    begin_ += count;
  }

  // Reads bytes into `out` (replacing its contents) until a line feed, the end
  // of the file or `limit` stored bytes. A line feed that ends the read is
  // consumed and not stored; at the limit the next byte stays unread.
  void ReadBoundedLine(std::string& out, std::size_t limit);

 private:
  // Starts reading a source the byte stream has just opened; true.
  bool Opened();
  bool Refill(bool apply_dos_rules = true);
  [[nodiscard]] bool Consumed() const { return begin_ == chunk_.size(); }
  [[nodiscard]] std::span<const char> Rest() const { return std::span<const char>(chunk_).subspan(begin_); }

  platform::ByteInput bytes_;
  std::span<char> chunk_;  // what the rules leave of the chunk read last
  std::size_t begin_ = 0;  // the bytes of it consumed
  bool at_end_ = true;     // no more bytes will be read: the end of the file or a Ctrl-Z
  bool line_end_crs_ = false;       // chunk_ may hold a CR before an LF
  bool dos_rules_pending_ = false;  // chunk_ is as read
};

}  // namespace yestral::daydata
