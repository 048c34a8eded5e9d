#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

namespace vesk::test
{
  // A fresh directory that becomes the current one for the life of the
  // object: writers that put files in the current directory write there.
  class scratch_directory
  {
  public:
    scratch_directory() : old_(std::filesystem::current_path())
    {
      std::string tmpl =
        (std::filesystem::temp_directory_path() / "vesk-test-XXXXXX")
          .string();
      if (!mkdtemp(tmpl.data()))
        std::abort();
      path_ = tmpl;
      std::filesystem::current_path(path_);
    }
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    ~scratch_directory()
    {
      std::filesystem::current_path(old_);
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path old_;
    std::filesystem::path path_;
  };

  // The whole content of a file, or "<missing>" when it cannot be read.
  inline std::string
  file_text(const std::filesystem::path& p)
  {
    std::ifstream in(p, std::ios::binary);
    if (!in)
      return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // What the code under test writes on standard output meanwhile.
  class cout_capture
  {
  public:
    cout_capture() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    cout_capture(const cout_capture&) = delete;
    cout_capture& operator=(const cout_capture&) = delete;
    ~cout_capture() { std::cout.rdbuf(old_); }
    std::string text() const { return text_.str(); }

  private:
    std::ostringstream text_;
    std::streambuf* old_;
  };

  // Renders a Graphviz text with dot; returns dot's diagnostics, empty
  // when it rendered cleanly.
  inline std::string
  graphviz_errors(const std::string& text)
  {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path();
    std::string base =
      (dir / ("vesk-dot-" + std::to_string(getpid()))).string();
    {
      std::ofstream out(base + ".gv", std::ios::binary);
      out << text;
    }
    std::string cmd = "dot -Tsvg -o '" + base + ".svg' '" + base
      + ".gv' 2>'" + base + ".err'";
    int rc = std::system(cmd.c_str());
    std::string err = file_text(base + ".err");
    if (rc != 0 && err.empty())
      err = "dot failed with status " + std::to_string(rc);
    for (const char* ext : {".gv", ".svg", ".err"})
      fs::remove(base + ext);
    return err;
  }
}
