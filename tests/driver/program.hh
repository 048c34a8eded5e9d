#pragma once

#include "tgbaalgos/scratch_directory.hh"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace vesk::test
{
  struct program_run
  {
    std::string out;
    std::string err;
    int status = -1;
    // Every file of the directory after the run (subdirectories
    // included, paths relative to it), with its content.
    std::map<std::string, std::string> files;
  };

  // Runs the built program in dir with args, feeding it stdin_text.
  inline program_run
  run_program(const std::filesystem::path& dir,
              const std::vector<std::string>& args,
              const std::string& stdin_text = "")
  {
    namespace fs = std::filesystem;
    fs::path io = fs::temp_directory_path()
      / ("vesk-io-" + std::to_string(getpid()));
    fs::create_directories(io);
    {
      std::ofstream in(io / "stdin", std::ios::binary);
      in << stdin_text;
    }
    std::vector<std::string> argv_text{VESK_PROGRAM};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text)
      argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0)
      {
        int in = open((io / "stdin").c_str(), O_RDONLY);
        int out = open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                       0644);
        int err = open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                       0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0)
          _exit(127);
        // The sanitizer builds keep a known leak of the BDD package quiet;
        // the leak checker must not report that on the program's stderr.
        std::string lsan = "print_suppressions=0";
        if (const char* old = std::getenv("LSAN_OPTIONS"))
          lsan = std::string(old) + ":" + lsan;
        setenv("LSAN_OPTIONS", lsan.c_str(), 1);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
      }
    program_run r;
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    r.out = file_text(io / "stdout");
    r.err = file_text(io / "stderr");
    fs::remove_all(io);
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file())
        r.files[fs::relative(e.path(), dir).string()] = file_text(e.path());
    return r;
  }

  // Standard output with what varies from run to run masked: the version
  // in the start-up notice, the ticks of the timer table and the elapsed
  // seconds.
  inline std::string
  masked_output(const std::string& out)
  {
    std::string s = out;
    const std::string version = VESK_VERSION;
    for (auto p = s.find(version); p != std::string::npos;
         p = s.find(version, p))
      s.replace(p, version.size(), "@VERSION@");
    static const std::regex timer_row("^( +(construction|TOTAL))[ +]\\|.*$",
                                      std::regex::multiline);
    static const std::regex elapsed("^[0-9]+\\.[0-9][0-9] s$",
                                    std::regex::multiline);
    s = std::regex_replace(s, timer_row, "$1 | <ticks>");
    s = std::regex_replace(s, elapsed, "<seconds> s");
    return s;
  }

  inline std::string
  golden_path(const std::string& name)
  {
    return std::string(VESK_TEST_DATA_DIR) + "/driver/" + name;
  }

  // Compares text with a golden file; with VESK_UPDATE_GOLDEN set in the
  // environment the golden file is rewritten instead (to be reviewed by
  // hand before it is committed).
  inline void
  expect_golden(const std::string& name, const std::string& text)
  {
    std::string path = golden_path(name);
    if (std::getenv("VESK_UPDATE_GOLDEN"))
      {
        std::ofstream out(path, std::ios::binary);
        out << text;
        return;
      }
    EXPECT_EQ(text, file_text(path)) << "golden file " << path;
  }
}
