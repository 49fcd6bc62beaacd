// Code page 437 <-> UTF-8 through iconv. Plain ASCII, by far the most text, is the same bytes in
// both and skips iconv.
#include "platform/system/text_codec.h"

#include <iconv.h>

#include <cerrno>

#include "core/cp437.h"

namespace shiplog::sys {
namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);  // what iconv_open returns on failure

// One descriptor per direction and thread, opened on first use and kept: a dump converts every
// text field of every record.
class Converter {
 public:
  // glibc knows the code page as CP437 and as IBM437; `alsoTo`/`alsoFrom` are tried second.
  Converter(const char* to, const char* from, const char* alsoTo, const char* alsoFrom)
      : cd_(iconv_open(to, from)) {
    if (cd_ == kNoIconv) cd_ = iconv_open(alsoTo, alsoFrom);
  }
  ~Converter() {
    if (cd_ != kNoIconv) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Usable() const { return cd_ != kNoIconv; }

  // Converts all of `in` onto `out`. On a fault, `offset` is where in `in` it stopped and the
  // result the iconv errno (EILSEQ, EINVAL); 0 when all went through.
  int Run(std::string_view in, std::string& out, std::size_t& offset) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;  // before append touches it
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (error != 0 && error != E2BIG) {
        offset = in.size() - inLeft;
        return error;
      }
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

TextConversion Utf8ToCp437Text(std::string_view utf8, std::string& cp437) {
  cp437.clear();
  if (IsAscii(utf8)) {
    cp437.assign(utf8);
    return {};
  }
  thread_local Converter converter("CP437", "UTF-8", "IBM437", "UTF-8");
  if (!converter.Usable()) return {TextFault::kNoConverter, 0};
  std::size_t offset = 0;
  if (converter.Run(utf8, cp437, offset) == 0) return {};
  // iconv says EILSEQ both for a malformed sequence and for a character without a form (and
  // EINVAL for one cut short at the end): a well-formed character at the offset tells which.
  std::size_t pos = offset;
  char32_t codePoint = 0;
  const bool wellFormed = DecodeUtf8(utf8, pos, codePoint);
  return {wellFormed ? TextFault::kNoCp437Form : TextFault::kNotUtf8, offset};
}

bool Cp437ToUtf8Text(std::string_view cp437, std::string& utf8) {
  utf8.clear();
  if (IsAscii(cp437)) {
    utf8.assign(cp437);
    return true;
  }
  thread_local Converter converter("UTF-8", "CP437", "UTF-8", "IBM437");
  std::size_t offset = 0;
  if (!converter.Usable() || converter.Run(cp437, utf8, offset) != 0) {
    utf8.clear();
    return false;
  }
  return true;
}

bool Cp437TextConversionAvailable() {
  std::string out;
  return Utf8ToCp437Text("\xc3\xa9", out).Fault == TextFault::kNone && Cp437ToUtf8Text("\x82", out);
}

}  // namespace shiplog::sys
