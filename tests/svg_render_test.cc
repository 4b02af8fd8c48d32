// meridot-svg's pictures drawn by a real SVG renderer (rsvg-convert): the sample and a large
// generated input render without error, at the picture's size, and show what they should.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/split_pass.h"
#include "output/svg_picture.h"
#include "program_fixture.h"
#include "segment_list.h"
#include "support/segment_families.h"

namespace meridot {
namespace {

struct Image {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows from the top

  std::array<int, 3> at(unsigned x, unsigned y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The PNG decoded by libpng, flattened onto white; empty when it is not a PNG.
Image readPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const png_color white{255, 255, 255};
  if (png_image_finish_read(&image, &white, pixels.data(), 0, nullptr) == 0) return out;
  out.width = image.width;
  out.height = image.height;
  out.rgb = std::move(pixels);
  return out;
}

struct Rendered {
  int status = -1;
  Image image;
};

// rsvg-convert on the picture, into a PNG at the picture's own size.
Rendered render(const std::string& svg, const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("meridot-render-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::create_directories(dir);
  const auto in = dir / "picture.svg", out = dir / "picture.png";
  std::ofstream(in, std::ios::binary) << svg;
  const std::string command = std::string(MERIDOT_RSVG_CONVERT) + " -o '" + out.string() + "' '" +
                              in.string() + "' 2>'" + (dir / "errors").string() + "'";
  Rendered r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.image = readPng(out);
  std::filesystem::remove_all(dir);
  return r;
}

// The pixels in the region whose colour is within `tolerance` of the colour "#RRGGBB".
int pixelsOf(const Image& image, std::string_view hex, unsigned x0, unsigned x1, int tolerance) {
  const int want[3] = {std::stoi(std::string(hex.substr(1, 2)), nullptr, 16),
                       std::stoi(std::string(hex.substr(3, 2)), nullptr, 16),
                       std::stoi(std::string(hex.substr(5, 2)), nullptr, 16)};
  int n = 0;
  for (unsigned y = 0; y < image.height; ++y) {
    for (unsigned x = x0; x < x1 && x < image.width; ++x) {
      const auto c = image.at(x, y);
      if (std::abs(c[0] - want[0]) <= tolerance && std::abs(c[1] - want[1]) <= tolerance &&
          std::abs(c[2] - want[2]) <= tolerance) {
        ++n;
      }
    }
  }
  return n;
}

std::string pictureOf(const std::vector<testing::Seg>& segs) {
  testing::FakeRun run;
  testing::fillTable(run.program.table, segs);
  const SegmentTable asRead = run.program.table;
  EXPECT_EQ(run.exitStatusOf([&] { splitAll(run.program.table, run.program.work); }), std::nullopt);
  return svgPicture(asRead, run.program.table);
}

std::vector<testing::Seg> grid(int n) {
  std::vector<testing::Seg> segs;
  for (int k = 1; k <= n; ++k) {
    segs.push_back({0, float(k), float(n + 1), float(k)});
    // " k n+1 k 0": a vertical segment is stored with its ends the other way round.
    segs.push_back({float(k), 0, float(k), float(n + 1)});
  }
  return segs;
}

struct RenderCase {
  std::string name;
  std::vector<testing::Seg> segments;
};

// Each picture renders at 1560 x 600; each panel holds ink and still mostly white paper (not
// a black square); the plot file's entries show in their cycle colours in the second and third
// panels.
TEST(SvgRender, PicturesRenderAtTheirSizeAndShowThePanels) {
  std::vector<testing::Seg> shortRandom;
  for (const auto& s : families::makeFamily(families::Family::kShortRandom, 2000, 1)) {
    const auto o = families::orderedLikeReader(s);
    shortRandom.push_back({o.x1, o.y1, o.x2, o.y2});
  }
  const std::vector<RenderCase> cases = {
      {"sample",
       {{0, 0, 8, 4}, {0, 4, 8, 0}, {4, 5, 4, 0.5f}, {-1, 1, 9, 1}, {-1, 3, 9, 3}, {7, 1, 7, -1}}},
      {"2000 short random segments", shortRandom},
      {"120 x 120 grid", grid(120)},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = render(pictureOf(c.segments), std::to_string(&c - cases.data()));
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.image.width, 1560u);
    ASSERT_EQ(r.image.height, 600u);
    for (unsigned panel = 0; panel < 3; ++panel) {
      SCOPED_TRACE("panel " + std::to_string(panel + 1));
      // The plot area of each panel: 400 x 400 from (70 + 520 panel, 50).
      const unsigned x0 = 70 + 520 * panel + 2, x1 = x0 + 396;
      int paper = 0, ink = 0;
      for (unsigned y = 52; y < 448; ++y) {
        for (unsigned x = x0; x < x1; ++x) {
          const auto px = r.image.at(x, y);
          (px[0] + px[1] + px[2] > 3 * 250 ? paper : ink) += 1;
        }
      }
      const int area = 396 * 396;
      EXPECT_GT(ink, area / 200) << "hardly anything drawn";
      EXPECT_GT(paper, area / 3) << "the panel is covered";
      if (panel > 0) {
        for (int cycle = 0; cycle < 6; ++cycle) {
          EXPECT_GT(pixelsOf(r.image, kCycleColours[cycle], x0, x1, 24), 5) << "lc " << cycle;
        }
      }
    }
  }
}

}  // namespace
}  // namespace meridot
