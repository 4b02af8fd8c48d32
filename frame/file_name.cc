/*
 * Turns the name given for an opening into the two spellings in CompletedName, or ends the run.
 * prepareOpening is the way through: the check drops the drive, the number is tested against the
 * open files, and the name is then completed. Since fatalStop never returns, each step relies on
 * what the ones before it proved.
 */
#include "frame/file_name.h"

#include "frame/error_number.h"
#include "frame/fatal_stop.h"
#include "frame/lead_byte.h"

namespace meridot {
namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool badName(std::string_view rest) {
  if (rest.empty()) return true;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto byte = static_cast<unsigned char>(rest[i]);
    if (isLeadByte(byte)) {
      ++i;
      continue;
    }
    if (byte < 32 || std::string_view("*?\"+,;<=>[]|:").find(rest[i]) != std::string_view::npos)
      return true;
  }
  return false;
}

// Copies the name byte by byte, two-byte characters unchanged, every other byte through `map`.
template <typename Map>
std::string mapped(std::string_view name, Map map) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // The second byte may be 0x5C, the code of a backslash, and must not become a slash. A lead
    // byte that ends the name goes through `map`, so the read stays inside the name.
    if (isLeadByte(static_cast<unsigned char>(c)) && i + 1 < name.size()) {
      out += c;
      out += name[++i];
    } else {
      out += map(c);
    }
  }
  return out;
}

char slash(char c) { return c == '\\' ? '/' : c; }

}  // namespace

std::string_view checkFileName(std::string_view name, CodeLocation where) {
  if (name.empty()) fatalStop(error::kBadFileNumber, where);
  std::string_view rest = name;
  // "A:PLOT.DAT" leaves "PLOT.DAT"; "A:" alone leaves nothing and gets 64, not 52. A colon
  // anywhere else stays in `rest` and is refused.
  if (rest.size() >= 2 && isAsciiLetter(rest[0]) && rest[1] == ':') rest.remove_prefix(2);
  if (badName(rest)) fatalStop(error::kBadFileName, where);
  return rest;
}

CompletedName prepareOpening(OpenFileTable& files, std::string_view name, std::int16_t fileNumber,
                             const OpeningCallPoints& points) {
  const std::string_view checked = checkFileName(name, points.name);
  if (!fileNumberInRange(fileNumber) || files.isOpen(fileNumber)) {
    fatalStop(error::kBadFileNumber, points.number);
  }
  return completeFileName(files.host(), checked, points.directory);
}

CompletedName completeFileName(Host& host, std::string_view checked, CodeLocation where) {
  CompletedName name;
  // front() needs a name that is not empty, which checkFileName ensures. In "/work", "sub\a.dat"
  // gives the path "/work/SUB/A.DAT" and the hostName "sub/a.dat".
  if (checked.front() != '/' && checked.front() != '\\') {
    if (!host.currentDirectory(name.path).ok()) fatalStop(error::kDeviceUnavailable, where);
    if (name.path.empty() || name.path.back() != '/') name.path += '/';
  }
  name.path += mapped(
      checked, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : slash(c); });
  name.hostName = mapped(checked, slash);
  return name;
}

}  // namespace meridot
