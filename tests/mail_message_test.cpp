// The message's encodings, each tested as the inverse of its reader:
// quoted-printable decoded back to the text, encoded words to the name,
// folded headers to their value, with the limits on every line.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mail/mail.h"

namespace yestral::mail {
namespace {

int HexValue(char digit) { return digit <= '9' ? digit - '0' : digit - 'A' + 10; }

// RFC 2045's reading of quoted-printable: "=XX" a byte, "=" at a line's end
// a soft break; failing on anything else a reader would have to guess at.
std::string DecodedQuotedPrintable(const std::string& encoded) {
  std::string text;
  for (std::size_t at = 0; at < encoded.size(); ++at) {
    const char byte = encoded[at];
    if (byte != '=') {
      EXPECT_TRUE(byte == '\n' || byte == '\t' || (byte >= 32 && byte <= 126)) << "a raw byte " << int(byte);
      text += byte;
      continue;
    }
    if (at + 1 < encoded.size() && encoded[at + 1] == '\n') {
      ++at;
      continue;
    }
    EXPECT_LE(at + 2, encoded.size() - 1) << "a cut escape";
    const std::string digits = encoded.substr(at + 1, 2);
    EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digits;
    text += static_cast<char>(HexValue(digits[0]) * 16 + HexValue(digits[1]));
    at += 2;
  }
  return text;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(QuotedPrintable, TheTroublesomeBytesAreEncodedAndTheRestLeftAsItIs) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"plain words", "plain words"},
      {"a=b", "a=3Db"},
      {"trailing blank \nand tab\t\n", "trailing blank=20\nand tab=09\n"},
      {"From here\nnot From here\n", "=46rom here\nnot From here\n"},
      {".\n..\n", "=2E\n=2E.\n"},
      {"caf\xC3\xA9", "caf=C3=A9"},
      {"\x1b[1m", "=1B[1m"},
      {"", ""},
      {"\n", "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuotedPrintable(c.text), c.encoded) << c.text;
  }
}

// Random texts of long lines, blanks, "=", control bytes and characters of
// two to four bytes: every line of the encoding within 76 bytes, no
// character's bytes split by a soft break, and the text read back whole.
TEST(QuotedPrintable, ComesBackWholeWithinItsLineLimitOnRandomTexts) {
  const std::vector<std::string> pieces = {"a", " ", "\t", "=", ".", "From ", "\n", "\x01", "\xC3\xA9",
                                           "\xE2\x98\x95", "\xF0\x9F\x8E\x82", "\xFF", std::string(90, 'x')};
  std::mt19937 random(20270104);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    const std::string encoded = QuotedPrintable(text);
    EXPECT_EQ(DecodedQuotedPrintable(encoded), text);
    std::size_t next = 0;  // where the line after this one begins
    for (const std::string& line : LinesOf(encoded)) {
      EXPECT_LE(line.size(), 76U) << line;
      next += line.size() + 1;
      // What follows a soft break begins a character, never continues one.
      if (line.ends_with('=') && next + 3 <= encoded.size() && encoded[next] == '=') {
        const int byte = HexValue(encoded[next + 1]) * 16 + HexValue(encoded[next + 2]);
        EXPECT_FALSE(byte >= 0x80 && byte < 0xC0) << "a character split at a soft break";
      }
    }
  }
}

// RFC 2047's reading of "=?utf-8?B?...?=" words separated by blanks.
std::string DecodedWords(const std::string& words) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    EXPECT_TRUE(word.starts_with("=?utf-8?B?") && word.ends_with("?=")) << word;
    EXPECT_LE(word.size(), 75U);
    const std::string base64 = word.substr(10, word.size() - 12);
    unsigned bits = 0;
    int count = 0;
    for (const char digit : base64) {
      if (digit == '=') break;
      bits = (bits << 6U) | static_cast<unsigned>(kAlphabet.find(digit));
      count += 6;
      if (count >= 8) {
        count -= 8;
        text += static_cast<char>((bits >> static_cast<unsigned>(count)) & 0xFFU);
      }
    }
  }
  return text;
}

TEST(EncodedWords, ComeBackAsTheNameInWordsOfAtMost75Bytes) {
  const std::string names[] = {"\xC3\x85sa", "Z\xC3\xBC" "rich " + std::string(100, 'a'),
                               std::string(40, '\xE2') + "", "\xE2\x98\x95\xF0\x9F\x8E\x82 and more"};
  for (const std::string& name : names) {
    EXPECT_EQ(DecodedWords(EncodedWords(name)), name);
  }
}

TEST(Addresses, OnlyThoseThatCannotBeginAHeaderAreTaken) {
  const struct {
    std::string address;
    bool taken;
  } cases[] = {
      {"ann@example.org", true},
      {"Ann Example <ann@example.org>", true},
      {"ann@example.org, bob@example.org", true},
      {"\xC3\x85sa <asa@example.org>", true},
      {"\"\xC3\x85sa, the first\" <asa@example.org>", true},
      {"ann@example.org\nBcc: eve@example.org", false},
      {"ann@example.org\r\nBcc: eve@example.org", false},
      {"ann@example.org\r", false},
      {std::string("ann@example.org\0x", 17), false},
      {"ann\x7f@example.org", false},
      {"\xC3\xA5sa@example.org", false},
      {"", false},
      {" \t", false},
      {std::string(kLongestAddress, 'a'), true},
      {std::string(kLongestAddress + 1, 'a'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!WhyRefused(c.address).has_value(), c.taken) << c.address;
  }
  EXPECT_EQ(HeaderAddress("ann@example.org"), "ann@example.org");
  EXPECT_EQ(HeaderAddress("\"\xC3\x85sa\" <asa@example.org>"), "=?utf-8?B?w4VzYQ==?= <asa@example.org>");
}

TEST(Message, HeadersFoldWithinTheirLimitAndKeepEveryByteOfTheirValues) {
  Message message{.from = "yestral@example.org",
                  .to = {},
                  .subject = "Yestral bulletin for Monday 4 January 2027",
                  .date = {.day = {.year = 2027, .month = 1, .day = 4}, .hour = 6, .minute = 5, .second = 9,
                           .utc_offset_minutes = -330},
                  .message_id = "<1.2@host>",
                  .boundary = "=_yestral_b",
                  .plain = "text\n",
                  .html = "<p>html</p>\n"};
  for (int i = 0; i < 12; ++i) message.to.push_back("Person Number " + std::to_string(i) + " <p" + std::to_string(i) + "@example.org>");
  const std::string text = MessageText(message);
  const std::string headers = text.substr(0, text.find("\n\n") + 1);
  std::string to_value;
  bool in_to = false;
  for (const std::string& line : LinesOf(headers)) {
    EXPECT_LE(line.size(), 78U) << line;
    if (line.starts_with("To: ")) {
      in_to = true;
      to_value = line.substr(4);
    } else if (in_to && line.starts_with(' ')) {
      to_value += line;  // unfolding takes out the line end alone
    } else {
      in_to = false;
    }
  }
  std::string expected;
  for (const std::string& address : message.to) expected += (expected.empty() ? "" : ", ") + address;
  EXPECT_EQ(to_value, expected);
  EXPECT_NE(headers.find("\nDate: Mon, 04 Jan 2027 06:05:09 -0530\n"), std::string::npos) << headers;
  EXPECT_TRUE(text.ends_with("\n--=_yestral_b--\n"));
}

}  // namespace
}  // namespace yestral::mail
