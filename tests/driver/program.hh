#pragma once

#include "support/scratch_directory.hh"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

  // Runs the built program (or another one) in dir with args, feeding it
  // stdin_text.
  inline program_run
  run_program(const std::filesystem::path& dir,
              const std::vector<std::string>& args,
              const std::string& stdin_text = "",
              const std::string& program = VESK_PROGRAM)
  {
    namespace fs = std::filesystem;
    fs::path io = fs::temp_directory_path()
      / ("vesk-io-" + std::to_string(getpid()));
    fs::create_directories(io);
    {
      std::ofstream in(io / "stdin", std::ios::binary);
      in << stdin_text;
    }
    std::vector<std::string> argv_text{program};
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

  // "<digits>.<two digits> s", the processor time printed last.
  inline bool
  is_elapsed_line(const std::string& line)
  {
    if (line.size() < 6 || !line.ends_with(" s"))
      return false;
    std::string::size_type dot = line.size() - 5;
    for (std::string::size_type i = 0; i < line.size() - 2; ++i)
      if (i == dot ? line[i] != '.' : !std::isdigit((unsigned char) line[i]))
        return false;
    return true;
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
    // Line by line: the timer rows keep their names, the elapsed line keeps
    // its unit.
    std::istringstream in(s);
    std::string masked;
    for (std::string line; std::getline(in, line);)
      {
        std::string::size_type name = line.find_first_not_of(' ');
        std::string::size_type end = line.find_first_of(" +", name);
        std::string word = name == std::string::npos || name == 0
          ? std::string() : line.substr(name, end - name);
        if ((word == "construction" || word == "TOTAL") && end < line.size()
            && line.find('|', end) == end + 1)
          line = line.substr(0, end) + " | <ticks>";
        else if (is_elapsed_line(line))
          line = "<seconds> s";
        masked += line;
        if (!in.eof())
          masked += '\n';
      }
    s = masked;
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
