// A run on the fake host, for in-process tests: the program's state with the fake active, and
// a way to run code that may end the run.
#ifndef MERIDOT_TESTS_PROGRAM_FIXTURE_H_
#define MERIDOT_TESTS_PROGRAM_FIXTURE_H_

#include <functional>
#include <optional>

#include "frame/program.h"
#include "host/fake_host.h"

namespace meridot::testing {

// Runs `body`; the exit status if the run ended inside it (fatal stop or normal end),
// nullopt if `body` returned.
inline std::optional<int> exitStatusOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const HostExit& exit) {
    return exit.status;
  }
  return std::nullopt;
}

struct FakeRun {
  FakeHost host;
  Program program{host};
  ActiveProgram active{program};

  std::optional<int> exitStatusOf(const std::function<void()>& body) {
    return testing::exitStatusOf(body);
  }
};

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_PROGRAM_FIXTURE_H_
