// Fuzz target: any bytes as a port map give routes and problems only, and every route keeps the
// map's rules: a port name CheckPortName takes as it is, an absolute device path without control
// bytes (a tab inside is part of it) or #, a CUPS queue name of the allowed characters; every
// problem names its line and holds no control byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/printer/port_map.h"
#include "platform/printer/printer_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace shiplog::printer;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  PortMap map = ParsePortMap(text);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (map.Routes.size() + map.Problems.size() > lines) std::abort();
  for (const auto& [port, route] : map.Routes) {
    std::string checked;
    if (CheckPortName(port, checked) != 0 || checked != port) std::abort();
    if (route.Line < 1 || static_cast<size_t>(route.Line) > lines) std::abort();
    for (char c : route.Target) {
      unsigned char u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7F || c == '#') std::abort();
    }
    switch (route.Kind) {
      case PortKind::Spool:
        if (!route.Target.empty()) std::abort();
        break;
      case PortKind::Device:
        if (route.Target.empty() || route.Target[0] != '/') std::abort();
        break;
      case PortKind::Cups:
        if (route.Target.empty() || route.Target.size() > kMaxCupsQueueLength) std::abort();
        for (char c : route.Target) {
          bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.' || c == '-';
          if (!ok) std::abort();
        }
        break;
    }
  }
  for (const std::string& p : map.Problems) {
    if (p.rfind("line ", 0) != 0 || p.find(": ") == std::string::npos) std::abort();
    for (char c : p) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F) std::abort();
    }
  }
  return 0;
}
