/*
 * Keeps the current run in one pointer, which nested ActiveProgram objects save and put back,
 * innermost first.
 */
#include "frame/program.h"

namespace meridot {
namespace {

Program* gActive = nullptr;

}  // namespace

// Needs a living ActiveProgram: without one the pointer is null.
Program& activeProgram() { return *gActive; }

ActiveProgram::ActiveProgram(Program& program) : previous_(gActive) { gActive = &program; }
ActiveProgram::~ActiveProgram() { gActive = previous_; }

}  // namespace meridot
