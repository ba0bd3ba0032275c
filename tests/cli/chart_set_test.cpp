// The batch tool's digitize command over the chart set of tests/data/charts/set:
// charts drawn by gnuplot, matplotlib, R and Grace, printed and scanned or
// photographed, each with its truth (the curves as drawn, the frame's true
// scale, the reference points a careful user gives) from make_set.py. Every
// case runs with the curve's colour given, with it found, with --start on the
// curve, and where the case says so with --auto-axes; the curve written is
// compared with the truth at every grid point of the chart's range. A
// refusal (exit 1, nothing written) is not a wrong result; a wrong result
// with exit 0 is the worst one. known_failures.txt names how the digitizer
// fails which case today; anything else failing, or a listed case that now
// reads, fails the test. The table: ctest -L chart_set -V, or run
// build/tests/cli/chart_set_tests (TRIMSCRIBE_CHART_CASES=WORD for some).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "files/command_error.h"
#include "files/file_io.h"
#include "files/metafile.h"
#include "model/units.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

namespace fs = std::filesystem;

const fs::path kCharts = TRIMSCRIBE_CHARTS;
const fs::path kSet = kCharts / "set";

struct Point {
  double X = 0, Y = 0, Frequency = 0, Level = 0;
};

struct Curve {
  std::string Name, Color, Style;
  bool Target = false;
  std::optional<std::array<double, 2>> Start;
  std::vector<std::array<double, 2>> Data;  // Hz, dB

  // The level drawn at `frequency`: straight between data points on log f.
  double LevelAt(double frequency) const {
    const auto after =
        std::lower_bound(Data.begin(), Data.end(), frequency,
                         [](const std::array<double, 2>& p, double f) { return p[0] < f; });
    if (after == Data.begin())
      return Data.front()[1];
    if (after == Data.end())
      return Data.back()[1];
    const auto& a = *(after - 1);
    const auto& b = *after;
    const double t = std::log(frequency / a[0]) / std::log(b[0] / a[0]);
    return a[1] + t * (b[1] - a[1]);
  }
};

struct Case {
  std::string Name, Image, Program, Kind;
  double Low = 0, High = 0, Tolerance = 0, AxisPixels = 1;
  std::vector<Point> Frame, Points;
  std::map<std::string, std::string> Expect;  // mode: reads, either or refuses
  std::vector<Curve> Curves;

  const Curve& Target() const {
    for (const Curve& c : Curves)
      if (c.Target)
        return c;
    return Curves.front();
  }
};

Point ParsePoint(const std::string& word) {
  Point p;
  if (std::sscanf(word.c_str(), "%lf,%lf=%lf,%lf", &p.X, &p.Y, &p.Frequency, &p.Level) != 4)
    ADD_FAILURE() << "not a point: " << word;
  return p;
}

Case ReadCase(const std::string& name) {
  Case c;
  c.Name = name;
  std::ifstream in(kSet / (name + ".truth"));
  EXPECT_TRUE(in) << "no truth file for " << name;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (std::isdigit(static_cast<unsigned char>(key[0]))) {
      double level = 0;
      words >> level;
      c.Curves.back().Data.push_back({std::stod(key), level});
    } else if (key == "image") {
      words >> c.Image;
    } else if (key == "program") {
      words >> c.Program;
    } else if (key == "kind") {
      words >> c.Kind;
    } else if (key == "range") {
      words >> c.Low >> c.High;
    } else if (key == "tolerance") {
      words >> c.Tolerance;
    } else if (key == "axis_px") {
      words >> c.AxisPixels;
    } else if (key == "frame" || key == "point") {
      std::string word;
      words >> word;
      (key == "frame" ? c.Frame : c.Points).push_back(ParsePoint(word));
    } else if (key == "expect") {
      std::string mode, verdict;
      words >> mode >> verdict;
      c.Expect[mode] = verdict;
    } else if (key == "curve") {
      Curve curve;
      std::string flag;
      words >> curve.Name >> curve.Color >> curve.Style >> flag;
      curve.Target = flag == "target";
      c.Curves.push_back(curve);
    } else if (key == "start") {
      std::array<double, 2> at{};
      std::string word;
      words >> word;
      std::sscanf(word.c_str(), "%lf,%lf", &at[0], &at[1]);
      c.Curves.back().Start = at;
    }
  }
  EXPECT_FALSE(c.Curves.empty()) << name;
  EXPECT_GE(c.Points.size(), 3u) << name;
  EXPECT_EQ(c.Frame.size(), 4u) << name;
  return c;
}

std::vector<std::string> Manifest() {
  std::vector<std::string> names;
  std::ifstream in(kSet / "manifest.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#')
      names.push_back(line);
  return names;
}

// "CASE MODE OUTCOME" lines, "#" to the end of a line a comment.
std::map<std::pair<std::string, std::string>, std::string> KnownFailures() {
  std::map<std::pair<std::string, std::string>, std::string> known;
  std::ifstream in(kCharts / "known_failures.txt");
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string name, mode, outcome;
    if (words >> name >> mode >> outcome)
      known[{name, mode}] = outcome;
  }
  return known;
}

// Least squares by the normal equations, small systems only.
std::optional<std::vector<double>> Solve(std::vector<std::vector<double>> rows,
                                         std::vector<double> rhs) {
  const std::size_t n = rows.front().size();
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j)
        a[i][j] += rows[r][i] * rows[r][j];
      a[i][n] += rows[r][i] * rhs[r];
    }
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
        pivot = r;
    if (std::abs(a[pivot][col]) < 1e-12)
      return std::nullopt;
    std::swap(a[col], a[pivot]);
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col)
        continue;
      const double factor = a[r][col] / a[col][col];
      for (std::size_t k = col; k <= n; ++k)
        a[r][k] -= factor * a[col][k];
    }
  }
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = a[i][n] / a[i][i];
  return x;
}

// The largest distance in pixels between where the points' own map (affine
// from three, projective from four or more, in log f and dB) puts the
// frame's corners and where they truly are.
double AxisError(const std::vector<Point>& points, const std::vector<Point>& frame) {
  if (points.size() < 3)
    return std::numeric_limits<double>::infinity();
  // Centred and scaled inputs keep the normal equations well conditioned.
  double mu = 0, mv = 0;
  for (const Point& p : points) {
    mu += std::log10(p.Frequency) / static_cast<double>(points.size());
    mv += p.Level / static_cast<double>(points.size());
  }
  const auto u = [&](const Point& p) { return std::log10(p.Frequency) - mu; };
  const auto v = [&](const Point& p) { return (p.Level - mv) / 10; };
  std::function<std::array<double, 2>(const Point&)> map;
  if (points.size() == 3) {
    std::vector<std::vector<double>> rows;
    std::vector<double> xs, ys;
    for (const Point& p : points) {
      rows.push_back({u(p), v(p), 1});
      xs.push_back(p.X);
      ys.push_back(p.Y);
    }
    const auto ax = Solve(rows, xs), ay = Solve(rows, ys);
    if (!ax || !ay)
      return std::numeric_limits<double>::infinity();
    map = [=](const Point& p) -> std::array<double, 2> {
      return {(*ax)[0] * u(p) + (*ax)[1] * v(p) + (*ax)[2],
              (*ay)[0] * u(p) + (*ay)[1] * v(p) + (*ay)[2]};
    };
  } else {
    std::vector<std::vector<double>> rows;
    std::vector<double> rhs;
    for (const Point& p : points) {
      const double a = u(p), b = v(p);
      rows.push_back({a, b, 1, 0, 0, 0, -p.X * a, -p.X * b});
      rhs.push_back(p.X);
      rows.push_back({0, 0, 0, a, b, 1, -p.Y * a, -p.Y * b});
      rhs.push_back(p.Y);
    }
    const auto h = Solve(rows, rhs);
    if (!h)
      return std::numeric_limits<double>::infinity();
    map = [=](const Point& p) -> std::array<double, 2> {
      const double a = u(p), b = v(p);
      const double w = (*h)[6] * a + (*h)[7] * b + 1;
      return {((*h)[0] * a + (*h)[1] * b + (*h)[2]) / w, ((*h)[3] * a + (*h)[4] * b + (*h)[5]) / w};
    };
  }
  double worst = 0;
  for (const Point& corner : frame) {
    const auto at = map(corner);
    worst = std::max(worst, std::hypot(at[0] - corner.X, at[1] - corner.Y));
  }
  return worst;
}

// The --point options the tool printed, in order.
std::vector<Point> PrintedPoints(const std::string& out) {
  std::vector<Point> points;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (const auto at = line.find("--point "); at != std::string::npos) {
      Point p;
      if (std::sscanf(line.c_str() + at + 8, "%lf,%lf=%lf,%lf", &p.X, &p.Y, &p.Frequency,
                      &p.Level) == 4)
        points.push_back(p);
    }
  return points;
}

struct CaseRun {
  std::string Case, Mode, Expect;
  std::string Outcome;  // reads, refused, wrong, or broken (no verdict the tool may give)
  std::string Detail;
  double Error = 0;            // the largest dB off, where a curve was written
  double At = 0;               // and its frequency
  std::optional<double> Axis;  // px, with --auto-axes
  double Seconds = 0;          // the tool's run, wall clock
};

std::string Quote(const std::string& word) {
  return "'" + word + "'";
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CaseRun RunCase(const Case& c, const std::string& mode, const fs::path& dir) {
  CaseRun run{c.Name, mode, c.Expect.at(mode), "", "", 0, 0, std::nullopt};
  const Curve& target = c.Target();
  const std::string tag = c.Name + "." + mode;
  const fs::path out = dir / (tag + ".MCM"), log = dir / (tag + ".out"), err = dir / (tag + ".err");
  // One thread for the text recognition: the runs go side by side already,
  // and Tesseract's own threads on a busy machine make each many times slower.
  std::string command =
      "env LC_ALL=C OMP_THREAD_LIMIT=1 '" TRIMSCRIBE_CLI "' digitize " + Quote(kSet / c.Image);
  char word[160];
  if (mode != "auto")
    for (const Point& p : c.Points) {
      std::snprintf(word, sizeof word, " --point %.3f,%.3f=%.10g,%.10g", p.X, p.Y, p.Frequency,
                    p.Level);
      command += word;
    }
  if (mode == "color" || mode == "auto")
    command += " --color " + target.Color;
  if (mode == "auto")
    command += " --auto-axes";
  if (mode == "start") {
    std::snprintf(word, sizeof word, " --start %.3f,%.3f", (*target.Start)[0], (*target.Start)[1]);
    command += word;
  }
  command += " -o " + Quote(out) + " >" + Quote(log) + " 2>" + Quote(err);
  const auto began = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string stdoutText = Slurp(log), stderrText = Slurp(err);
  const bool written = fs::exists(out);
  if (exit == 1 && !written) {
    run.Outcome = "refused";
    run.Detail = stderrText.substr(0, stderrText.find('\n'));
    // The refusal names the image first; the rest is the reason.
    if (const auto at = run.Detail.find(c.Image); at != std::string::npos)
      run.Detail = run.Detail.substr(at + c.Image.size());
    return run;
  }
  if (exit != 0 || !written) {
    run.Outcome = "broken";
    run.Detail = "exit " + std::to_string(exit) + (written ? ", a file written" : "") + ": " +
                 stderrText.substr(0, stderrText.find('\n'));
    return run;
  }
  Bytes bytes;
  try {
    bytes = ReadWholeFile(out.string(), kBinaryFileLimit);
  } catch (const CommandError&) {
    run.Outcome = "broken";
    run.Detail = "the file written cannot be read";
    return run;
  }
  const auto rate = ReadMetafileRate(bytes);
  const auto* sampleRate = std::get_if<std::int32_t>(&rate);
  const auto content = sampleRate ? ParseMetafile(bytes, *sampleRate)
                                  : std::variant<MetafileContent, Refusal>(Refusal("no rate"));
  const auto* graph = std::get_if<MetafileContent>(&content);
  if (!graph) {
    run.Outcome = "broken";
    run.Detail = "the file written does not read back";
    return run;
  }
  // Every grid point where the chart and the drawn curve both are.
  const double low = std::max(c.Low, target.Data.front()[0]);
  const double high = std::min(c.High, target.Data.back()[0]);
  for (const GraphPoint& point : graph->Graph) {
    if (point.Frequency >= *sampleRate / 2.0)
      break;
    if (point.Frequency < low || point.Frequency > high)
      continue;
    const double off = std::abs(DbFromMagnitude(point.Magnitude) - target.LevelAt(point.Frequency));
    if (!(off <= run.Error)) {
      run.Error = std::isnan(off) ? std::numeric_limits<double>::infinity() : off;
      run.At = point.Frequency;
    }
  }
  if (mode == "auto") {
    const std::vector<Point> printed = PrintedPoints(stdoutText);
    if (printed.size() < 3) {
      run.Outcome = "broken";
      run.Detail = "fewer than three --point options printed for the axes found";
      return run;
    }
    run.Axis = AxisError(printed, c.Frame);
  }
  const bool curveRight = run.Error <= c.Tolerance;
  const bool axisRight = !run.Axis || *run.Axis <= c.AxisPixels;
  run.Outcome = curveRight && axisRight ? "reads" : "wrong";
  const auto traced = stdoutText.find("Traced ");
  if (traced != std::string::npos)
    run.Detail = stdoutText.substr(traced, stdoutText.find('\n', traced) - traced);
  return run;
}

bool Meets(const std::string& outcome, const std::string& expect) {
  if (expect == "reads")
    return outcome == "reads";
  if (expect == "either")
    return outcome == "reads" || outcome == "refused";
  return outcome == "refused";
}

// Runs every case of the set in `modes` that its truth names, prints the
// table and the counts, and gives the number of runs that fail.
// TRIMSCRIBE_CHART_CASES=WORD runs only the cases whose name holds WORD.
int RunTheSet(const std::vector<std::string>& modes) {
  const char* only = std::getenv("TRIMSCRIBE_CHART_CASES");
  std::vector<Case> cases;
  for (const std::string& name : Manifest())
    if (!only || name.find(only) != std::string::npos)
      cases.push_back(ReadCase(name));
  EXPECT_FALSE(cases.empty());
  std::vector<std::pair<const Case*, std::string>> jobs;
  for (const Case& c : cases)
    for (const std::string& mode : modes)
      if (c.Expect.count(mode))
        jobs.emplace_back(&c, mode);

  const testing::TempFolder temp;
  std::vector<CaseRun> runs(jobs.size());
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  {
    std::vector<std::jthread> pool;
    for (unsigned w = 0; w < workers; ++w)
      pool.emplace_back([&] {
        for (std::size_t i; (i = next++) < jobs.size();)
          runs[i] = RunCase(*jobs[i].first, jobs[i].second, temp.path());
      });
  }

  const auto known = KnownFailures();
  std::set<std::pair<std::string, std::string>> seen;
  std::map<std::string, std::array<int, 3>> totals;  // mode: reads, refused, wrong
  int wrong = 0, failures = 0;
  double seconds = 0;
  std::printf("\n%-28s %-6s %-7s %-8s %-11s %-7s %-5s %s\n", "case", "mode", "expect", "outcome",
              "max dB off", "axis px", "s", "note");
  for (const CaseRun& run : runs) {
    seen.insert({run.Case, run.Mode});
    auto& total = totals[run.Mode];
    total[0] += run.Outcome == "reads";
    total[1] += run.Outcome == "refused";
    total[2] += run.Outcome == "wrong";
    wrong += run.Outcome == "wrong";
    const auto listed = known.find({run.Case, run.Mode});
    std::string note;
    if (Meets(run.Outcome, run.Expect)) {
      if (listed != known.end()) {
        ++failures;
        note = "FAIL: listed as " + listed->second + " in known_failures.txt, now " + run.Outcome +
               ": remove it";
      }
    } else if (listed != known.end() && listed->second == run.Outcome) {
      note = "known";
    } else {
      ++failures;
      note = "FAIL";
    }
    char error[32] = "", axis[32] = "";
    if (run.Outcome == "reads" || run.Outcome == "wrong")
      std::snprintf(error, sizeof error, "%.2f@%.0f", run.Error, run.At);
    if (run.Axis)
      std::snprintf(axis, sizeof axis, "%.1f", *run.Axis);
    seconds += run.Seconds;
    std::printf("%-28s %-6s %-7s %-8s %-11s %-7s %-5.1f %s %s\n", run.Case.c_str(),
                run.Mode.c_str(), run.Expect.c_str(), run.Outcome.c_str(), error, axis, run.Seconds,
                note.c_str(), run.Detail.c_str());
  }
  for (const auto& [key, outcome] : known)
    if (!only && std::find(modes.begin(), modes.end(), key.second) != modes.end() &&
        !seen.count(key)) {
      ++failures;
      std::printf("FAIL: known_failures.txt lists %s %s, which the set does not run\n",
                  key.first.c_str(), key.second.c_str());
    }
  std::printf("\n%-6s %6s %8s %14s\n", "mode", "reads", "refused", "wrong, exit 0");
  for (const auto& [mode, total] : totals)
    std::printf("%-6s %6d %8d %14d\n", mode.c_str(), total[0], total[1], total[2]);
  std::printf("\nWrong results with exit 0: %d (%zu runs over %zu cases, %.0f s of runs)\n", wrong,
              runs.size(), cases.size(), seconds);
  std::fflush(stdout);
  return failures;
}

TEST(ChartSet, EveryCaseReadsWithinItsToleranceOrIsRefusedAndNoneIsWrong) {
  EXPECT_EQ(RunTheSet({"color", "found", "start"}), 0) << "see the table above";
}

// With --auto-axes: the axes found put the frame's corners within a pixel of
// the true scale (2 px on photos), and the curve reads within its tolerance.
TEST(ChartSet, AxisCasesFoundByThemselvesAgreeWithTheTrueScaleOrAreRefused) {
  EXPECT_EQ(RunTheSet({"auto"}), 0) << "see the table above";
}

}  // namespace
}  // namespace trimscribe
