// Every input the fuzzers found a fault with, and every seed, replayed
// through the fuzz targets without the fuzzer: a fault that comes back
// stops the case's process.

#include "targets.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace vesk
{
  namespace
  {
    namespace fs = std::filesystem;

    using target_function = void (*)(const std::uint8_t*, std::size_t);

    // Each entry ties a target's name to its entry point and to the seed directory it reads; the
    // name also picks the target's regressions directory and the seed test's parameter.
    struct target
    {
      const char* name;
      target_function run;
      const char* corpus;  // the seed directory under fuzz/corpus
    };

    // The three formula targets share one seed directory, while saved faults are looked up by
    // target name, so each target keeps faults of its own.
    const target targets[] = {
      {"parse", fuzz::parse_target, "formulas"},
      {"rewrite", fuzz::rewrite_target, "formulas"},
      {"translate", fuzz::translate_target, "formulas"},
      {"driver", fuzz::driver_target, "driver"},
    };

    // VESK_FUZZ_DIR is a macro defined outside this file; the seed and regression directories are
    // both found below it.
    const fs::path fuzz_dir = VESK_FUZZ_DIR;

    std::vector<fs::path>
    files_in(const fs::path& dir)
    {
      std::vector<fs::path> files;
      // A missing directory gives an empty list here, since directory_iterator would throw on it.
      if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
          if (e.is_regular_file())
            files.push_back(e.path());
      // Directory order is unspecified, so sorting keeps test instances and the order of replayed
      // seeds the same from run to run.
      std::sort(files.begin(), files.end());
      return files;
    }

    void
    replay(const target& t, const fs::path& file)
    {
      // Binary mode passes the bytes through with no newline translation.
      std::ifstream in(file, std::ios::binary);
      // A failed open stops only this helper: the seed loop goes on with the next file, and the
      // failure is still recorded.
      ASSERT_TRUE(in) << file;
      std::ostringstream bytes;
      // Streaming the whole buffer reads every byte, zero bytes included.
      bytes << in.rdbuf();
      std::string s = bytes.str();
      t.run(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }

    // t points into the static targets array, so it stays valid for the whole run.
    struct saved_input
    {
      const target* t;
      fs::path file;

      // Lets gtest print a parameter as target and file name in messages.
      friend std::ostream&
      operator<<(std::ostream& os, const saved_input& s)
      {
        return os << s.t->name << " " << s.file.filename().string();
      }
    };

    std::vector<saved_input>
    saved_inputs()
    {
      std::vector<saved_input> all;
      // Saved faults sit under regressions/<target name>, one file per input.
      for (const target& t : targets)
        for (const fs::path& f : files_in(fuzz_dir / "regressions" / t.name))
          all.push_back({&t, f});
      return all;
    }

    class fuzz_regression : public ::testing::TestWithParam<saved_input>
    {
    };
    // A fresh checkout may hold no saved input yet.
    GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(fuzz_regression);

    TEST_P(fuzz_regression, replays_without_fault)
    {
      replay(*GetParam().t, GetParam().file);
    }

    INSTANTIATE_TEST_SUITE_P(
        saved, fuzz_regression, ::testing::ValuesIn(saved_inputs()),
        [](const auto& info) {
          // Each character that is not a letter or digit becomes '_', so target "parse" with file
          // "crash-1.bin" is named parse_crash_1_bin.
          std::string name = std::string(info.param.t->name) + "_"
            + info.param.file.filename().string();
          for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
              c = '_';
          return name;
        });

    // The seeds of one target, by its name.
    class fuzz_seeds : public ::testing::TestWithParam<std::string>
    {
    };

    TEST_P(fuzz_seeds, replay_without_fault)
    {
      // Each value given by the instantiation below names an entry of targets.
      const target& t = *std::find_if(
          std::begin(targets), std::end(targets),
          [](const target& c) { return c.name == GetParam(); });
      std::vector<fs::path> seeds = files_in(fuzz_dir / "corpus" / t.corpus);
      // An empty or missing seed directory fails the case.
      ASSERT_FALSE(seeds.empty());
      for (const fs::path& f : seeds)
        {
          // The trace names the seed in any failure reported while it replays.
          SCOPED_TRACE(f.string());
          replay(t, f);
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        corpus, fuzz_seeds,
        ::testing::Values("parse", "rewrite", "translate", "driver"),
        [](const auto& info) { return info.param; });
  }
}
