// The export of every piece, read back by the readers GIS tools use: GEOS's WKT reader and a
// JSON parser, and the CSV by hand; each piece compared with the table, value for value.
#include "output/piece_export.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/split_pass.h"
#include "program_fixture.h"
#include "segment_list.h"
#include "support/segment_families.h"

namespace meridot {
namespace {

using testing::Seg;

// A piece as the readers give it back, in double precision, and compared as the single
// precision values they stand for: the text is the shortest that reads back as the table's
// single, not the double nearest to it ("0.1" reads as the double 0.1, which rounds to 0.1f).
struct PieceValues {
  double x1, y1, x2, y2;
  friend bool operator==(const PieceValues& a, const PieceValues& b) {
    const auto f = [](double v) { return static_cast<float>(v); };
    return f(a.x1) == f(b.x1) && f(a.y1) == f(b.y1) && f(a.x2) == f(b.x2) && f(a.y2) == f(b.y2);
  }
  friend void PrintTo(const PieceValues& p, std::ostream* os) {
    *os << "(" << p.x1 << " " << p.y1 << ", " << p.x2 << " " << p.y2 << ")";
  }
};

std::vector<PieceValues> tablePieces(const SegmentTable& t) {
  std::vector<PieceValues> out;
  for (int k = 1; k <= t.segmentCount; ++k) {
    out.push_back({t.x1[k].toDouble(), t.y1[k].toDouble(), t.x2[k].toDouble(), t.y2[k].toDouble()});
  }
  return out;
}

float asFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// The significant digits of a number's text: from its first digit that is not 0 to the
// exponent, the zeros that end a whole number left out ("386870" has five).
int significantDigits(const std::string& text) {
  std::string mantissa = text.substr(0, text.find('e'));
  if (mantissa.find('.') == std::string::npos) {
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  }
  int digits = 0;
  bool started = false;
  for (char ch : mantissa) {
    if (ch < '0' || ch > '9') continue;
    started = started || ch != '0';
    if (started) ++digits;
  }
  return digits;
}

struct GeosContext {
  GEOSContextHandle_t h = GEOS_init_r();
  ~GeosContext() { GEOS_finish_r(h); }
};

// The WKT through GEOSWKTReader: the line strings of the multi line string in order. Throws
// when GEOS refuses the text or a member is not a two-point line string.
std::vector<PieceValues> readWkt(const std::string& wkt) {
  GeosContext geos;
  GEOSWKTReader* reader = GEOSWKTReader_create_r(geos.h);
  GEOSGeometry* g = GEOSWKTReader_read_r(geos.h, reader, wkt.c_str());
  GEOSWKTReader_destroy_r(geos.h, reader);
  if (g == nullptr) throw std::runtime_error("GEOS refused the WKT");
  std::unique_ptr<GEOSGeometry, std::function<void(GEOSGeometry*)>> owned(
      g, [&](GEOSGeometry* p) { GEOSGeom_destroy_r(geos.h, p); });
  if (GEOSGeomTypeId_r(geos.h, g) != GEOS_MULTILINESTRING) throw std::runtime_error("not multi");
  std::vector<PieceValues> out;
  for (int i = 0; i < GEOSGetNumGeometries_r(geos.h, g); ++i) {
    const GEOSGeometry* line = GEOSGetGeometryN_r(geos.h, g, i);
    const GEOSCoordSequence* points = GEOSGeom_getCoordSeq_r(geos.h, line);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(geos.h, points, &size);
    if (size != 2) throw std::runtime_error("not two points");
    PieceValues p{};
    GEOSCoordSeq_getXY_r(geos.h, points, 0, &p.x1, &p.y1);
    GEOSCoordSeq_getXY_r(geos.h, points, 1, &p.x2, &p.y2);
    out.push_back(p);
  }
  return out;
}

SegmentTable tableOf(const std::vector<Seg>& segs, bool split) {
  testing::FakeRun run;
  testing::fillTable(run.program.table, segs);
  if (split) {
    EXPECT_EQ(run.exitStatusOf([&] { splitAll(run.program.table, run.program.work); }),
              std::nullopt);
  }
  return run.program.table;
}

struct ExportCase {
  std::string name;
  SegmentTable table;
};

std::vector<ExportCase> exportCases() {
  std::vector<Seg> generated;
  for (const auto& s : families::makeFamily(families::Family::kShortRandom, 1200, 7)) {
    const auto o = families::orderedLikeReader(s);
    generated.push_back({o.x1, o.y1, o.x2, o.y2});
  }
  return {
      {"empty", tableOf({}, false)},
      {"one piece", tableOf({{1, 2, 3, 4}}, false)},
      // Values whose shortest text is not their %g form, tiny and huge ones, negatives.
      {"awkward values", tableOf({{0.1f, -0.3f, 1e20f, 3.4e38f},
                                  {-2.5e-7f, 16777216.f, 16777217.f, 1.17549435e-38f},
                                  {0.f, 0.f, 0.f, 0.f},
                                  {1.f / 3.f, 2.f / 3.f, 100000.f, -123456.789f}},
                                 false)},
      {"sample, cut", tableOf({{0, 0, 8, 4},
                               {0, 4, 8, 0},
                               {4, 5, 4, 0.5f},
                               {-1, 1, 9, 1},
                               {-1, 3, 9, 3},
                               {7, 1, 7, -1}},
                              true)},
      {"1200 random segments, cut", tableOf(generated, true)},
  };
}

TEST(PieceExport, WktReadBackByGeosGivesEveryPieceInEntryOrder) {
  for (const ExportCase& c : exportCases()) {
    SCOPED_TRACE(c.name);
    const std::string wkt = pieceExport(c.table, PieceFormat::kWkt);
    std::vector<PieceValues> read;
    ASSERT_NO_THROW(read = readWkt(wkt)) << wkt.substr(0, 200);
    EXPECT_EQ(read, tablePieces(c.table));
    // One piece a line: line k of the text holds entry k.
    EXPECT_EQ(std::count(wkt.begin(), wkt.end(), '\n'), std::max(1, int{c.table.segmentCount}));
  }
}

TEST(PieceExport, GeoJsonHasEveryPieceWithItsEntryCycleAndPlotFileFlag) {
  for (const ExportCase& c : exportCases()) {
    SCOPED_TRACE(c.name);
    const nlohmann::json doc = nlohmann::json::parse(pieceExport(c.table, PieceFormat::kGeoJson));
    EXPECT_EQ(doc.at("type"), "FeatureCollection");
    const auto& features = doc.at("features");
    ASSERT_EQ(features.size(), static_cast<std::size_t>(c.table.segmentCount));
    std::vector<PieceValues> read;
    for (std::size_t i = 0; i < features.size(); ++i) {
      const auto& f = features[i];
      const int k = static_cast<int>(i) + 1;
      EXPECT_EQ(f.at("type"), "Feature");
      EXPECT_EQ(f.at("properties").at("entry"), k);
      EXPECT_EQ(f.at("properties").at("cycle"), k % 6);
      EXPECT_EQ(f.at("properties").at("in_plot_file"), k <= 20);
      EXPECT_EQ(f.at("geometry").at("type"), "LineString");
      const auto& xy = f.at("geometry").at("coordinates");
      ASSERT_EQ(xy.size(), 2u);
      read.push_back({xy[0][0].get<double>(), xy[0][1].get<double>(), xy[1][0].get<double>(),
                      xy[1][1].get<double>()});
    }
    EXPECT_EQ(read, tablePieces(c.table));
  }
}

TEST(PieceExport, CsvRowsReadBackAsTheTablesSingles) {
  for (const ExportCase& c : exportCases()) {
    SCOPED_TRACE(c.name);
    std::istringstream in(pieceExport(c.table, PieceFormat::kCsv));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "entry,cycle,in_plot_file,x1,y1,x2,y2");
    int k = 0;
    while (std::getline(in, line)) {
      ++k;
      ASSERT_LE(k, c.table.segmentCount);
      std::vector<std::string> fields;
      std::istringstream row(line);
      for (std::string f; std::getline(row, f, ',');) fields.push_back(f);
      ASSERT_EQ(fields.size(), 7u) << line;
      EXPECT_EQ(fields[0], std::to_string(k));
      EXPECT_EQ(fields[1], std::to_string(k % 6));
      EXPECT_EQ(fields[2], k <= 20 ? "true" : "false");
      const Single values[] = {c.table.x1[k], c.table.y1[k], c.table.x2[k], c.table.y2[k]};
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(asFloat(fields[3 + i]), values[i].toFloat()) << line;
        // The shortest such text: one significant digit less does not read back as it.
        const int digits = significantDigits(fields[3 + i]);
        if (digits > 1) {
          char shorter[400];
          std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1,
                        static_cast<double>(values[i].toFloat()));
          EXPECT_NE(asFloat(shorter), values[i].toFloat()) << fields[3 + i] << " " << shorter;
        }
      }
    }
    EXPECT_EQ(k, c.table.segmentCount);
  }
}

// The shortest text that reads back as the same float, not the shortest of its double.
TEST(PieceExport, ShortestTextOfASingle) {
  const std::vector<std::pair<float, std::string>> cases = {{0.f, "0"},
                                                            {3.f, "3"},
                                                            {0.1f, "0.1"},
                                                            {-0.3f, "-0.3"},
                                                            {1e20f, "1e+20"},
                                                            {-2.5e-7f, "-2.5e-07"},
                                                            {16777216.f, "16777216"},
                                                            {1.f / 3, "0.33333334"},
                                                            {3.4e38f, "3.4e+38"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(shortestText(Single::fromFloat(value)), text) << value;
  }
  // The number model's negative zero is shown as its value, 0.
  EXPECT_EQ(shortestText(Single::fromBits(0x80000000u)), "0");
}

}  // namespace
}  // namespace meridot
