#include "output/svg_picture.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "geometry/split_pass.h"
#include "program_fixture.h"
#include "segment_list.h"
#include "support/segment_families.h"

namespace meridot {
namespace {

using testing::Seg;

// One element of the parsed picture, with the id of the nearest enclosing group that has one,
// and the inherited attributes of its groups.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string group;
  std::string text;
  std::map<std::string, std::string> groupAttributes;  // of the nearest group with an id
};

struct ParsedSvg {
  bool wellFormed = false;
  std::string error;
  std::vector<Element> elements;  // in document order, the root first

  std::vector<const Element*> in(const std::string& group, const std::string& name) const {
    std::vector<const Element*> found;
    for (const Element& e : elements) {
      if (e.group == group && e.name == name) found.push_back(&e);
    }
    return found;
  }
  // The position of the group's opening element in the document.
  std::size_t groupPosition(const std::string& id) const {
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const auto it = elements[i].attributes.find("id");
      if (elements[i].name == "g" && it != elements[i].attributes.end() && it->second == id) {
        return i;
      }
    }
    return elements.size();
  }
};

struct ParseState {
  ParsedSvg* out;
  std::vector<std::size_t> open;  // indexes of the open elements
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParseState*>(data);
  Element e;
  e.name = name;
  for (int i = 0; attributes[i] != nullptr; i += 2) e.attributes[attributes[i]] = attributes[i + 1];
  for (auto it = state->open.rbegin(); it != state->open.rend(); ++it) {
    const Element& outer = state->out->elements[*it];
    if (outer.name == "g" && outer.attributes.contains("id")) {
      e.group = outer.attributes.at("id");
      e.groupAttributes = outer.attributes;
      break;
    }
  }
  state->open.push_back(state->out->elements.size());
  state->out->elements.push_back(std::move(e));
}

void XMLCALL endElement(void* data, const XML_Char*) {
  static_cast<ParseState*>(data)->open.pop_back();
}

void XMLCALL characters(void* data, const XML_Char* text, int length) {
  auto* state = static_cast<ParseState*>(data);
  if (!state->open.empty()) state->out->elements[state->open.back()].text.append(text, length);
}

ParsedSvg parse(const std::string& text) {
  ParsedSvg parsed;
  ParseState state{&parsed, {}};
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, startElement, endElement);
  XML_SetCharacterDataHandler(parser, characters);
  parsed.wellFormed =
      XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  if (!parsed.wellFormed) parsed.error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return parsed;
}

double number(const Element& e, const std::string& attribute) {
  return std::stod(e.attributes.at(attribute));
}

int dataK(const Element* e) { return std::stoi(e->attributes.at("data-k")); }

struct Frame {
  double left, top, right, bottom;
  bool holds(double x, double y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

Frame frameOf(const ParsedSvg& svg, const std::string& axes) {
  const auto rect = svg.in(axes, "rect");
  EXPECT_EQ(rect.size(), 1u) << axes;
  if (rect.empty()) return {0, 0, 0, 0};
  const double left = number(*rect[0], "x"), top = number(*rect[0], "y");
  return {left, top, left + number(*rect[0], "width"), top + number(*rect[0], "height")};
}

// A run's two tables: as read and after the split pass.
struct Tables {
  SegmentTable asRead, afterSplit;
};

Tables cut(const std::vector<Seg>& segs) {
  testing::FakeRun run;
  testing::fillTable(run.program.table, segs);
  Tables t{run.program.table, {}};
  EXPECT_EQ(run.exitStatusOf([&] { splitAll(run.program.table, run.program.work); }), std::nullopt);
  t.afterSplit = run.program.table;
  return t;
}

std::vector<Seg> sample() {
  return {{0, 0, 8, 4}, {0, 4, 8, 0}, {4, 5, 4, 0.5f}, {-1, 1, 9, 1}, {-1, 3, 9, 3}, {7, 1, 7, -1}};
}

// n horizontal and n vertical segments: n^2 crossings.
std::vector<Seg> grid(int n) {
  std::vector<Seg> segs;
  for (int k = 1; k <= n; ++k) {
    segs.push_back({0, float(k), float(n + 1), float(k)});
    segs.push_back({float(k), 0, float(k), float(n + 1)});
  }
  return segs;
}

std::vector<Seg> family(families::Family f, int n, std::uint32_t seed) {
  std::vector<Seg> segs;
  for (const auto& s : families::makeFamily(f, n, seed)) {
    const auto o = families::orderedLikeReader(s);
    segs.push_back({o.x1, o.y1, o.x2, o.y2});
  }
  return segs;
}

// A long thin input: segments of about 300 across a strip 10000 long and 1 high, crossing.
std::vector<Seg> thin(int n) {
  std::vector<Seg> segs;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> x(0, 9700), y(0, 1), length(100, 300);
  for (int k = 0; k < n; ++k) {
    const float x1 = std::round(x(rng));
    segs.push_back({x1, std::round(y(rng) * 100) / 100, x1 + std::round(length(rng)),
                    std::round(y(rng) * 100) / 100});
  }
  return segs;
}

struct PictureCase {
  std::string name;
  std::vector<Seg> segments;
  int countAfterSplit;
};

TEST(SvgPicture, OneElementPerSegmentPieceAndCutPointInsideItsPanel) {
  const std::vector<PictureCase> cases = {
      {"three crossing segments and a short vertical",
       {{0, 0, 4, 4}, {0, 4, 4, 0}, {2, 0, 2, 1}, {-1, 3, 5, 3}},
       10},
      {"grid", grid(4), 40},
      {"one segment", {{2, 2, 2, 7}}, 1},
      {"empty", {}, 0},
      {"far from the origin", {{1e9f, 1e9f, 3e9f, 3e9f}, {1e9f, 3e9f, 3e9f, 1e9f}}, 4},
      {"a long thin strip", thin(60), -1},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Tables t = cut(c.segments);
    const SegmentTable& table = t.afterSplit;
    if (c.countAfterSplit >= 0) {
      ASSERT_EQ(table.segmentCount, c.countAfterSplit);
    }
    const int read = static_cast<int>(c.segments.size());
    const int count = table.segmentCount;

    const ParsedSvg svg = parse(svgPicture(t.asRead, table));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    const Element& root = svg.elements.front();
    ASSERT_EQ(root.name, "svg");
    EXPECT_EQ(root.attributes.at("xmlns"), "http://www.w3.org/2000/svg");
    std::istringstream box(root.attributes.at("viewBox"));
    double bx, by, bw, bh;
    ASSERT_TRUE(box >> bx >> by >> bw >> bh);

    const auto readLines = svg.in("segments-read", "line");
    const auto plotted = svg.in("plotted-pieces", "line");
    const auto others = svg.in("other-pieces", "line");
    const auto cuts = svg.in("cut-points", "circle");
    const auto zoomPlotted = svg.in("zoom-plotted-pieces", "line");
    const auto zoomOthers = svg.in("zoom-other-pieces", "line");
    const auto zoomCuts = svg.in("zoom-cut-points", "circle");
    EXPECT_EQ(readLines.size(), static_cast<std::size_t>(read));
    EXPECT_EQ(plotted.size(), static_cast<std::size_t>(std::min(count, 20)));
    EXPECT_EQ(zoomPlotted.size(), plotted.size());
    EXPECT_EQ(others.size(), static_cast<std::size_t>(std::max(count - 20, 0)));
    EXPECT_LE(zoomOthers.size(), others.size());

    // Every drawn thing lies inside the viewBox.
    for (const Element& e : svg.elements) {
      std::vector<std::pair<std::string, std::string>> points;
      if (e.name == "line") points = {{"x1", "y1"}, {"x2", "y2"}};
      if (e.name == "circle") points = {{"cx", "cy"}};
      if (e.name == "text") points = {{"x", "y"}};
      for (const auto& [x, y] : points) {
        EXPECT_GE(number(e, x), bx) << e.group;
        EXPECT_LE(number(e, x), bx + bw) << e.group;
        EXPECT_GE(number(e, y), by) << e.group;
        EXPECT_LE(number(e, y), by + bh) << e.group;
      }
    }

    // Each panel's segments, pieces and cut points lie inside its plot area.
    const std::vector<std::pair<std::string, std::vector<const Element*>>> panels = {
        {"read-axes", readLines}, {"split-axes", plotted},    {"split-axes", others},
        {"split-axes", cuts},     {"zoom-axes", zoomPlotted}, {"zoom-axes", zoomOthers},
        {"zoom-axes", zoomCuts}};
    for (const auto& [axes, drawn] : panels) {
      const Frame frame = frameOf(svg, axes);
      for (const Element* e : drawn) {
        if (e->name == "circle") {
          EXPECT_TRUE(frame.holds(number(*e, "cx"), number(*e, "cy"))) << axes;
        } else {
          EXPECT_TRUE(frame.holds(number(*e, "x1"), number(*e, "y1"))) << axes << " " << dataK(e);
          EXPECT_TRUE(frame.holds(number(*e, "x2"), number(*e, "y2"))) << axes << " " << dataK(e);
        }
      }
    }

    // Screen position of each piece's ends, by table index, from both piece groups.
    std::map<int, const Element*> piece;
    for (const auto* group : {&plotted, &others}) {
      for (const Element* e : *group) EXPECT_TRUE(piece.emplace(dataK(e), e).second);
    }
    ASSERT_EQ(piece.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(piece.begin() == piece.end() ? 1 : piece.begin()->first, 1);

    // y points up: of two ends, the higher one in the data is the upper one on the screen.
    for (const auto& [k, e] : piece) {
      const float y1 = table.y1[k].toFloat(), y2 = table.y2[k].toFloat();
      const double s1 = number(*e, "y1"), s2 = number(*e, "y2");
      EXPECT_EQ((y1 > y2) - (y1 < y2), (s2 > s1) - (s2 < s1)) << k;
    }

    // One circle per distinct cut point, at the first end of the first appended piece that
    // starts there; every appended piece starts at one of them.
    std::set<std::pair<float, float>> cutPoints;
    for (int k = read + 1; k <= count; ++k) {
      cutPoints.insert({table.x1[k].toFloat(), table.y1[k].toFloat()});
    }
    EXPECT_EQ(cuts.size(), cutPoints.size());
    std::set<std::pair<std::string, std::string>> circleAt;
    for (const Element* e : cuts) {
      const int k = dataK(e);
      EXPECT_GT(k, read);
      ASSERT_TRUE(piece.contains(k));
      EXPECT_EQ(e->attributes.at("cx"), piece[k]->attributes.at("x1")) << k;
      EXPECT_EQ(e->attributes.at("cy"), piece[k]->attributes.at("y1")) << k;
      for (int j = read + 1; j < k; ++j) {
        EXPECT_FALSE(table.x1[j] == table.x1[k] && table.y1[j] == table.y1[k]) << j << " " << k;
      }
      EXPECT_TRUE(circleAt.insert({e->attributes.at("cx"), e->attributes.at("cy")}).second);
    }
    for (int k = read + 1; k <= count; ++k) {
      EXPECT_TRUE(circleAt.contains({piece[k]->attributes.at("x1"), piece[k]->attributes.at("y1")}))
          << k;
    }

    // The cut points lie under the pieces: their group comes first in each panel.
    EXPECT_LT(svg.groupPosition("cut-points"), svg.groupPosition("other-pieces"));
    EXPECT_LT(svg.groupPosition("zoom-cut-points"), svg.groupPosition("zoom-other-pieces"));
    EXPECT_LT(svg.groupPosition("other-pieces"), svg.groupPosition("plotted-pieces"));

    // The first two panels share one scale: a segment read keeps its first end point through
    // the pass, so it sits at the same height, one fixed shift to the left, in the first one.
    std::set<std::string> shifts;
    for (const Element* e : readLines) {
      const int k = dataK(e);
      ASSERT_TRUE(piece.contains(k));
      EXPECT_EQ(e->attributes.at("y1"), piece[k]->attributes.at("y1")) << k;
      shifts.insert(std::to_string(number(*piece[k], "x1") - number(*e, "x1")));
    }
    EXPECT_LE(shifts.size(), 1u);
    if (!shifts.empty()) {
      EXPECT_GT(std::stod(*shifts.begin()), 0);
    }

    // The third panel enlarges the plot file's entries: each at least as long as in the second.
    std::map<int, const Element*> zoomed;
    for (const Element* e : zoomPlotted) zoomed[dataK(e)] = e;
    for (const Element* e : plotted) {
      ASSERT_TRUE(zoomed.contains(dataK(e)));
      const auto length = [](const Element& l) {
        return std::hypot(number(l, "x2") - number(l, "x1"), number(l, "y2") - number(l, "y1"));
      };
      EXPECT_GE(length(*zoomed[dataK(e)]) + 0.02, length(*e)) << dataK(e);
    }

    // The plotted pieces are coloured by cycle number: the same colour exactly when k mod 6
    // is the same.
    for (const Element* a : plotted) {
      for (const Element* b : plotted) {
        EXPECT_EQ(dataK(a) % 6 == dataK(b) % 6,
                  a->attributes.at("stroke") == b->attributes.at("stroke"))
            << dataK(a) << " " << dataK(b);
      }
    }
  }
}

// A label's box as drawn: the digits of a sans-serif font are at most 0.56 em wide, and
// the text reaches from its baseline up by its cap height and down by nothing (digits).
struct TextBox {
  double x0, y0, x1, y1;
};

TextBox boxOf(const Element& text) {
  const double size = std::stod(text.groupAttributes.at("font-size"));
  const double x = number(text, "x"), y = number(text, "y");
  return {x, y - 0.72 * size, x + 0.56 * size * static_cast<double>(text.text.size()), y};
}

bool overlap(const TextBox& a, const TextBox& b) {
  return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

// The entry numbers: one per plotted piece, near it, inside the plot area, with a halo of
// the paper's colour drawn under the digits, and no two overlapping: on the sample, on a long
// thin strip and on many random segments.
TEST(SvgPicture, EntryNumbersSitBesideTheirPiecesWithoutOverlapping) {
  const std::vector<std::tuple<std::string, std::vector<Seg>, bool>> cases = {
      {"sample", sample(), true},
      {"a long thin strip", thin(300), true},
      {"2000 short random segments", family(families::Family::kShortRandom, 2000, 1), true},
      {"a 30 x 30 grid", grid(30), true},
      {"a 120 x 120 grid", grid(120), false},
  };
  for (const auto& [name, segs, numberedInSecondPanel] : cases) {
    SCOPED_TRACE(name);
    const Tables t = cut(segs);
    const ParsedSvg svg = parse(svgPicture(t.asRead, t.afterSplit));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    for (const std::string prefix : {"", "zoom-"}) {
      SCOPED_TRACE(prefix);
      const auto labels = svg.in(prefix + "piece-numbers", "text");
      const auto pieces = svg.in(prefix + "plotted-pieces", "line");
      // The second panel leaves them out where they have no room: on the large grid, whose
      // twenty entries lie in a corner a few units wide.
      if (prefix.empty() && !numberedInSecondPanel) {
        EXPECT_TRUE(labels.empty());
        continue;
      }
      ASSERT_EQ(labels.size(), pieces.size());
      ASSERT_FALSE(labels.empty());
      const auto& halo = labels[0]->groupAttributes;
      EXPECT_EQ(halo.at("paint-order"), "stroke");
      EXPECT_EQ(halo.at("stroke"), "#FFF");
      EXPECT_GE(std::stod(halo.at("stroke-width")), 2);
      const Frame frame = frameOf(svg, prefix.empty() ? "split-axes" : "zoom-axes");
      std::set<int> numbers;
      for (std::size_t i = 0; i < labels.size(); ++i) {
        const TextBox b = boxOf(*labels[i]);
        EXPECT_TRUE(frame.holds(b.x0, b.y0) && frame.holds(b.x1, b.y1)) << labels[i]->text;
        const int k = std::stoi(labels[i]->text);
        numbers.insert(k);
        // Near its piece: within 30 units of the segment between its ends.
        const Element& p = *pieces[static_cast<std::size_t>(k - 1)];
        ASSERT_EQ(dataK(&p), k);
        const double ax = number(p, "x1"), ay = number(p, "y1");
        const double dx = number(p, "x2") - ax, dy = number(p, "y2") - ay;
        const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        const double len2 = dx * dx + dy * dy;
        const double s =
            len2 == 0 ? 0 : std::clamp(((cx - ax) * dx + (cy - ay) * dy) / len2, 0.0, 1.0);
        EXPECT_LT(std::hypot(ax + s * dx - cx, ay + s * dy - cy), 30) << k;
        for (std::size_t j = 0; j < i; ++j) {
          EXPECT_FALSE(overlap(b, boxOf(*labels[j]))) << labels[i]->text << " " << labels[j]->text;
        }
      }
      EXPECT_EQ(numbers.size(), labels.size());
    }
  }
}

// A panel whose box is many times longer than high fills its plot area in both directions and
// says so in its title; a square input keeps one scale and says nothing.
TEST(SvgPicture, ALongThinInputIsDrawnAtAnUnequalScaleThatTheTitleNames) {
  struct Case {
    std::string name;
    std::vector<Seg> segments;
    bool unequal;
  };
  std::vector<Seg> tall;
  for (const Seg& s : thin(40)) tall.push_back({s.y1, s.x1, s.y2, s.x2});
  const std::vector<Case> cases = {
      {"sample", sample(), false},
      {"10000 x 1", thin(300), true},
      {"1 x 10000", tall, true},
      {"four to one", {{0, 0, 4, 1}, {0, 1, 4, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tables t = cut(c.segments);
    const ParsedSvg svg = parse(svgPicture(t.asRead, t.afterSplit));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    std::string titles;
    for (const auto* group : {"read-panel", "split-panel"}) {
      for (const Element* e : svg.in(group, "text")) titles += e->text + "\n";
    }
    EXPECT_EQ(titles.find("unequal scale") != std::string::npos, c.unequal) << titles;
    // The segments read reach across most of the plot area both ways when the scale is
    // unequal; with one scale, the shorter side is the shorter on the screen too.
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const Element* e : svg.in("segments-read", "line")) {
      for (const char* x : {"x1", "x2"})
        x0 = std::min(x0, number(*e, x)), x1 = std::max(x1, number(*e, x));
      for (const char* y : {"y1", "y2"})
        y0 = std::min(y0, number(*e, y)), y1 = std::max(y1, number(*e, y));
    }
    if (c.unequal) {
      EXPECT_GT(x1 - x0, 300);
      EXPECT_GT(y1 - y0, 300);
    } else {
      EXPECT_GT(std::max(x1 - x0, y1 - y0), 300);
    }
  }
}

// The cut points' dots shrink as their number grows, all of one size in a panel, and are left
// out, with a note in the legend, where they would cover the panel.
TEST(SvgPicture, CutPointsShrinkAsTheyGrowInNumberAndAreLeftOutWhereTheyWouldCover) {
  struct Case {
    std::string name;
    std::vector<Seg> segments;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"sample", sample(), true},
      {"a 12 x 12 grid", grid(12), true},
      {"2000 short random segments", family(families::Family::kShortRandom, 2000, 1), true},
      {"a 120 x 120 grid", grid(120), false},
  };
  double previous = 1e9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tables t = cut(c.segments);
    const ParsedSvg svg = parse(svgPicture(t.asRead, t.afterSplit));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    const auto cuts = svg.in("cut-points", "circle");
    std::string legend;
    for (const Element* e : svg.in("legend", "text")) legend += e->text + "\n";
    EXPECT_EQ(cuts.empty(), !c.drawn);
    EXPECT_EQ(legend.find("not drawn") != std::string::npos, !c.drawn) << legend;
    if (!c.drawn) continue;
    std::set<std::string> radii;
    for (const Element* e : cuts) radii.insert(e->attributes.at("r"));
    ASSERT_EQ(radii.size(), 1u);
    const double r = std::stod(*radii.begin());
    EXPECT_LE(r, previous);
    EXPECT_GT(r, 0.5);
    // Their area is a small part of the panel's.
    EXPECT_LT(3.1416 * r * r * static_cast<double>(cuts.size()), 0.15 * 400 * 400);
    previous = r;
  }
}

// The pieces above entry 20 are thin, light, solid lines, thinner as there are more of them.
TEST(SvgPicture, PiecesAboveTwentyAreThinLightSolidLines) {
  double previous = 1e9;
  for (const auto& segs : {grid(4), grid(30), grid(120)}) {
    const Tables t = cut(segs);
    const ParsedSvg svg = parse(svgPicture(t.asRead, t.afterSplit));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    const std::size_t at = svg.groupPosition("other-pieces");
    ASSERT_LT(at, svg.elements.size());
    const auto& g = svg.elements[at].attributes;
    EXPECT_FALSE(g.contains("stroke-dasharray"));
    const std::string colour = g.at("stroke");
    ASSERT_EQ(colour.size(), 7u);
    EXPECT_GE(std::stoi(colour.substr(1, 2), nullptr, 16), 0x90) << colour;
    const double width = std::stod(g.at("stroke-width"));
    EXPECT_LE(width, 1.5);
    EXPECT_LE(width, previous);
    previous = width;
  }
  EXPECT_LT(previous, 0.5);
}

}  // namespace
}  // namespace meridot
