// Encodings, month names and character widths from the C library's iconv
// and locale data.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cwchar>
#include <memory>

#include "../foreign_text.h"
#include "../names.h"

namespace yestral::platform {
namespace {

class Converter {
 public:
  Converter(const std::string& from, const std::string& to) : handle_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open tells a failure by the handle (iconv_t)-1.
  [[nodiscard]] bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)

  // The whole of `text` converted, or nothing at the first byte that fails.
  std::optional<std::string> Convert(std::string_view text) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::string buffer(4096, '\0');
    char* in = const_cast<char*>(text.data());  // iconv's signature; it only reads
    std::size_t in_left = text.size();
    for (;;) {
      char* to = buffer.data();
      std::size_t to_left = buffer.size();
      // Once the input is used up, a call without input writes what a
      // stateful encoding still owes.
      const bool flushing = in_left == 0;
      const std::size_t done = flushing ? iconv(handle_, nullptr, nullptr, &to, &to_left)
                                        : iconv(handle_, &in, &in_left, &to, &to_left);
      out.append(buffer.data(), buffer.size() - to_left);
      if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
      if (done != static_cast<std::size_t>(-1) && flushing) return out;
    }
  }

 private:
  iconv_t handle_;
};

// Transliteration and character widths follow the rules of the thread's
// locale; those of C.UTF-8 know Unicode. The locale is made once and kept.
locale_t Utf8Rules() {
  static const locale_t rules = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  return rules;
}

// Puts the C.UTF-8 rules in force for the thread while it lives.
class Utf8Locale {
 public:
  Utf8Locale() {
    if (Utf8Rules() != nullptr) previous_ = uselocale(Utf8Rules());
  }
  ~Utf8Locale() {
    if (previous_ != nullptr) uselocale(previous_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t previous_ = nullptr;
};

constexpr std::string_view kWide = "UTF-32LE";

}  // namespace

ConvertedText ConvertText(std::string_view text, const std::string& from, const std::string& to) {
  Converter direct(from, to);
  if (!direct.valid()) return {};
  if (std::optional<std::string> converted = direct.Convert(text)) {
    return {.outcome = ConversionOutcome::kConverted, .text = std::move(*converted)};
  }
  // Either bytes that are no text, or a character `to` lacks: one character
  // at a time tells which, and gives each lacking one its spelling.
  Converter widen(from, std::string(kWide));
  Converter narrow(std::string(kWide), to);
  const Utf8Locale rules;
  Converter spell(std::string(kWide), to + "//TRANSLIT");
  Converter question(std::string(kWide), to);
  if (!widen.valid() || !narrow.valid() || !spell.valid() || !question.valid()) return {};
  const std::optional<std::string> wide = widen.Convert(text);
  if (!wide) return {.outcome = ConversionOutcome::kInvalid, .text = {}};
  const std::optional<std::string> question_mark = question.Convert(std::string_view("?\0\0\0", 4));
  ConvertedText result{.outcome = ConversionOutcome::kConverted, .text = {}};
  for (std::size_t at = 0; at + 4 <= wide->size(); at += 4) {
    const std::string_view character = std::string_view(*wide).substr(at, 4);
    if (std::optional<std::string> plain = narrow.Convert(character)) {
      result.text += *plain;
      continue;
    }
    std::optional<std::string> spelled = spell.Convert(character);
    // Where the rules know no spelling, the C library writes a question mark.
    if (!spelled || spelled->empty() || spelled == question_mark) return {.outcome = ConversionOutcome::kNotHeld, .text = {}};
    result.text += *spelled;
    result.outcome = ConversionOutcome::kTransliterated;
  }
  return result;
}

std::optional<std::vector<std::vector<std::string>>> MonthNamesOf(const std::string& locale) {
  const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> handle(
      newlocale(LC_TIME_MASK | LC_CTYPE_MASK, locale.c_str(), nullptr), &freelocale);
  if (!handle) return std::nullopt;
  std::vector<std::vector<std::string>> months(12);
  for (int month = 0; month < 12; ++month) {
    for (const nl_item item : {MON_1, ABMON_1, __ALTMON_1, _NL_ABALTMON_1}) {
      const char* name = nl_langinfo_l(static_cast<nl_item>(item + month), handle.get());
      if (name != nullptr && *name != '\0') months.at(static_cast<std::size_t>(month)).emplace_back(name);
    }
  }
  return months;
}

int TerminalColumns(char32_t character) {
  const Utf8Locale unicode;
  return wcwidth(static_cast<wchar_t>(character));
}

}  // namespace yestral::platform
