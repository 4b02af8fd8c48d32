// Program: the state of one run. The driver owns the segment table and the work values; the
// fatal stop reaches the host, the open files and its own flags through the active program.
#ifndef MERIDOT_FRAME_PROGRAM_H_
#define MERIDOT_FRAME_PROGRAM_H_

#include <optional>
#include <string>

#include "frame/error_number.h"
#include "frame/open_file_table.h"
#include "frame/segment_table.h"
#include "frame/work_values.h"
#include "host/host.h"

namespace meridot {

// How a companion program (meridot-svg) reports a failure: one line in English on the
// standard error, "<program>: error <n>: <what>", naming the file the failing call concerned.
struct ErrorLineReport {
  std::string program;     // the program's name at the start of the line
  std::string inputName;   // the segment file as the program names it
  std::string outputName;  // the file the program writes its result to
};

// What the stop needs to know, fixed at start-up or set by the stop itself.
struct StopState {
  ErrorNumber stopError = 0;   // the error of the stop in progress, 0 while the program runs
  ErrorNumber firstError = 0;  // the first error of the stop: the exit status
  bool stopping = false;       // a fatal stop has begun
  bool inputIsConsole = false;
  bool outputIsConsole = false;
  bool savedBreakSetting = false;
  bool settingsChanged = false;  // start-up changed the break setting and critical handling
  // The report's form, chosen once before the run: empty, meridot's report on the standard
  // output (Shift-JIS); set by a companion program, its error line on the standard error and
  // no key prompt.
  std::optional<ErrorLineReport> errorLine;
};

struct Program {
  explicit Program(Host& h) : host(h), files(h) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Host& host;
  OpenFileTable files;
  SegmentTable table;
  WorkValues work;
  StopState stop;
};

// The run that fatalStop ends. Set for the lifetime of an ActiveProgram.
Program& activeProgram();

class ActiveProgram {
 public:
  explicit ActiveProgram(Program& program);
  ~ActiveProgram();
  ActiveProgram(const ActiveProgram&) = delete;
  ActiveProgram& operator=(const ActiveProgram&) = delete;

 private:
  Program* previous_;
};

}  // namespace meridot

#endif  // MERIDOT_FRAME_PROGRAM_H_
