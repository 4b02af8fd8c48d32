// The number model's two failure exits: the fatal stop at the current arithmetic call point.
#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/fatal_stop.h"
#include "number/single.h"

namespace meridot {

void number_failure::overflow() { fatalStop(error::kOverflow, arithmeticCallPoint()); }
void number_failure::divisionByZero() { fatalStop(error::kDivisionByZero, arithmeticCallPoint()); }

}  // namespace meridot
