// sweep_file [FILE]
// The whole-run peer of meridot in the benchmarks: reads a segment file (KVN_TEMP.TXT in the
// current directory, or FILE), cuts the segments where they meet with CGAL's sweep
// (bench/cgal_sweep.h) and writes the number of pieces to standard output. It writes no plot
// file and is no faithful reader: every line that begins with a blank holds a segment as four
// plain numbers separated by blanks, as the benchmark families' files do; lines end with CR LF,
// CR or LF. A segment whose ends are one point is left out (and counted on standard error).
// Exit status: 0, 1 when the file cannot be read, 2 for a wrong command line or a segment line
// that is not four numbers.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/cgal_sweep.h"

namespace {

using namespace meridot::bench::cgal;

// The whole file; false when it cannot be read.
bool readFile(const char* path, std::string& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char block[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

// The four numbers of a segment line (after its first blank); false when there are not four.
bool parseLine(std::string_view line, double (&values)[4]) {
  const char* p = line.data();
  const char* const end = p + line.size();
  for (double& v : values) {
    while (p < end && *p == ' ') ++p;
    float f = 0;  // the segment table's precision
    const auto [next, error] = std::from_chars(p, end, f);
    if (error != std::errc()) return false;
    v = f;
    p = next;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: sweep_file [FILE]\n");
    return 2;
  }
  const char* const path = argc == 2 ? argv[1] : "KVN_TEMP.TXT";
  std::string text;
  if (!readFile(path, text)) {
    std::perror(path);
    return 1;
  }
  std::vector<Segment> segments;
  long points = 0, lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t stop = start;
    while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n') ++stop;
    const std::string_view line(text.data() + start, stop - start);
    ++lineNumber;
    start = stop + (text.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty() || line[0] != ' ') continue;
    double v[4];
    if (!parseLine(line.substr(1), v)) {
      std::fprintf(stderr, "%s:%ld: not a segment line of four numbers\n", path, lineNumber);
      return 2;
    }
    if (!addSegment(segments, v[0], v[1], v[2], v[3])) ++points;
  }
  if (points > 0) std::fprintf(stderr, "%s: %ld segments of one point left out\n", path, points);
  std::vector<Subcurve> pieces;
  cutSegments(segments, pieces);
  std::printf("%zu\n", pieces.size());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
