// The reference points the plotting scripts write beside their charts in
// tests/data/charts: one line per chart, its file name, then each point as
// X,Y=HZ,DB (the batch tool's --point syntax).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace trimscribe::testing {

inline std::string ChartFixture(const std::string& name) {
  return std::string(TRIMSCRIBE_CHARTS) + "/" + name;
}

// The chart's points as written, in the --point syntax.
inline std::vector<std::string> ChartReferenceWords(const std::string& name) {
  for (const char* list : {"references_matplotlib.txt", "references_gnuplot.txt"}) {
    std::ifstream in(ChartFixture(list));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(name + " ", 0) != 0)
        continue;
      std::istringstream words(line.substr(name.size()));
      std::vector<std::string> points;
      std::string word;
      while (words >> word)
        points.push_back(word);
      return points;
    }
  }
  ADD_FAILURE() << "no references for " << name;
  return {};
}

}  // namespace trimscribe::testing
