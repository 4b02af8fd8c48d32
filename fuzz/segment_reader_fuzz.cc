// libFuzzer target: readSegmentFile against readSegmentFilePlain, the reader without its
// shortcuts, on the fuzzer's bytes as the whole of KVN_TEMP.TXT on the fake host (read in
// blocks of 512 bytes, so longer inputs cross blocks). Each input is read twice by both: once
// as it is, once with one block read refused (which one, how, and whether the close is refused
// too follow from a hash of the bytes, so an input always plays the same faults). Aborts when
// the readers leave different tables (every slot, bit for bit), work segments, call points or
// open files, call the host differently, or stop differently (exit status, report, events).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/code_location.h"
#include "frame/program.h"
#include "host/fake_host.h"
#include "input/segment_file_reader.h"
#include "tests/reference/segment_file_reader_plain.h"
#include "tests/support/recording_host.h"

namespace {

using namespace meridot;
using testing::RecordingHost;

static_assert(sizeof(Single) == sizeof(std::uint32_t) && std::is_trivially_copyable_v<Single>);

struct Faults {
  int refusedRead = 0;
  HostStatus refusal;
  bool refuseClose = false;
};

// One reading: the host and the program it leaves behind, and what can be seen of them.
struct Reading {
  RecordingHost host;
  Program program{host};
  std::optional<int> status;
  CodeLocation callPoint;

  // The table bit for bit, every slot (a Single is its 32 bits), compared as memory: the
  // slots are thousands, and a loop here would be most of the target's time.
  bool sameTable(const Reading& r) const {
    const SegmentTable& a = program.table;
    const SegmentTable& b = r.program.table;
    if (a.segmentCount != b.segmentCount) return false;
    for (const auto column :
         {&SegmentTable::x1, &SegmentTable::y1, &SegmentTable::x2, &SegmentTable::y2}) {
      const GrowingArray<Single>& x = a.*column;
      const GrowingArray<Single>& y = b.*column;
      if (x.size() != y.size() || std::memcmp(x.data(), y.data(), x.size() * sizeof(Single)) != 0) {
        return false;
      }
    }
    return true;
  }
  static std::array<std::uint32_t, 4> bitsOf(const WorkSegment& s) {
    return {s.x1.bits(), s.y1.bits(), s.x2.bits(), s.y2.bits()};
  }
  bool operator==(const Reading& r) const {
    return status == r.status && host.fake.console == r.host.fake.console &&
           host.calls == r.host.calls && host.fake.events == r.host.fake.events && sameTable(r) &&
           bitsOf(program.work.segA) == bitsOf(r.program.work.segA) && callPoint == r.callPoint &&
           program.files.openNumbers() == r.program.files.openNumbers();
  }
};

void readWith(void (*reader)(Program&), std::string_view content, const Faults& faults,
              Reading& r) {
  r.host.fake.files["KVN_TEMP.TXT"] = std::string(content);
  r.host.refusedRead = faults.refusedRead;
  r.host.refusal = faults.refusal;
  if (faults.refuseClose) r.host.fake.refuseNextClose = HostStatus{HostFailure::kAccessDenied};
  ActiveProgram active(r.program);
  setArithmeticCallPoint(CodeLocation{0x7777, 0x7777});
  try {
    reader(r.program);
  } catch (const HostExit& exit) {
    r.status = exit.status;
  }
  r.callPoint = arithmeticCallPoint();
}

void compare(std::string_view content, const Faults& faults) {
  Reading fast, plain;
  readWith(readSegmentFile, content, faults, fast);
  readWith(readSegmentFilePlain, content, faults, plain);
  if (fast == plain) return;
  std::fprintf(stderr,
               "readers differ (refused read %d, close refused %d): status %d/%d, segments "
               "%d/%d, call point %04X:%04X/%04X:%04X, %zu/%zu host calls\n",
               faults.refusedRead, faults.refuseClose ? 1 : 0, fast.status.value_or(-1),
               plain.status.value_or(-1), fast.program.table.segmentCount,
               plain.program.table.segmentCount, fast.callPoint.segment, fast.callPoint.offset,
               plain.callPoint.segment, plain.callPoint.offset, fast.host.calls.size(),
               plain.host.calls.size());
  const std::vector<std::string>& a = fast.host.calls;
  const std::vector<std::string>& b = plain.host.calls;
  for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
    std::fprintf(stderr, "  %-40s %s\n", i < a.size() ? a[i].c_str() : "",
                 i < b.size() ? b[i].c_str() : "");
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  compare(content, Faults{});

  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  static const HostStatus kRefusals[] = {
      {HostFailure::kAccessDenied},
      {HostFailure::kLockViolation},
      {HostFailure::kOther},
      {HostFailure::kCritical, CriticalCode::kReadFault},
      {HostFailure::kCritical, CriticalCode::kDriveNotReady},
      {HostFailure::kCritical, CriticalCode::kWriteProtected},
  };
  Faults faults;
  const std::size_t reads = size / 512 + 2;  // every block read, and the one that finds the end
  faults.refusedRead = 1 + static_cast<int>(hash % reads);
  faults.refusal = kRefusals[(hash >> 16) % std::size(kRefusals)];
  faults.refuseClose = ((hash >> 32) & 3) == 0;
  compare(content, faults);
  return 0;
}
