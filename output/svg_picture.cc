#include "output/svg_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace meridot {
namespace {

constexpr int kPlottedEntries = 20;  // entries 1 to 20 reach the plot file

// Layout in user units: three panels, each a square plot area with room for its title and
// ticks; the legend under the second and third.
constexpr double kPanelWidth = 520;
constexpr double kPlotLeft = 70;  // within a panel
constexpr double kPlotTop = 50;
constexpr double kPlotSide = 400;
constexpr double kPlotArea = kPlotSide * kPlotSide;
constexpr double kWidth = 3 * kPanelWidth;
constexpr double kHeight = 600;

// A panel's scale is equal in x and y unless one side of its box is more than this many times
// the other: then a thin input would be drawn as a line and its labels on top of each other.
constexpr double kUnequalRatio = 5;

// The cut points of a panel cover at most this share of its plot area; where that asks for
// dots smaller than kSmallestDot they are left out.
constexpr double kCutPointCover = 0.05;
constexpr double kLargestDot = 3;
constexpr double kSmallestDot = 0.8;

constexpr double kLabelFontSize = 11;
constexpr double kDigitWidth = 0.62 * kLabelFontSize;  // a little more than a sans-serif digit

// Screen coordinates with at most two decimals: enough for a picture, short to read.
std::string unit(double v) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2).ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  std::string text(buffer, end);
  return text == "-0" ? "0" : text;
}

std::string shortest(double v) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end.ptr);
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        // Bytes that are not printable ASCII: the name may not be UTF-8.
        out +=
            (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) ? '?' : c;
    }
  }
  return out;
}

struct Point {
  double x, y;
};

struct Piece {
  Point a, b;
};

Piece pieceOf(const SegmentTable& t, int k) {
  return {{t.x1[k].toDouble(), t.y1[k].toDouble()}, {t.x2[k].toDouble(), t.y2[k].toDouble()}};
}

// The box around some points in data coordinates.
struct Box {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool empty = true;

  void add(Point p) {
    if (empty) {
      xmin = xmax = p.x;
      ymin = ymax = p.y;
      empty = false;
      return;
    }
    xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
  }
  bool contains(Point p) const { return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax; }
};

// The window of data coordinates a panel shows, mapped onto its plot area.
struct Window {
  double x0 = 0, y0 = 0, xSpan = 1, ySpan = 1;
  double left = 0;  // the plot area's left edge on the screen
  bool equal = true;

  double screenX(double x) const { return left + (x - x0) / xSpan * kPlotSide; }
  double screenY(double y) const { return kPlotTop + (y0 + ySpan - y) / ySpan * kPlotSide; }
  Box box() const { return {x0, x0 + xSpan, y0, y0 + ySpan, false}; }
};

// Every point of the box inside, with a margin of a twentieth on each side; a square window
// unless the box is thin (kUnequalRatio).
Window windowFor(const Box& box, double panelLeft) {
  Window w;
  w.left = panelLeft + kPlotLeft;
  if (box.empty) return w;
  const double dx = box.xmax - box.xmin, dy = box.ymax - box.ymin;
  const double cx = box.xmin / 2 + box.xmax / 2, cy = box.ymin / 2 + box.ymax / 2;
  if (dx > 0 && dy > 0 && std::max(dx / dy, dy / dx) > kUnequalRatio) {
    w.equal = false;
    w.xSpan = dx * 1.1;
    w.ySpan = dy * 1.1;
  } else {
    double side = std::max(dx, dy);
    if (side == 0) side = std::max({std::fabs(box.xmin), std::fabs(box.ymin), 1.0});
    w.xSpan = w.ySpan = side * 1.1;
  }
  w.x0 = cx - w.xSpan / 2;
  w.y0 = cy - w.ySpan / 2;
  return w;
}

// "y drawn 1250 times as long as x" for an unequal window; empty for an equal one.
std::string stretchNote(const Window& w) {
  if (w.equal) return {};
  const double ratio = w.xSpan / w.ySpan;
  const bool yLonger = ratio >= 1;
  const double r = yLonger ? ratio : 1 / ratio;
  const std::string times =
      r >= 10 ? std::to_string(std::lround(r)) : unit(std::round(r * 10) / 10);
  return std::string(" (unequal scale: a unit of ") + (yLonger ? "y" : "x") + " drawn " + times +
         " times as long as one of " + (yLonger ? "x" : "y") + ")";
}

// The part of the piece inside the box (Liang-Barsky); false when none is.
bool clipped(const Box& box, Piece& p) {
  double t0 = 0, t1 = 1;
  const double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y;
  const double q[4][2] = {{-dx, p.a.x - box.xmin},
                          {dx, box.xmax - p.a.x},
                          {-dy, p.a.y - box.ymin},
                          {dy, box.ymax - p.a.y}};
  for (const auto& [pk, qk] : q) {
    if (pk == 0) {
      if (qk < 0) return false;
      continue;
    }
    const double t = qk / pk;
    if (pk < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const Piece whole = p;
  if (t0 > 0) p.a = {whole.a.x + t0 * dx, whole.a.y + t0 * dy};
  if (t1 < 1) p.b = {whole.a.x + t1 * dx, whole.a.y + t1 * dy};
  return true;
}

// A round step of 1, 2 or 5 times a power of ten, giving about five ticks over `span`.
struct TickStep {
  double mantissa;
  int exponent;

  double size() const { return mantissa * std::pow(10.0, exponent); }
  // i steps, formed so that decimal steps print as the decimal (0.3, not 0.30000000000000004).
  double value(double i) const {
    const double v = exponent >= 0 ? i * mantissa * std::pow(10.0, exponent)
                                   : i * mantissa / std::pow(10.0, -exponent);
    return v + 0.0;  // a tick at zero is labelled "0", not "-0"
  }
};

TickStep tickStepFor(double span) {
  const double raw = span / 5;
  int exponent = static_cast<int>(std::floor(std::log10(raw)));
  const double scaled = raw / std::pow(10.0, exponent);
  double mantissa = scaled < 1.5 ? 1 : scaled < 3.5 ? 2 : scaled < 7.5 ? 5 : 10;
  if (mantissa == 10) {
    mantissa = 1;
    ++exponent;
  }
  return TickStep{mantissa, exponent};
}

// A line width that keeps the ink of `length` screen units of lines to about `cover` of the
// plot area, within [thinnest, widest].
double widthFor(double length, double cover, double thinnest, double widest) {
  if (length <= 0) return widest;
  return std::clamp(cover * kPlotArea / length, thinnest, widest);
}

double screenLength(const Window& w, const Piece& p) {
  return std::hypot(w.screenX(p.b.x) - w.screenX(p.a.x), w.screenY(p.b.y) - w.screenY(p.a.y));
}

// A label's box on the screen: [x0, x1] x [y0, y1].
struct LabelBox {
  double x0, y0, x1, y1;

  double overlap(const LabelBox& o) const {
    const double w = std::min(x1, o.x1) - std::max(x0, o.x0);
    const double h = std::min(y1, o.y1) - std::max(y0, o.y0);
    return w > 0 && h > 0 ? w * h : 0;
  }
};

struct Label {
  int k;
  double x, y;  // the text's start on its baseline
};

struct Labels {
  std::vector<Label> labels;
  bool overlapping = false;  // some label could not be placed clear of the others
};

// Places the entry numbers beside their pieces: at a point along the piece (its middle
// first) on one side of it, the first place that overlaps no label placed before and stays in
// the plot area; where there is none, the place overlapping least.
Labels placeLabels(const Window& w, const std::vector<std::pair<int, Piece>>& pieces) {
  constexpr double kAlong[] = {0.5, 0.3, 0.7, 0.15, 0.85, 0.05, 0.95};
  Labels labels;
  std::vector<LabelBox> placed;
  const LabelBox area{w.left, kPlotTop, w.left + kPlotSide, kPlotTop + kPlotSide};
  for (const auto& [k, p] : pieces) {
    const double width = kDigitWidth * static_cast<double>(std::to_string(k).size());
    const double height = kLabelFontSize;
    double bestCost = -1;
    Label best{k, 0, 0};
    for (double t : kAlong) {
      const double sx = w.screenX(p.a.x + t * (p.b.x - p.a.x));
      const double sy = w.screenY(p.a.y + t * (p.b.y - p.a.y));
      const std::pair<double, double> starts[] = {
          {sx + 4, sy - 4},         {sx + 4, sy + 4 + height},
          {sx - 4 - width, sy - 4}, {sx - 4 - width, sy + 4 + height},
          {sx - width / 2, sy - 6}, {sx - width / 2, sy + 6 + height}};
      for (const auto& [x, y] : starts) {
        const LabelBox box{x - 1, y - height, x + width + 1, y + 2};
        double cost = 0;
        for (const LabelBox& o : placed) cost += o.overlap(box);
        const double outside = (box.x1 - box.x0) * (box.y1 - box.y0) - area.overlap(box);
        cost += 4 * outside;
        if (bestCost < 0 || cost < bestCost) {
          bestCost = cost;
          best = Label{k, x, y};
        }
        if (cost == 0) break;
      }
      if (bestCost == 0) break;
    }
    labels.labels.push_back(best);
    labels.overlapping = labels.overlapping || bestCost > 0;
    placed.push_back(LabelBox{best.x - 1, best.y - height, best.x + width + 1, best.y + 2});
  }
  return labels;
}

std::string colourAttribute(int k) {
  return " stroke=\"" + std::string(kCycleColours[k % 6]) + "\"";
}

class Picture {
 public:
  void raw(std::string_view text) { out_ += text; }

  void line(double x1, double y1, double x2, double y2, std::string_view extra) {
    out_ += "<line";
    out_ += extra;
    out_ += " x1=\"" + unit(x1) + "\" y1=\"" + unit(y1) + "\" x2=\"" + unit(x2) + "\" y2=\"" +
            unit(y2) + "\"/>\n";
  }

  void piece(const Window& w, int k, const Piece& p, std::string_view extra = {}) {
    line(w.screenX(p.a.x), w.screenY(p.a.y), w.screenX(p.b.x), w.screenY(p.b.y),
         " data-k=\"" + std::to_string(k) + "\"" + std::string(extra));
  }

  void circle(double cx, double cy, double r, std::string_view extra = {}) {
    out_ += "<circle";
    out_ += extra;
    out_ += " cx=\"" + unit(cx) + "\" cy=\"" + unit(cy) + "\" r=\"" + unit(r) + "\"/>\n";
  }

  void text(double x, double y, std::string_view body, std::string_view extra = {}) {
    out_ += "<text x=\"" + unit(x) + "\" y=\"" + unit(y) + "\"";
    out_ += extra;
    out_ += ">";
    out_ += body;
    out_ += "</text>\n";
  }

  void axes(const Window& w, std::string_view id) {
    out_ += "<g id=\"";
    out_ += id;
    out_ += "\" stroke=\"#444\" fill=\"none\">\n";
    out_ += "<rect x=\"" + unit(w.left) + "\" y=\"" + unit(kPlotTop) + "\" width=\"" +
            unit(kPlotSide) + "\" height=\"" + unit(kPlotSide) + "\"/>\n";
    std::string labels;
    const TickStep xStep = tickStepFor(w.xSpan);
    const double firstX = std::ceil(w.x0 / xStep.size());
    for (double i = firstX; xStep.value(i) <= w.x0 + w.xSpan && i < firstX + 50; ++i) {
      const double sx = w.screenX(xStep.value(i));
      line(sx, kPlotTop + kPlotSide, sx, kPlotTop + kPlotSide + 5, {});
      labels += "<text x=\"" + unit(sx) + "\" y=\"" + unit(kPlotTop + kPlotSide + 18) +
                "\" text-anchor=\"middle\">" + shortest(xStep.value(i)) + "</text>\n";
    }
    const TickStep yStep = tickStepFor(w.ySpan);
    const double firstY = std::ceil(w.y0 / yStep.size());
    for (double i = firstY; yStep.value(i) <= w.y0 + w.ySpan && i < firstY + 50; ++i) {
      const double sy = w.screenY(yStep.value(i));
      line(w.left - 5, sy, w.left, sy, {});
      labels += "<text x=\"" + unit(w.left - 8) + "\" y=\"" + unit(sy + 4) +
                "\" text-anchor=\"end\">" + shortest(yStep.value(i)) + "</text>\n";
    }
    out_ += "</g>\n<g class=\"tick-labels\" fill=\"#444\">\n" + labels + "</g>\n";
  }

  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// The distinct points where pieces were cut off, each with the first appended piece that
// starts there, in table order.
std::vector<std::pair<int, Point>> cutPoints(const SegmentTable& asRead,
                                             const SegmentTable& afterSplit) {
  std::vector<std::pair<int, Point>> points;
  std::set<std::pair<float, float>> seen;
  for (int k = asRead.segmentCount + 1; k <= afterSplit.segmentCount; ++k) {
    if (seen.insert({afterSplit.x1[k].toFloat(), afterSplit.y1[k].toFloat()}).second) {
      points.push_back({k, {afterSplit.x1[k].toDouble(), afterSplit.y1[k].toDouble()}});
    }
  }
  return points;
}

// The dot radius for `count` cut points in one panel; 0 when they would cover it.
double dotRadius(std::size_t count) {
  if (count == 0) return kLargestDot;
  const double r =
      std::sqrt(kCutPointCover * kPlotArea / (3.14159265 * static_cast<double>(count)));
  return r < kSmallestDot ? 0 : std::min(r, kLargestDot);
}

// What one panel of pieces draws: the cut points, the pieces above entry 20, the plotted ones
// and their numbers, each group under its id with `prefix` in front ("" or "zoom-").
struct PiecesPanel {
  const Window& window;
  std::string prefix;
  // Whether the entry numbers are left out where they cannot all be placed clear of each
  // other (the second panel: the third shows them enlarged).
  bool numbersOnlyWhenClear;
  std::vector<std::pair<int, Point>> cuts;     // inside the window
  std::vector<std::pair<int, Piece>> others;   // clipped to the window
  std::vector<std::pair<int, Piece>> plotted;  // whole
  double dot = 0;                              // radius, 0: left out
};

// Draws the panel; false when its entry numbers were left out.
bool drawPieces(Picture& p, const PiecesPanel& panel) {
  const Window& w = panel.window;
  const std::string& prefix = panel.prefix;
  p.raw("<g id=\"" + prefix + "cut-points\" fill=\"#222\">\n");
  if (panel.dot > 0) {
    for (const auto& [k, c] : panel.cuts) {
      p.circle(w.screenX(c.x), w.screenY(c.y), panel.dot, " data-k=\"" + std::to_string(k) + "\"");
    }
  }
  p.raw("</g>\n");

  double othersLength = 0;
  for (const auto& [k, piece] : panel.others) othersLength += screenLength(w, piece);
  const double otherWidth = widthFor(othersLength, 0.12, 0.25, 1.2);
  p.raw("<g id=\"" + prefix + "other-pieces\" stroke=\"#A8A8A8\" stroke-width=\"" +
        unit(otherWidth) + "\" stroke-linecap=\"round\">\n");
  for (const auto& [k, piece] : panel.others) p.piece(w, k, piece);
  p.raw("</g>\n");

  p.raw("<g id=\"" + prefix + "plotted-pieces\" stroke-width=\"3\" stroke-linecap=\"round\">\n");
  for (const auto& [k, piece] : panel.plotted) p.piece(w, k, piece, colourAttribute(k));
  p.raw("</g>\n");

  // Each plotted piece's table index beside it: the record of TEMP.TXT it becomes. The white
  // stroke under the fill keeps the digits legible over the lines.
  p.raw("<g id=\"" + prefix + "piece-numbers\" font-size=\"" + unit(kLabelFontSize) +
        "\" fill=\"#000\" stroke=\"#FFF\" stroke-width=\"3\" stroke-linejoin=\"round\" "
        "paint-order=\"stroke\">\n");
  const Labels labels = placeLabels(w, panel.plotted);
  const bool numbered = !(labels.overlapping && panel.numbersOnlyWhenClear);
  if (numbered) {
    for (const Label& label : labels.labels) p.text(label.x, label.y, std::to_string(label.k));
  }
  p.raw("</g>\n");
  return numbered;
}

std::string counted(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string svgPicture(const SegmentTable& asRead, const SegmentTable& afterSplit,
                       std::string_view inputName) {
  const int read = asRead.segmentCount;
  const int count = afterSplit.segmentCount;
  const int plotted = std::min(count, kPlottedEntries);

  Box all, entries;
  for (const SegmentTable* t : {&asRead, &afterSplit}) {
    for (int k = 1; k <= t->segmentCount; ++k) {
      const Piece p = pieceOf(*t, k);
      all.add(p.a), all.add(p.b);
    }
  }
  for (int k = 1; k <= plotted; ++k) {
    const Piece p = pieceOf(afterSplit, k);
    entries.add(p.a), entries.add(p.b);
  }
  const Window readWindow = windowFor(all, 0);
  const Window splitWindow = windowFor(all, kPanelWidth);
  const Window zoomWindow = windowFor(entries, 2 * kPanelWidth);
  const std::vector<std::pair<int, Point>> cuts = cutPoints(asRead, afterSplit);

  Picture p;
  p.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  p.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + unit(kWidth) + " " +
        unit(kHeight) + "\" width=\"" + unit(kWidth) + "\" height=\"" + unit(kHeight) +
        "\" font-family=\"sans-serif\" font-size=\"12\">\n");
  p.raw("<title>meridot: " + std::to_string(read) + " segments read, " + std::to_string(count) +
        " after cutting</title>\n");
  p.raw("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");

  // First panel: the segments as read.
  std::vector<Piece> readPieces;
  double readLength = 0;
  for (int k = 1; k <= read; ++k) {
    readPieces.push_back(pieceOf(asRead, k));
    readLength += screenLength(readWindow, readPieces.back());
  }
  p.raw("<g id=\"read-panel\">\n");
  p.text(readWindow.left, 22,
         escaped(inputName) + ": " + counted(read, "segment", "segments") + " read",
         " font-size=\"15\"");
  p.text(readWindow.left, 40, stretchNote(readWindow), " font-size=\"11\"");
  p.axes(readWindow, "read-axes");
  p.raw("<g id=\"segments-read\" stroke=\"#222\" stroke-width=\"" +
        unit(widthFor(readLength, 0.25, 0.3, 2)) + "\" stroke-linecap=\"round\">\n");
  for (int k = 1; k <= read; ++k) p.piece(readWindow, k, readPieces[k - 1]);
  p.raw("</g>\n</g>\n");

  // Second panel: every piece, the cut points under them, and the box the third one enlarges.
  PiecesPanel split{splitWindow, "", true, cuts, {}, {}, dotRadius(cuts.size())};
  for (int k = kPlottedEntries + 1; k <= count; ++k) {
    split.others.push_back({k, pieceOf(afterSplit, k)});
  }
  for (int k = 1; k <= plotted; ++k) split.plotted.push_back({k, pieceOf(afterSplit, k)});
  p.raw("<g id=\"split-panel\">\n");
  p.text(splitWindow.left, 22,
         "after cutting: " + counted(count, "piece", "pieces") + ", " +
             std::to_string(count - read) + " cut off",
         " font-size=\"15\"");
  p.text(splitWindow.left, 40, stretchNote(splitWindow), " font-size=\"11\"");
  p.axes(splitWindow, "split-axes");
  const bool splitNumbered = drawPieces(p, split);
  p.raw(
      "<g id=\"zoom-box\" fill=\"none\" stroke=\"#444\" stroke-width=\"1\" "
      "stroke-dasharray=\"4 3\">\n");
  if (!entries.empty) {
    Piece corners{{zoomWindow.x0, zoomWindow.y0},
                  {zoomWindow.x0 + zoomWindow.xSpan, zoomWindow.y0 + zoomWindow.ySpan}};
    if (clipped(splitWindow.box(), corners)) {
      const double x0 = splitWindow.screenX(corners.a.x), x1 = splitWindow.screenX(corners.b.x);
      const double y0 = splitWindow.screenY(corners.b.y), y1 = splitWindow.screenY(corners.a.y);
      p.raw("<rect x=\"" + unit(x0) + "\" y=\"" + unit(y0) + "\" width=\"" + unit(x1 - x0) +
            "\" height=\"" + unit(y1 - y0) + "\"/>\n");
    }
  }
  p.raw("</g>\n</g>\n");

  // Third panel: the entries of the plot file enlarged, with what lies around them.
  const Box zoomBox = zoomWindow.box();
  PiecesPanel zoom{zoomWindow, "zoom-", false, {}, {}, split.plotted, 0};
  for (const auto& c : cuts) {
    if (zoomBox.contains(c.second)) zoom.cuts.push_back(c);
  }
  zoom.dot = dotRadius(zoom.cuts.size());
  for (const auto& [k, piece] : split.others) {
    Piece part = piece;
    if (clipped(zoomBox, part)) zoom.others.push_back({k, part});
  }
  p.raw("<g id=\"zoom-panel\">\n");
  p.text(zoomWindow.left, 22, "TEMP.TXT: entries 1 to " + std::to_string(plotted) + ", enlarged",
         " font-size=\"15\"");
  p.text(zoomWindow.left, 40, stretchNote(zoomWindow), " font-size=\"11\"");
  p.axes(zoomWindow, "zoom-axes");
  drawPieces(p, zoom);
  p.raw("</g>\n");

  // Legend under the second and third panels.
  const double lx = splitWindow.left;
  const double ly = kPlotTop + kPlotSide + 45;
  p.raw("<g id=\"legend\">\n");
  p.text(lx, ly,
         "TEMP.TXT entries 1-20, labelled with their entry number k and coloured by "
         "their cycle number lc = k mod 6:");
  for (int c = 0; c < 6; ++c) {
    const double x = lx + c * 62;
    p.line(x, ly + 16, x + 22, ly + 16, " stroke-width=\"3\"" + colourAttribute(c));
    p.text(x + 26, ly + 20, "lc " + std::to_string(c));
  }
  p.line(lx, ly + 40, lx + 22, ly + 40, " stroke=\"#A8A8A8\" stroke-width=\"1.2\"");
  p.text(lx + 26, ly + 44, "entries above 20 (not in TEMP.TXT)");
  const double cx = lx + 260;
  std::string cutNote = counted(static_cast<int>(cuts.size()), "cut point", "cut points");
  if (cuts.empty()) {
    cutNote = "no cut points";
  } else if (split.dot > 0) {
    p.circle(cx, ly + 40, std::max(split.dot, 2.0), " fill=\"#222\"");
  } else {
    cutNote += ": not drawn here, they would cover the panel";
    if (zoom.dot > 0 && !zoom.cuts.empty()) cutNote += "; drawn where enlarged";
  }
  p.text(cx + 10, ly + 44, cutNote);
  p.line(lx, ly + 64, lx + 22, ly + 64,
         " stroke=\"#444\" stroke-width=\"1\" stroke-dasharray=\"4 3\"");
  p.text(lx + 26, ly + 68,
         std::string("the box around entries 1-20, enlarged on the right") +
             (splitNumbered ? "" : "; their numbers only there, too close together here"));
  p.raw("</g>\n</svg>\n");
  return p.take();
}

}  // namespace meridot
