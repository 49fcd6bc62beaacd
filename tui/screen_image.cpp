// Unpacking of stored screen images. The byte string comes from our own data, but it is read as
// outside input all the same: every read is checked against the end of the string and of the
// plane's counted bytes, and every write against the plane's cell count.
#include "tui/screen_image.h"

#include <algorithm>

namespace shiplog::tui {
namespace {

// Bounded reader over the image bytes.
struct Reader {
  std::span<const uint8_t> bytes;
  std::size_t pos = 0;
  bool Take(std::size_t n, std::span<const uint8_t>& out) {
    if (bytes.size() - pos < n) return false;
    out = bytes.subspan(pos, n);
    pos += n;
    return true;
  }
};

// Appends `count` copies of value, refusing to grow the plane past its cell count.
bool Emit(std::vector<uint8_t>& plane, std::size_t cells, std::size_t count, uint8_t value) {
  if (count > cells - plane.size()) return false;
  plane.insert(plane.end(), count, value);
  return true;
}

// Reads one plane block (method byte, 16-bit count, packed bytes) and unpacks it into plane.
int UnpackPlane(Reader& reader, std::size_t cells, std::vector<uint8_t>& plane) {
  std::span<const uint8_t> head;
  if (!reader.Take(3, head)) return kScreenImageTruncated;
  const uint8_t method = head[0];
  const std::size_t count = static_cast<std::size_t>(head[1]) | (static_cast<std::size_t>(head[2]) << 8);
  std::span<const uint8_t> data;
  if (!reader.Take(count, data)) return kScreenImageTruncated;
  plane.clear();
  plane.reserve(cells);

  if (method == 0) {
    if (data.size() > cells) return kScreenImageOverflow;
    plane.assign(data.begin(), data.end());
    return kScreenImageOk;
  }

  if (method == 1) {
    for (std::size_t i = 0; i < data.size();) {
      const uint8_t b = data[i];
      if (b < 128) {
        if (!Emit(plane, cells, 1, b)) return kScreenImageOverflow;
        ++i;
        continue;
      }
      if (i + 1 >= data.size()) return kScreenImageBadPacking;
      // A repeat count of 0 stands for no cells at all.
      if (!Emit(plane, cells, data[i + 1], b & 0x7F)) return kScreenImageOverflow;
      i += 2;
    }
    return kScreenImageOk;
  }

  // Method 2 and up: the escape word comes first and is part of the count.
  if (data.size() < 2) return kScreenImageBadPacking;
  const uint8_t escLow = data[0];
  const uint8_t escHigh = data[1];
  const bool wordEscape = escHigh != 0;  // escape word of 256 or more: the two bytes mark a run
  for (std::size_t i = 2; i < data.size();) {
    const std::size_t left = data.size() - i;
    bool run = false;
    std::size_t markLen = 0;
    if (wordEscape) {
      if (left >= 2 && data[i] == escLow && data[i + 1] == escHigh) {
        run = true;
        markLen = 2;
      }
    } else if (data[i] == escLow) {
      run = true;
      markLen = 1;
    }
    if (!run) {
      if (!Emit(plane, cells, 1, data[i])) return kScreenImageOverflow;
      ++i;
      continue;
    }
    if (left < markLen + 2) return kScreenImageBadPacking;
    if (!Emit(plane, cells, data[i + markLen], data[i + markLen + 1])) return kScreenImageOverflow;
    i += markLen + 2;
  }
  return kScreenImageOk;
}

}  // namespace

int UnpackScreenImage(std::span<const uint8_t> image, UnpackedScreenImage& out) {
  out = UnpackedScreenImage{};
  Reader reader{image};
  std::span<const uint8_t> head;
  if (!reader.Take(5, head)) return kScreenImageTruncated;
  out.Row = head[0];
  out.Col = head[1];
  out.Width = head[2];
  out.Height = head[3];
  if (head[4] != 0) {
    std::span<const uint8_t> table;
    if (!reader.Take(out.Remap.size(), table)) return kScreenImageTruncated;
    out.HasRemap = true;
    std::copy(table.begin(), table.end(), out.Remap.begin());
  }
  const std::size_t cells = static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height);
  if (int rc = UnpackPlane(reader, cells, out.Chars); rc != kScreenImageOk) return rc;
  if (int rc = UnpackPlane(reader, cells, out.Attrs); rc != kScreenImageOk) return rc;
  if (out.HasRemap) {
    // The table has 20 entries; an attribute beyond it has no entry and is kept as it is rather
    // than looked up past the end of the table.
    for (uint8_t& a : out.Attrs) {
      if (a < out.Remap.size()) a = out.Remap[a];
    }
  }
  return kScreenImageOk;
}

uint8_t MonochromeAttr(uint8_t attr) {
  if ((attr & 0x70) == 0x70) return static_cast<uint8_t>((attr & 0xF8) | 0x70);
  return static_cast<uint8_t>((attr | 0x07) & 0x8F);
}

bool IsMonochromeDisplay(const ScreenConfig& cfg) {
  return static_cast<uint16_t>(cfg.VideoSegment) == 0xB000 || cfg.VideoMode == 2;
}

int ShowScreenImage(Screen& screen, std::span<const uint8_t> image, int row, int col, bool monochrome) {
  UnpackedScreenImage unpacked;
  if (int rc = UnpackScreenImage(image, unpacked); rc != kScreenImageOk) return rc;
  const int top = row == 0 ? unpacked.Row : row;
  const int left = col == 0 ? unpacked.Col : col;
  term::DisplayMemory& display = screen.Display();
  // Cells outside the screen are skipped, which clips the image at every edge.
  // Positions are worked out in 64 bits so that no caller's row or column can overflow them.
  auto place = [&](std::size_t i, int& r, int& c) {
    const long long rr = static_cast<long long>(top) + static_cast<long long>(i / unpacked.Width);
    const long long cc = static_cast<long long>(left) + static_cast<long long>(i % unpacked.Width);
    if (!term::DisplayMemory::InRange(rr < 0 || rr > term::kRows ? 0 : static_cast<int>(rr),
                                      cc < 0 || cc > term::kColumns ? 0 : static_cast<int>(cc)))
      return false;
    r = static_cast<int>(rr);
    c = static_cast<int>(cc);
    return true;
  };
  int r = 0, c = 0;
  for (std::size_t i = 0; i < unpacked.Chars.size(); ++i) {
    if (place(i, r, c)) display.SetChar(r, c, unpacked.Chars[i]);
  }
  for (std::size_t i = 0; i < unpacked.Attrs.size(); ++i) {
    const uint8_t a = unpacked.Attrs[i];
    if (place(i, r, c)) display.SetAttr(r, c, monochrome ? MonochromeAttr(a) : a);
  }
  return kScreenImageOk;
}

int ShowScreenImage(Screen& screen, const ScreenConfig& cfg, std::span<const uint8_t> image, int row, int col) {
  return ShowScreenImage(screen, image, row, col, IsMonochromeDisplay(cfg));
}

}  // namespace shiplog::tui
