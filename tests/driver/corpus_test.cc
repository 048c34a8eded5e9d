// The program's outputs on a fixed corpus, recorded once and compared byte
// for byte (times masked) on every run: the examples, the formulas of the
// golden cases, small members of the scalable families and a few hundred
// random formulas, timed and untimed, each in every mode.  Speed work on
// the translators, the rewriting, the BDD package's use and the writers
// must leave every byte, order and message as recorded.
//
// The recorded digests live in tests/data/corpus/digests.txt;
// scripts/record_corpus.sh rewrites them with any build of the program
// (and can dump the full outputs to compare two programs by hand).

#include "driver/program.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vesk
{
  namespace
  {
    struct corpus_case
    {
      std::string name;
      std::string text;  // the content of the formula file
    };

    struct mode
    {
      const char* name;
      std::vector<std::string> args;
    };

    // Every mode of the command line.  Synthesis alternates its
    // unobservable events between a fresh one and one that the random
    // formulas also use, which the translators handle apart.
    std::vector<mode>
    modes_for(std::size_t index)
    {
      std::string hidden = index % 2 ? "-Ua,z" : "-Uz";
      return {{"default", {}},      {"deter", {"-deter"}},
              {"under", {"-under"}}, {"over", {"-over"}},
              {"DS", {"-DS"}},       {"tiga", {"-tiga", hidden}}};
    }

    // Random formula texts from a fixed seed.  The generator is the test's
    // own (raw draws of std::mt19937, whose sequence the standard fixes), so
    // the corpus does not move when the library's generator changes.
    class formula_maker
    {
    public:
      explicit formula_maker(unsigned seed) : gen_(seed) {}

      std::string
      untimed(int depth)
      {
        return make(depth, false);
      }

      // Draws until the formula holds one or two timed operators: each
      // runs a clock, and more of them make the determinizing modes slow.
      std::string
      timed(int depth)
      {
        for (;;)
          {
            timed_count_ = 0;
            std::string f = make(depth, true);
            if (timed_count_ >= 1 && timed_count_ <= 2)
              return f;
          }
      }

    private:
      unsigned
      pick(unsigned n)
      {
        return gen_() % n;
      }

      std::string
      atom()
      {
        static const char* const props[] = {"a", "b", "c", "d"};
        unsigned k = pick(12);
        if (k == 11)
          return pick(2) ? "true" : "false";
        return props[k % 4];
      }

      std::string
      bound()
      {
        static const char* const clocks[] = {"", "x", "y"};
        static const char* const relations[] = {"<=", ">=", "<", ">"};
        std::string clock = clocks[pick(3)];
        std::string relation = relations[pick(4)];
        return "[" + clock + relation + std::to_string(1 + pick(5)) + "]";
      }

      std::string
      operand(int depth, bool timed)
      {
        std::string f = make(depth, timed);
        if (f.find(' ') == std::string::npos && f[0] != '!')
          return f;
        return "(" + f + ")";
      }

      std::string
      make(int depth, bool timed)
      {
        static const char* const unary[] = {"!", "X ", "F ", "G "};
        static const char* const binary[] = {
          " U ", " R ", " W ", " M ", " & ", " | ", " -> ", " <-> ", " xor ",
          " & ", " | "};
        static const char* const timed_unary[] = {"<>", "[]", "<+>", "[+]"};
        static const char* const timed_binary[] = {" U", " R", " SU",
                                                   " SR"};
        if (depth == 0 || pick(5) == 0)
          return atom();
        unsigned kind = pick(timed ? 5 : 3);
        if (kind >= 3)
          {
            ++timed_count_;
            if (kind == 3)
              {
                std::string op = timed_unary[pick(4)];
                return op + bound() + " " + operand(depth - 1, timed);
              }
            std::string op = timed_binary[pick(4)];
            std::string left = operand(depth - 1, timed);
            return left + op + bound() + " " + operand(depth - 1, timed);
          }
        if (kind == 0)
          return unary[pick(4)] + operand(depth - 1, timed);
        std::string op = binary[pick(11)];
        std::string left = operand(depth - 1, timed);
        return left + op + operand(depth - 1, timed);
      }

      std::mt19937 gen_;
      int timed_count_ = 0;
    };

    std::string
    joined(int n, const std::string& separator,
           const std::function<std::string(int)>& item)
    {
      std::string s;
      for (int i = 0; i < n; ++i)
        s += (i ? separator : "") + item(i);
      return s;
    }

    std::string
    until_chain(int n)
    {
      std::string f = "p" + std::to_string(n);
      for (int i = n - 1; i >= 1; --i)
        f = "p" + std::to_string(i) + " U (" + f + ")";
      return f;
    }

    std::string
    nested(const std::string& prefix, int n, const std::string& core)
    {
      std::string f = core;
      for (int i = 0; i < n; ++i)
        f = prefix + f;
      return f;
    }

    std::vector<corpus_case>
    make_cases()
    {
      namespace fs = std::filesystem;
      std::vector<corpus_case> cases;
      fs::path examples = fs::path(VESK_TEST_DATA_DIR) / ".." / ".."
        / "examples";
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(examples))
        if (e.path().extension() == ".txt")
          files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const fs::path& p : files)
        cases.push_back({"example_" + p.stem().string(),
                         test::file_text(p)});

      // The formulas of the golden cases and of the translator tests.
      const std::vector<std::pair<std::string, std::string>> fixed = {
        {"golden_until", "a U[x<=3] b\n"},
        {"golden_response", "G(req -> <>[x<=5] grant)\n"},
        {"golden_alarm", "[][y<=10] (door_open -> <>[x<=2] alarm)\n"},
        {"golden_untimed_response", "G(a -> F b)\n"},
        {"golden_quoted", "G(\"door open\" -> F alarm)\n"},
        {"golden_syntax_error", "a U b )\n"},
        {"release_of_false", "false R[<=3] b\n"},
        {"mixed_until_release", "(a M b) & (c U d) & F e\n"},
        {"next_of_globally", "X G a | X (a & G a)\n"},
        {"constants", "a | !a | F b\n"},
      };
      for (const auto& [name, text] : fixed)
        cases.push_back({name, text});

      // Small members of the families whose cost the benchmarks measure.
      auto p = [](const char* name, int i) {
        return name + std::to_string(i);
      };
      cases.push_back({"until_chain_6", until_chain(6) + "\n"});
      cases.push_back({"conjunction_12",
        joined(12, " & ", [&](int i) { return p("a", i); }) + "\n"});
      cases.push_back({"disjunction_8",
        joined(8, " | ", [&](int i) { return p("a", i); }) + "\n"});
      cases.push_back({"responses_3", joined(3, " & ", [&](int i) {
        return "G(" + p("p", i) + " -> F " + p("q", i) + ")"; }) + "\n"});
      cases.push_back({"bounded_responses_3", joined(3, " & ", [&](int i) {
        return "G(" + p("p", i) + " -> <>[<=5] " + p("q", i) + ")"; })
        + "\n"});
      cases.push_back({"timed_untils_3", joined(3, " & ", [&](int i) {
        return "(" + p("p", i) + " U[<=5] " + p("q", i) + ")"; }) + "\n"});
      cases.push_back({"infinitely_often_5", joined(5, " & ", [&](int i) {
        return "G F " + p("p", i); }) + "\n"});
      cases.push_back({"nested_eventually_8", nested("F ", 8, "a") + "\n"});
      cases.push_back({"nested_globally_eventually_3",
                       nested("G F ", 3, "a") + "\n"});
      cases.push_back({"nested_timed_eventually_4",
                       nested("<>[<=2] ", 4, "a") + "\n"});

      formula_maker untimed(20240518);
      for (int i = 0; i < 100; ++i)
        cases.push_back({"untimed_" + std::to_string(i),
                         untimed.untimed(4) + "\n"});
      formula_maker timed(7031);
      for (int i = 0; i < 100; ++i)
        cases.push_back({"timed_" + std::to_string(i),
                         timed.timed(3) + "\n"});
      return cases;
    }

    const std::vector<corpus_case>&
    all_cases()
    {
      static const std::vector<corpus_case> cases = make_cases();
      return cases;
    }

    // FNV-1a over 64 bits: a change of any byte changes the digest.
    std::string
    digest(const std::string& text)
    {
      std::uint64_t h = 14695981039346656037ull;
      for (unsigned char c : text)
        {
          h ^= c;
          h *= 1099511628211ull;
        }
      char buf[17];
      std::snprintf(buf, sizeof buf, "%016llx", (unsigned long long) h);
      return buf;
    }

    std::string
    program_under_test()
    {
      if (const char* p = std::getenv("VESK_CORPUS_PROGRAM"))
        return p;
      return VESK_PROGRAM;
    }

    // A failed assertion names its source file by the absolute path of the
    // build's source tree, which differs between two checkouts.
    std::string
    masked_source_paths(const std::string& err)
    {
      std::string s;
      std::string::size_type from = 0;
      for (auto p = err.find("/src/"); p != std::string::npos;
           p = err.find("/src/", p + 1))
        {
          std::string::size_type start = err.find_last_of(" \n", p);
          start = start == std::string::npos ? 0 : start + 1;
          if (start < from || err[start] != '/')
            continue;
          s += err.substr(from, start - from) + "@SOURCE@";
          from = p;
        }
      return s + err.substr(from);
    }

    // Everything a run shows: its status, standard output with the times
    // masked, standard error, and every file it wrote.
    std::string
    run_record(const corpus_case& c, const mode& m, const std::string& program)
    {
      test::scratch_directory dir;
      {
        std::ofstream(dir.path() / "f.txt", std::ios::binary) << c.text;
      }
      std::vector<std::string> args = m.args;
      args.push_back("f.txt");
      test::program_run r = test::run_program(dir.path(), args, "", program);
      std::string record = "status " + std::to_string(r.status) + "\n";
      record += "-- stdout\n" + test::masked_output(r.out);
      record += "-- stderr\n" + masked_source_paths(r.err);
      for (const auto& [path, text] : r.files)
        if (path != "f.txt")
          record += "-- file " + path + "\n" + text;
      return record;
    }

    std::string
    corpus_path()
    {
      return std::string(VESK_TEST_DATA_DIR) + "/corpus/digests.txt";
    }

    // "case mode digest" per line.
    std::map<std::string, std::string>
    recorded_digests()
    {
      std::map<std::string, std::string> m;
      std::ifstream in(corpus_path());
      std::string name, mode_name, d;
      while (in >> name >> mode_name >> d)
        m[name + " " + mode_name] = d;
      return m;
    }

    constexpr std::size_t chunk_size = 10;

    std::size_t
    chunk_count()
    {
      return (all_cases().size() + chunk_size - 1) / chunk_size;
    }

    class corpus_chunk : public ::testing::TestWithParam<std::size_t>
    {
    };

    // Every run of the chunk against the recording, with the given program.
    void
    expect_chunk_matches(std::size_t chunk, const std::string& program)
    {
      static const std::map<std::string, std::string> expected =
        recorded_digests();
      ASSERT_FALSE(expected.empty()) << "no corpus at " << corpus_path();
      const std::vector<corpus_case>& cases = all_cases();
      std::size_t first = chunk * chunk_size;
      std::size_t last = std::min(cases.size(), first + chunk_size);
      for (std::size_t i = first; i < last; ++i)
        for (const mode& m : modes_for(i))
          {
            std::string key = cases[i].name + " " + m.name;
            auto e = expected.find(key);
            ASSERT_NE(e, expected.end()) << key << " was not recorded";
            EXPECT_EQ(digest(run_record(cases[i], m, program)), e->second)
              << key << ": the output of " << program
              << " changed for the formula " << cases[i].text
              << "(scripts/record_corpus.sh PROGRAM DIR dumps the full "
                 "outputs of a program for comparison)";
          }
    }

    constexpr bool sanitizer_build =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
      true;
#else
      false;
#endif

    // The whole corpus, run by the program under test.  Under a sanitizer
    // the build's own program takes hours over it; there the whole corpus
    // runs against an optimised program named by VESK_CORPUS_PROGRAM
    // (scripts/test.sh names one), and the sample below checks the
    // sanitizer build's own program.
    TEST_P(corpus_chunk, outputs_match_recording)
    {
      if (sanitizer_build && !std::getenv("VESK_CORPUS_PROGRAM"))
        GTEST_SKIP() << "the whole corpus is too slow for a sanitizer build's "
                        "program; set VESK_CORPUS_PROGRAM to an optimised "
                        "vesk";
      expect_chunk_matches(GetParam(), program_under_test());
    }

    INSTANTIATE_TEST_SUITE_P(corpus, corpus_chunk,
                             ::testing::Range<std::size_t>(0, chunk_count()));

    // Outputs follow the creation order of nodes, variables and states,
    // never heap addresses, so a build with another allocator (a sanitizer
    // build) must print exactly what the optimised build recorded.  The
    // sample runs the chunks of timed_85 and untimed_48, whose Xor operands
    // were once ordered by address, with this build's own program whatever
    // VESK_CORPUS_PROGRAM names.
    class corpus_own_build : public ::testing::TestWithParam<const char*>
    {
    };

    TEST_P(corpus_own_build, outputs_match_recording)
    {
      if (!sanitizer_build && !std::getenv("VESK_CORPUS_PROGRAM"))
        GTEST_SKIP() << "the whole corpus already runs this build's program";
      const std::vector<corpus_case>& cases = all_cases();
      auto c = std::find_if(cases.begin(), cases.end(),
                            [](const corpus_case& k) {
                              return k.name == GetParam();
                            });
      ASSERT_NE(c, cases.end()) << GetParam() << " is not in the corpus";
      expect_chunk_matches((c - cases.begin()) / chunk_size, VESK_PROGRAM);
    }

    INSTANTIATE_TEST_SUITE_P(corpus, corpus_own_build,
                             ::testing::Values("timed_85", "untimed_48"));

    // Rewrites the recording with the program named by VESK_CORPUS_PROGRAM
    // when VESK_CORPUS_RECORD is set; with VESK_CORPUS_DUMP set to a
    // directory, each run's full record is written there as well.  With
    // VESK_CORPUS_ONLY, only the cases whose name starts with it run (to
    // dump a few cases; the recording is then partial).
    TEST(corpus, record)
    {
      const char* target = std::getenv("VESK_CORPUS_RECORD");
      if (!target)
        GTEST_SKIP() << "set VESK_CORPUS_RECORD to record the corpus";
      const char* dump = std::getenv("VESK_CORPUS_DUMP");
      const char* only = std::getenv("VESK_CORPUS_ONLY");
      std::ofstream out(target, std::ios::binary);
      ASSERT_TRUE(out) << target;
      const std::vector<corpus_case>& cases = all_cases();
      for (std::size_t i = 0; i < cases.size(); ++i)
        for (const mode& m : modes_for(i))
          {
            if (only && !cases[i].name.starts_with(only))
              continue;
            std::string record = run_record(cases[i], m,
                                            program_under_test());
            out << cases[i].name << ' ' << m.name << ' ' << digest(record)
                << '\n';
            if (dump)
              std::ofstream(std::filesystem::path(dump)
                              / (cases[i].name + "." + m.name),
                            std::ios::binary)
                << "formula " << cases[i].text << record;
          }
    }
  }
}
