/*
 * Helpers shared by the fuzz targets. fail reports on the C stream so its message still shows
 * while muted_streams has the C++ streams swapped onto a sink that swallows everything.
 * empty_working_directory keeps one scratch directory per process, emptied on each call.
 * live_formula_nodes and formula_releaser let a target check that every reference it took went
 * back. doubling_operators lets a target skip inputs whose rewriting would explode.
 */
#include "support.hh"

#include "ltlast/allnodes.hh"
#include "parser/parse.hh"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace vesk::fuzz
{
  namespace
  {
    // Claims success for every write, so a muted stream never enters a failed state.
    class null_buffer : public std::streambuf
    {
    protected:
      int_type overflow(int_type c) override
      {
        return traits_type::not_eof(c);
      }
      std::streamsize xsputn(const char*, std::streamsize n) override
      {
        return n;
      }
    };
  }

  void
  fail(const std::string& what)
  {
    std::cerr.flush();
    // Written through stdio, which muted_streams leaves alone.
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
  }

  muted_streams::muted_streams()
  {
    // One sink for every instance; nested instances restore correctly only when destroyed in
    // reverse order.
    static null_buffer sink;
    std::cout.flush();
    out_ = std::cout.rdbuf(&sink);
    err_ = std::cerr.rdbuf(&sink);
    log_ = std::clog.rdbuf(&sink);
  }

  muted_streams::~muted_streams()
  {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
    std::clog.rdbuf(log_);
  }

  namespace
  {
    // Made on first use, removed with everything in it when the process
    // ends normally.
    struct scratch_directory
    {
      std::filesystem::path path;

      // The process id keeps parallel fuzzer processes apart.
      scratch_directory()
        : path(std::filesystem::temp_directory_path()
               / ("vesk-fuzz-" + std::to_string(getpid())))
      {
        std::filesystem::create_directories(path);
      }

      ~scratch_directory()
      {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing.
        std::filesystem::remove_all(path, ec);
      }
    };
  }

  const std::filesystem::path&
  empty_working_directory()
  {
    namespace fs = std::filesystem;
    static const scratch_directory dir;
    std::error_code ec;
    // Errors are ignored, so an entry that cannot be removed stays.
    for (const auto& e : fs::directory_iterator(dir.path))
      fs::remove_all(e.path(), ec);
    fs::current_path(dir.path);
    return dir.path;
  }

  std::size_t
  live_formula_nodes()
  {
    using namespace ltl;
    // Must cover every node class a pass can create, or a leak goes unseen.
    return atomic_prop::live_count() + unop::live_count()
      + binop::live_count() + multop::live_count() + tbinop::live_count()
      + timed_next::live_count() + atomic_clock_constraint::live_count()
      + clock_reset::live_count() + automatop::live_count();
  }

  void
  formula_releaser::operator()(const ltl::formula* f) const
  {
    if (f)
      f->release();
  }

  int
  doubling_operators(const ltl::formula* f)
  {
    using namespace ltl;
    // Atoms and other node kinds count zero; Xor(a, Equiv(b, c)) gives 2.
    if (auto* u = dynamic_cast<const unop*>(f))
      return doubling_operators(u->operand());
    if (auto* b = dynamic_cast<const binop*>(f))
      return (b->operation() == binop::Xor || b->operation() == binop::Equiv)
        + doubling_operators(b->left_operand())
        + doubling_operators(b->right_operand());
    if (auto* t = dynamic_cast<const tbinop*>(f))
      return doubling_operators(t->left_operand())
        + doubling_operators(t->right_operand());
    int n = 0;
    if (auto* m = dynamic_cast<const multop*>(f))
      for (unsigned i = 0; i < m->operand_count(); ++i)
        n += doubling_operators(m->operand(i));
    return n;
  }

  held_formula
  parse_quietly(const std::string& text)
  {
    ltl::parse_diagnostic_list diagnostics;
    return held_formula(ltl::parse_formula_text(text, diagnostics));
  }
}
