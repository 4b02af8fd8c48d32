#include "output/svg_picture.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/split_pass.h"
#include "program_fixture.h"

namespace meridot {
namespace {

// One element of the parsed picture, with the id of the nearest enclosing group that has one.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string group;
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
};

struct ParseState {
  ParsedSvg* out;
  std::vector<std::string> groups;  // id of each open element ("" when it has none)
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParseState*>(data);
  Element e;
  e.name = name;
  for (int i = 0; attributes[i] != nullptr; i += 2) e.attributes[attributes[i]] = attributes[i + 1];
  for (auto it = state->groups.rbegin(); it != state->groups.rend(); ++it) {
    if (!it->empty()) {
      e.group = *it;
      break;
    }
  }
  state->groups.push_back(e.name == "g" && e.attributes.contains("id") ? e.attributes["id"] : "");
  state->out->elements.push_back(std::move(e));
}

void XMLCALL endElement(void* data, const XML_Char*) {
  static_cast<ParseState*>(data)->groups.pop_back();
}

ParsedSvg parse(const std::string& text) {
  ParsedSvg parsed;
  ParseState state{&parsed, {}};
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, startElement, endElement);
  parsed.wellFormed =
      XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  if (!parsed.wellFormed) parsed.error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return parsed;
}

double number(const Element& e, const std::string& attribute) {
  return std::stod(e.attributes.at(attribute));
}

struct Seg {
  float x1, y1, x2, y2;
};

struct PictureCase {
  std::string name;
  std::vector<Seg> segments;
  int countAfterSplit;
};

// A grid of four horizontal and four vertical segments: 16 crossings, 40 pieces, so the
// plot file's 20 entries are only half of them.
std::vector<Seg> grid() {
  std::vector<Seg> segs;
  for (float c : {1.f, 2.f, 3.f, 4.f}) segs.push_back({0, c, 5, c});
  for (float c : {1.f, 2.f, 3.f, 4.f}) segs.push_back({c, 0, c, 5});
  return segs;
}

TEST(SvgPicture, OneElementPerSegmentPieceAndCutInsideTheViewBox) {
  const std::vector<PictureCase> cases = {
      {"three crossing segments and a short vertical",
       {{0, 0, 4, 4}, {0, 4, 4, 0}, {2, 0, 2, 1}, {-1, 3, 5, 3}},
       10},
      {"grid", grid(), 40},
      {"one segment", {{2, 2, 2, 7}}, 1},
      {"empty", {}, 0},
      {"far from the origin", {{1e9f, 1e9f, 3e9f, 3e9f}, {1e9f, 3e9f, 3e9f, 1e9f}}, 4},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeRun run;
    SegmentTable& table = run.program.table;
    for (const Seg& s : c.segments) {
      const auto k = table.append(CodeLocation{});
      table.x1[k] = Single::fromFloat(s.x1);
      table.y1[k] = Single::fromFloat(s.y1);
      table.x2[k] = Single::fromFloat(s.x2);
      table.y2[k] = Single::fromFloat(s.y2);
    }
    const SegmentTable asRead = table;
    ASSERT_EQ(run.exitStatusOf([&] { splitAll(table, run.program.work); }), std::nullopt);
    ASSERT_EQ(table.segmentCount, c.countAfterSplit);
    const int read = static_cast<int>(c.segments.size());
    const int count = c.countAfterSplit;

    const ParsedSvg svg = parse(svgPicture(asRead, table));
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
    EXPECT_EQ(readLines.size(), static_cast<std::size_t>(read));
    EXPECT_EQ(plotted.size(), static_cast<std::size_t>(std::min(count, 20)));
    EXPECT_EQ(others.size(), static_cast<std::size_t>(std::max(count - 20, 0)));
    EXPECT_EQ(cuts.size(), static_cast<std::size_t>(count - read));

    // Every drawn thing lies inside the viewBox; lines and circles of the other groups too.
    for (const Element& e : svg.elements) {
      std::vector<std::pair<std::string, std::string>> points;
      if (e.name == "line") points = {{"x1", "y1"}, {"x2", "y2"}};
      if (e.name == "circle") points = {{"cx", "cy"}};
      for (const auto& [x, y] : points) {
        EXPECT_GE(number(e, x), bx) << e.group;
        EXPECT_LE(number(e, x), bx + bw) << e.group;
        EXPECT_GE(number(e, y), by) << e.group;
        EXPECT_LE(number(e, y), by + bh) << e.group;
      }
    }

    // Each panel's segments, pieces and cut points lie inside its plot area.
    const std::vector<std::pair<std::string, std::vector<const Element*>>> panels = {
        {"read-axes", readLines},
        {"split-axes", plotted},
        {"split-axes", others},
        {"split-axes", cuts}};
    for (const auto& [axes, drawn] : panels) {
      const auto frame = svg.in(axes, "rect");
      ASSERT_EQ(frame.size(), 1u) << axes;
      const double left = number(*frame[0], "x"), top = number(*frame[0], "y");
      const double right = left + number(*frame[0], "width");
      const double bottom = top + number(*frame[0], "height");
      for (const Element* e : drawn) {
        const bool circle = e->name == "circle";
        for (const char* x : circle ? std::vector{"cx"} : std::vector{"x1", "x2"}) {
          EXPECT_GE(number(*e, x), left) << axes;
          EXPECT_LE(number(*e, x), right) << axes;
        }
        for (const char* y : circle ? std::vector{"cy"} : std::vector{"y1", "y2"}) {
          EXPECT_GE(number(*e, y), top) << axes;
          EXPECT_LE(number(*e, y), bottom) << axes;
        }
      }
    }

    // Screen position of each piece's ends, by table index, from both piece groups.
    std::map<int, const Element*> piece;
    for (const auto* group : {&plotted, &others}) {
      for (const Element* e : *group) {
        EXPECT_TRUE(piece.emplace(std::stoi(e->attributes.at("data-k")), e).second);
      }
    }
    ASSERT_EQ(piece.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(piece.begin() == piece.end() ? 1 : piece.begin()->first, 1);

    // y points up: of two ends, the higher one in the data is the upper one on the screen.
    for (const auto& [k, e] : piece) {
      const float y1 = table.y1[k].toFloat(), y2 = table.y2[k].toFloat();
      const double s1 = number(*e, "y1"), s2 = number(*e, "y2");
      EXPECT_EQ((y1 > y2) - (y1 < y2), (s2 > s1) - (s2 < s1)) << k;
    }

    // Each cut point marks the first end point of an appended piece.
    std::set<int> cutIndexes;
    for (const Element* e : cuts) {
      const int k = std::stoi(e->attributes.at("data-k"));
      EXPECT_GT(k, read);
      cutIndexes.insert(k);
      ASSERT_TRUE(piece.contains(k));
      EXPECT_EQ(e->attributes.at("cx"), piece[k]->attributes.at("x1")) << k;
      EXPECT_EQ(e->attributes.at("cy"), piece[k]->attributes.at("y1")) << k;
    }
    EXPECT_EQ(cutIndexes.size(), cuts.size());

    // Both panels share one scale: a segment read keeps its first end point through the pass,
    // so it sits at the same height, one fixed shift to the left, in the left panel.
    std::set<std::string> shifts;
    for (const Element* e : readLines) {
      const int k = std::stoi(e->attributes.at("data-k"));
      ASSERT_TRUE(piece.contains(k));
      EXPECT_EQ(e->attributes.at("y1"), piece[k]->attributes.at("y1")) << k;
      shifts.insert(std::to_string(number(*piece[k], "x1") - number(*e, "x1")));
    }
    EXPECT_LE(shifts.size(), 1u);
    if (!shifts.empty()) {
      EXPECT_GT(std::stod(*shifts.begin()), 0);
    }

    // The plotted pieces are coloured by cycle number: the same colour exactly when k mod 6
    // is the same.
    for (const Element* a : plotted) {
      for (const Element* b : plotted) {
        const int ka = std::stoi(a->attributes.at("data-k"));
        const int kb = std::stoi(b->attributes.at("data-k"));
        EXPECT_EQ(ka % 6 == kb % 6, a->attributes.at("stroke") == b->attributes.at("stroke"))
            << ka << " " << kb;
      }
    }
  }
}

}  // namespace
}  // namespace meridot
