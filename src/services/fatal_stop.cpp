/*
 * Throws the stop and builds the bytes of its report. fatalReport frames the message and calls
 * reportAddress, which hashes the file's base name, so that its directory does not matter, and
 * adds the line in hexadecimal.
 */
#include "services/fatal_stop.h"

#include <cstdint>

namespace tavik {

void fatalStop(std::string_view message, CallSite site) { throw FatalStop{message, site}; }

namespace {

void appendHex4(std::string& out, std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xFu];
}

}  // namespace

std::string reportAddress(CallSite site) {
  // A null file is hashed as an empty name.
  std::string_view path = site.file != nullptr ? site.file : "";
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // FNV-1a over the base name, folded to 16 bits.
  std::uint32_t hash = 2166136261u;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  std::string address;
  appendHex4(address, (hash >> 16) ^ (hash & 0xFFFFu));
  address += ':';
  appendHex4(address, static_cast<std::uint32_t>(site.line));
  return address;
}

std::string fatalReport(const FatalStop& stop) {
  std::string report;
  if (stop.message == kStopMessage) report += "\r\n";
  report += "\r\n";
  report += stop.message;
  report += " in module MORVENT  at address ";
  report += reportAddress(stop.site);
  report += "\r\n";
  return report;
}

}  // namespace tavik
