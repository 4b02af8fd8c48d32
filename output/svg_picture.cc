#include "output/svg_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace meridot {
namespace {

constexpr int kPlottedEntries = 20;  // entries 1 to 20 reach the plot file

// Layout in user units: two panels, each a square plot area with room for ticks and a legend.
constexpr double kPanelWidth = 520;
constexpr double kPlotLeft = 70;  // within a panel
constexpr double kPlotTop = 50;
constexpr double kPlotSide = 400;
constexpr double kWidth = 2 * kPanelWidth;
constexpr double kHeight = 580;

// Screen coordinates with two decimals: enough for a picture, short to read.
std::string unit(double v) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
  return std::string(buffer, end.ptr);
}

std::string shortest(double v) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end.ptr);
}

// The square window of data coordinates that both panels show: every segment inside, with a
// margin, the same scale in x and y.
struct Window {
  double x0 = 0, y0 = 0, side = 1;

  double screenX(double panelLeft, double x) const {
    return panelLeft + kPlotLeft + (x - x0) / side * kPlotSide;
  }
  double screenY(double y) const { return kPlotTop + (y0 + side - y) / side * kPlotSide; }
};

Window windowFor(const SegmentTable& asRead, const SegmentTable& afterSplit) {
  std::vector<double> xs, ys;
  for (const SegmentTable* t : {&asRead, &afterSplit}) {
    for (int k = 1; k <= t->segmentCount; ++k) {
      xs.insert(xs.end(), {t->x1[k].toDouble(), t->x2[k].toDouble()});
      ys.insert(ys.end(), {t->y1[k].toDouble(), t->y2[k].toDouble()});
    }
  }
  if (xs.empty()) return Window{};
  const auto [xmin, xmax] = std::minmax_element(xs.begin(), xs.end());
  const auto [ymin, ymax] = std::minmax_element(ys.begin(), ys.end());
  double side = std::max(*xmax - *xmin, *ymax - *ymin);
  if (side == 0) side = std::max({std::fabs(*xmin), std::fabs(*ymin), 1.0});
  side *= 1.1;
  return Window{(*xmin + *xmax) / 2 - side / 2, (*ymin + *ymax) / 2 - side / 2, side};
}

// A round step of 1, 2 or 5 times a power of ten, giving about five ticks over `side`.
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

TickStep tickStepFor(double side) {
  const double raw = side / 5;
  int exponent = static_cast<int>(std::floor(std::log10(raw)));
  const double scaled = raw / std::pow(10.0, exponent);
  double mantissa = scaled < 1.5 ? 1 : scaled < 3.5 ? 2 : scaled < 7.5 ? 5 : 10;
  if (mantissa == 10) {
    mantissa = 1;
    ++exponent;
  }
  return TickStep{mantissa, exponent};
}

class Picture {
 public:
  explicit Picture(const Window& window) : window_(window) {}

  void raw(std::string_view text) { out_ += text; }

  void line(double panelLeft, double x1, double y1, double x2, double y2, int k,
            std::string_view extra) {
    out_ += "<line data-k=\"" + std::to_string(k) + "\" x1=\"" +
            unit(window_.screenX(panelLeft, x1)) + "\" y1=\"" + unit(window_.screenY(y1)) +
            "\" x2=\"" + unit(window_.screenX(panelLeft, x2)) + "\" y2=\"" +
            unit(window_.screenY(y2)) + "\"";
    out_ += extra;
    out_ += "/>\n";
  }

  void segment(double panelLeft, const SegmentTable& t, int k, std::string_view extra = {}) {
    line(panelLeft, t.x1[k].toDouble(), t.y1[k].toDouble(), t.x2[k].toDouble(), t.y2[k].toDouble(),
         k, extra);
  }

  void axes(double panelLeft, std::string_view id) {
    const double left = panelLeft + kPlotLeft;
    out_ += "<g id=\"";
    out_ += id;
    out_ += "\" stroke=\"#444\" fill=\"none\">\n";
    out_ += "<rect x=\"" + unit(left) + "\" y=\"" + unit(kPlotTop) + "\" width=\"" +
            unit(kPlotSide) + "\" height=\"" + unit(kPlotSide) + "\"/>\n";
    const TickStep step = tickStepFor(window_.side);
    std::string labels;
    const double first = std::ceil(window_.x0 / step.size());
    for (double i = first; step.value(i) <= window_.x0 + window_.side && i < first + 50; ++i) {
      const double sx = window_.screenX(panelLeft, step.value(i));
      out_ += "<line x1=\"" + unit(sx) + "\" y1=\"" + unit(kPlotTop + kPlotSide) + "\" x2=\"" +
              unit(sx) + "\" y2=\"" + unit(kPlotTop + kPlotSide + 5) + "\"/>\n";
      labels += "<text x=\"" + unit(sx) + "\" y=\"" + unit(kPlotTop + kPlotSide + 18) +
                "\" text-anchor=\"middle\">" + shortest(step.value(i)) + "</text>\n";
    }
    const double firstY = std::ceil(window_.y0 / step.size());
    for (double i = firstY; step.value(i) <= window_.y0 + window_.side && i < firstY + 50; ++i) {
      const double sy = window_.screenY(step.value(i));
      out_ += "<line x1=\"" + unit(left - 5) + "\" y1=\"" + unit(sy) + "\" x2=\"" + unit(left) +
              "\" y2=\"" + unit(sy) + "\"/>\n";
      labels += "<text x=\"" + unit(left - 8) + "\" y=\"" + unit(sy + 4) +
                "\" text-anchor=\"end\">" + shortest(step.value(i)) + "</text>\n";
    }
    out_ += "</g>\n<g class=\"tick-labels\" fill=\"#444\">\n" + labels + "</g>\n";
  }

  void text(double x, double y, std::string_view body, std::string_view extra = {}) {
    out_ += "<text x=\"" + unit(x) + "\" y=\"" + unit(y) + "\"";
    out_ += extra;
    out_ += ">";
    out_ += body;
    out_ += "</text>\n";
  }

  const Window& window() const { return window_; }
  std::string take() { return std::move(out_); }

 private:
  Window window_;
  std::string out_;
};

std::string colourAttribute(int k) {
  return " stroke=\"" + std::string(kCycleColours[k % 6]) + "\"";
}

}  // namespace

std::string svgPicture(const SegmentTable& asRead, const SegmentTable& afterSplit) {
  const int read = asRead.segmentCount;
  const int count = afterSplit.segmentCount;
  const int plotted = std::min(count, kPlottedEntries);
  Picture p(windowFor(asRead, afterSplit));

  p.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  p.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + unit(kWidth) + " " +
        unit(kHeight) + "\" width=\"" + unit(kWidth) + "\" height=\"" + unit(kHeight) +
        "\" font-family=\"sans-serif\" font-size=\"12\">\n");
  p.raw("<title>meridot: " + std::to_string(read) + " segments read, " + std::to_string(count) +
        " after cutting</title>\n");
  p.raw("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");

  // Left panel: the segments as read.
  const double left = 0;
  p.raw("<g id=\"read-panel\">\n");
  p.text(left + kPlotLeft, 30,
         "KVN_TEMP.TXT: " + std::to_string(read) + (read == 1 ? " segment" : " segments") + " read",
         " font-size=\"15\"");
  p.axes(left, "read-axes");
  p.raw("<g id=\"segments-read\" stroke=\"#222\" stroke-width=\"2\" stroke-linecap=\"round\">\n");
  for (int k = 1; k <= read; ++k) p.segment(left, asRead, k);
  p.raw("</g>\n</g>\n");

  // Right panel: the pieces, those of the plot file in their cycle colours over the others,
  // and the cut points on top.
  const double right = kPanelWidth;
  p.raw("<g id=\"split-panel\">\n");
  p.text(right + kPlotLeft, 30,
         "after cutting: " + std::to_string(count) + (count == 1 ? " piece, " : " pieces, ") +
             std::to_string(count - read) + " cut off",
         " font-size=\"15\"");
  p.axes(right, "split-axes");
  p.raw("<g id=\"other-pieces\" stroke=\"#888\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\">\n");
  for (int k = kPlottedEntries + 1; k <= count; ++k) p.segment(right, afterSplit, k);
  p.raw("</g>\n");
  p.raw("<g id=\"plotted-pieces\" stroke-width=\"3\" stroke-linecap=\"round\">\n");
  for (int k = 1; k <= plotted; ++k) p.segment(right, afterSplit, k, colourAttribute(k));
  p.raw("</g>\n");
  p.raw("<g id=\"cut-points\" fill=\"#000\">\n");
  for (int k = read + 1; k <= count; ++k) {
    p.raw("<circle data-k=\"" + std::to_string(k) + "\" cx=\"" +
          unit(p.window().screenX(right, afterSplit.x1[k].toDouble())) + "\" cy=\"" +
          unit(p.window().screenY(afterSplit.y1[k].toDouble())) + "\" r=\"3.5\"/>\n");
  }
  p.raw("</g>\n");
  // Each plotted piece's table index beside its middle: the record of TEMP.TXT it becomes.
  p.raw("<g id=\"piece-numbers\" font-size=\"10\" fill=\"#000\">\n");
  for (int k = 1; k <= plotted; ++k) {
    const double mx = (afterSplit.x1[k].toDouble() + afterSplit.x2[k].toDouble()) / 2;
    const double my = (afterSplit.y1[k].toDouble() + afterSplit.y2[k].toDouble()) / 2;
    p.text(p.window().screenX(right, mx) + 4, p.window().screenY(my) - 4, std::to_string(k));
  }
  p.raw("</g>\n</g>\n");

  // Legend under the right panel.
  const double lx = right + kPlotLeft;
  const double ly = kPlotTop + kPlotSide + 45;
  p.raw("<g id=\"legend\">\n");
  p.text(lx, ly, "TEMP.TXT entries 1-20, colour by cycle number lc = k mod 6:");
  for (int c = 0; c < 6; ++c) {
    const double x = lx + c * 62;
    p.raw("<line x1=\"" + unit(x) + "\" y1=\"" + unit(ly + 16) + "\" x2=\"" + unit(x + 22) +
          "\" y2=\"" + unit(ly + 16) + "\" stroke-width=\"3\"" + colourAttribute(c) + "/>\n");
    p.text(x + 26, ly + 20, "lc " + std::to_string(c));
  }
  p.raw("<line x1=\"" + unit(lx) + "\" y1=\"" + unit(ly + 40) + "\" x2=\"" + unit(lx + 22) +
        "\" y2=\"" + unit(ly + 40) +
        "\" stroke=\"#888\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\"/>\n");
  p.text(lx + 26, ly + 44, "entries above 20 (not in TEMP.TXT)");
  p.raw("<circle cx=\"" + unit(lx + 250) + "\" cy=\"" + unit(ly + 40) + "\" r=\"3.5\"/>\n");
  p.text(lx + 260, ly + 44, "cut point");
  p.raw("</g>\n</svg>\n");
  return p.take();
}

}  // namespace meridot
