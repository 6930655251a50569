// The fuzz targets' report: each target checks its promises on one input, and
// the first input that breaks any ends the run with the input described and
// every broken promise listed, one a line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace WIN32API_Library::fuzzing {

class BrokenPromises {
 public:
  void Check(bool holds, const char* promise) {
    if (!holds) text_.append(promise).append("\n");
  }
  // Aborts, so that libFuzzer keeps the input, when a promise was broken;
  // `describeInput` is called only then.
  template <class Describe>
  void AbortIfAny(Describe describeInput) const {
    if (text_.empty()) return;
    const std::string input = describeInput();
    std::fprintf(stderr, "input %s\n%s", input.c_str(), text_.c_str());
    std::abort();
  }

 private:
  std::string text_;
};

}  // namespace WIN32API_Library::fuzzing
