/*
 * Writes the plot file in one pass, keeping the file number it looked up from the open through the
 * writes to the close.
 */
#include "output/plot_file_writer.h"

#include <cstdint>
#include <string>

#include "frame/open_file_table.h"
#include "output/number_text.h"
#include "output/output_file.h"

namespace meridot {

void writePlotFile(Program& program) {
  constexpr std::int16_t kRecords = 20;
  OpenFileTable& files = program.files;
  const SegmentTable& table = program.table;

  const std::int16_t number = lowestFreeFileNumber(files);
  openOutputFile(files, kPlotFileName, number);
  writeLine(files, number, "hd");
  for (std::int16_t k = 1; k <= kRecords; ++k) {
    writeLine(files, number, joinTexts("lc", formatNumber(static_cast<std::int16_t>(k % 6))));
    // joinTexts takes two texts, so the record grows from the left in the order x1, y1, x2, y2,
    // with no separator added here.
    std::string coordinates = joinTexts(formatNumber(table.x1[k]), formatNumber(table.y1[k]));
    coordinates = joinTexts(coordinates, formatNumber(table.x2[k]));
    coordinates = joinTexts(coordinates, formatNumber(table.y2[k]));
    writeLine(files, number, coordinates);
  }
  writeLine(files, number, "lc2");
  closeOutputFile(files, number);
}

}  // namespace meridot
