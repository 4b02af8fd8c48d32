// A phase that reaches into another phase, and into the tests.
#include "geometry/split_pass.h"
#include "frame/program.h"
#include "tests/program_fixture.h"
