// Field descriptor tables: every record layout of the program listed field by field (name as
// the layout names it, offset, width, kind), so that tools can dump and load records without
// knowing each struct. Owns only the descriptor type and its coverage check; the tables
// themselves live beside their layouts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace shiplog::data {

static_assert(std::endian::native == std::endian::little,
              "record layouts are little-endian on disk and are read by plain copies");

enum class FieldKind : uint8_t {
  Text,       // fixed width, blank-padded; an untouched field holds zero bytes
  Int16,      // signed 16-bit
  Int32,      // signed 32-bit
  Money,      // signed 64-bit ten-thousandths of a dollar
  Flag,       // 16-bit yes/no: 1 or 0 when stored, non-zero read as yes
  DayNumber,  // 32-bit Julian Day Number, 0 = no date
  Reserved,   // bytes not interpreted, copied unchanged
};

struct FieldDescriptor {
  const char* Name;
  uint16_t Offset;
  uint16_t Width;
  FieldKind Kind;
};

// True when the fields follow each other without gap or overlap and fill exactly `size` bytes,
// and each numeric kind has its width.
constexpr bool FieldsCoverRecord(std::span<const FieldDescriptor> fields, size_t size) {
  size_t next = 0;
  for (const FieldDescriptor& f : fields) {
    if (f.Offset != next || f.Width == 0) return false;
    switch (f.Kind) {
      case FieldKind::Int16:
      case FieldKind::Flag:
        if (f.Width != 2) return false;
        break;
      case FieldKind::Int32:
      case FieldKind::DayNumber:
        if (f.Width != 4) return false;
        break;
      case FieldKind::Money:
        if (f.Width != 8) return false;
        break;
      default:
        break;
    }
    next += f.Width;
  }
  return next == size;
}

// One layout: its name and its fields. The records of the indexed files have theirs as constants
// beside their tables (kShipmentRecordLayout ...), for tools that know the file they read.
struct RecordLayout {
  const char* Name;
  uint16_t Size;
  std::span<const FieldDescriptor> Fields;
};

// Every layout of the program (records, charts and settings), for tools that pick one by name.
std::span<const RecordLayout> AllRecordLayouts();

// The layout of that name ("ShipmentRecord" ...), or nullptr.
const RecordLayout* FindRecordLayout(const char* name);

}  // namespace shiplog::data
