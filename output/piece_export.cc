/*
 * Turns the segment table into one text document in the chosen format. The export picks one
 * appender, which walks the entries from 1 to the segment count and adds to a shared string; all
 * coordinates pass through the same shortest-digits conversion, so the formats agree on every
 * number.
 */
#include "output/piece_export.h"

#include <charconv>
#include <string_view>

namespace meridot {
namespace {

constexpr int kPlottedEntries = 20;  // entries 1 to 20 reach the plot file

struct Piece {
  std::string x1, y1, x2, y2;
};

// k counts from 1, as the callers' loops do.
Piece piece(const SegmentTable& t, int k) {
  return {shortestText(t.x1[k]), shortestText(t.y1[k]), shortestText(t.x2[k]),
          shortestText(t.y2[k])};
}

void appendWkt(std::string& out, const SegmentTable& t) {
  // With no pieces the loop would never write the closing parenthesis, so the empty case has its
  // own text.
  if (t.segmentCount == 0) {
    out += "MULTILINESTRING EMPTY\n";
    return;
  }
  out += "MULTILINESTRING (";
  for (int k = 1; k <= t.segmentCount; ++k) {
    const Piece p = piece(t, k);
    out += '(' + p.x1 + ' ' + p.y1 + ", " + p.x2 + ' ' + p.y2 + ')';
    out += k < t.segmentCount ? ",\n" : ")\n";
  }
}

void appendGeoJson(std::string& out, const SegmentTable& t) {
  out += "{\"type\": \"FeatureCollection\", \"features\": [\n";
  for (int k = 1; k <= t.segmentCount; ++k) {
    const Piece p = piece(t, k);
    // The cycle runs 1 to 5 and then 0: entry 6 gives 0, entry 7 gives 1.
    out += "{\"type\": \"Feature\", \"properties\": {\"entry\": " + std::to_string(k) +
           ", \"cycle\": " + std::to_string(k % 6) +
           ", \"in_plot_file\": " + (k <= kPlottedEntries ? "true" : "false") +
           "}, \"geometry\": {\"type\": \"LineString\", \"coordinates\": [[" + p.x1 + ", " + p.y1 +
           "], [" + p.x2 + ", " + p.y2 + "]]}}";
    // JSON allows no comma after the last feature; an empty table still closes as a valid empty
    // array.
    out += k < t.segmentCount ? ",\n" : "\n";
  }
  out += "]}\n";
}

void appendCsv(std::string& out, const SegmentTable& t) {
  out += "entry,cycle,in_plot_file,x1,y1,x2,y2\n";
  for (int k = 1; k <= t.segmentCount; ++k) {
    const Piece p = piece(t, k);
    out += std::to_string(k) + ',' + std::to_string(k % 6) + ',' +
           (k <= kPlottedEntries ? "true" : "false") + ',' + p.x1 + ',' + p.y1 + ',' + p.x2 + ',' +
           p.y2 + '\n';
  }
}

}  // namespace

std::string shortestText(Single v) {
  // The longest result, sign, nine digits, point and exponent, takes 15 characters, so the
  // conversion cannot run out of room.
  char buffer[32];
  // toFloat gives +0 for every zero of the model; to_chars on a float gives the shortest
  // digits that read back as that float.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.toFloat());
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(buffer, end.ptr);
}

std::string pieceExport(const SegmentTable& table, PieceFormat format) {
  std::string out;
  // Only a size hint: GeoJSON lines exceed 96 bytes, and the string then grows by itself.
  out.reserve(static_cast<std::size_t>(table.segmentCount) * 96 + 64);
  switch (format) {
    case PieceFormat::kWkt:
      appendWkt(out, table);
      break;
    case PieceFormat::kGeoJson:
      appendGeoJson(out, table);
      break;
    case PieceFormat::kCsv:
      appendCsv(out, table);
      break;
  }
  return out;
}

}  // namespace meridot
