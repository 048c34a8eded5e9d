/*
 * Writes an automaton as an UPPAAL-TIGA process during a breadth-first walk. on_start lists the
 * clocks, and on_state records the state name, its acceptance and, with the sink, its completion
 * edges. on_transition appends the expanded edges, and on_end prints the process and writes the
 * query file. The text builds up in strings because S0 and the accepting list are known only at
 * the end, and each *_started_ flag tells whether a separator is due. write_uppaal_process picks
 * the variant by with_sink.
 */
#include "tgbaalgos/uppaalproc.hh"

#include "tgba/bdddict.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/reachiter.hh"
#include "tgbaalgos/timededge.hh"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

namespace vesk
{
  namespace
  {
    const char query_file_name[] = "mtlsynthesis.q";

    // The text fields are reset in on_start, so each walk builds its strings from empty.
    class tgba2uppaal_bfs : public tgba_reachable_iterator_breadth_first
    {
    public:
      tgba2uppaal_bfs(std::ostream& os,
                 const std::map<std::string, bool>& controllable_events,
                 const tgba* a, bool mark_accepting, bool with_sink,
                 std::string* query_file_error)
        : tgba_reachable_iterator_breadth_first(a), os_(os),
          rule_(a->get_dict(), controllable_events),
          mark_accepting_(mark_accepting), with_sink_(with_sink),
          proxy_(dynamic_cast<const tgba_sba_proxy*>(a)),
          query_file_error_(query_file_error)
      {
      }

      void
      on_start() override
      {
        states_.clear();
        transitions_.clear();
        clocks_.clear();
        accepting_.clear();
        accepting_started_ = edges_started_ = states_started_ = false;
        clocks_started_ = sink_needed_ = false;
        for (const std::string& c : automaton_->get_dict()->set_of_clocks)
          {
            if (clocks_started_)
              clocks_ += ", ";
            clocks_started_ = true;
            clocks_ += c;
          }
        // The semicolon closes the declaration; with no clocks, clocks_ holds only ";" and is
        // never printed.
        clocks_ += ';';
      }

      void
      on_state(const state* s, int n, tgba_succ_iterator* si) override
      {
        if (timed_state_accepting(automaton_, proxy_, mark_accepting_, s, si))
          {
            if (accepting_started_)
              accepting_ += ", ";
            accepting_started_ = true;
            accepting_ += 'S' + std::to_string(n);
          }
        if (states_started_)
          states_ += ", ";
        states_started_ = true;
        states_ += 'S' + std::to_string(n);
        if (with_sink_)
          {
            // edges_ is a scratch buffer shared by on_state and on_transition, cleared before each
            // use and copied into transitions_ at once.
            edges_.clear();
            if (rule_.complete_state(n, si, edges_))
              sink_needed_ = true;
            for (const timed_edge& e : edges_)
              append_edge(e);
          }
      }

      void
      on_transition(const state*, int a, const state*, int b,
                    const tgba_succ_iterator* si) override
      {
        edges_.clear();
        rule_.expand_transition(a, b, si->transition_condition(), edges_);
        for (const timed_edge& e : edges_)
          append_edge(e);
      }

      void
      on_end() override
      {
        accepting_ += '.';
        // S0 is listed first only when some state needed a sink edge; the hard-coded "init S1"
        // relies on the first reached state being numbered 1.
        if (sink_needed_)
          states_.insert(0, "S0, ");
        states_ += ';';
        transitions_ += ';';
        os_ << "\nprocess TBA() {";
        if (clocks_started_)
          os_ << "\nclock " << clocks_;
        os_ << "\nstate " << states_
            << "\ninit S1;"
            << "\ntrans" << transitions_
            << "\n}"
            << "\n// accepting  states: " << accepting_ << std::endl;
        // The query file is written even with no accepting state, and is then empty. The sentence
        // is printed only by the sink variant with at least one objective, in singular or plural
        // form.
        int objectives = write_queries();
        if (with_sink_ && objectives > 0)
          std::cout << (objectives > 1 ? "\nThe accepting states are "
                                       : "\nThe accepting state is ")
                    << accepting_ << '\n';
      }

    private:
      void
      append_edge(const timed_edge& e)
      {
        if (edges_started_)
          transitions_ += ',';
        edges_started_ = true;
        transitions_ += "\n    S" + std::to_string(e.source);
        // Uncontrollable edges use "-u->", and the spacing keeps both arrow forms the same width.
        transitions_ += e.controllable ? "  ->  S" : " -u-> S";
        transitions_ += std::to_string(e.target) + " {";
        if (e.guard != "1")
          transitions_ += "  guard " + e.guard + ";";
        transitions_ += "  sync " + e.event + "?;";
        // Sink edges (target 0) never assign, since their reset is empty. For other edges, a reset
        // of "1" means no clock is reset.
        if (e.target != 0 && e.reset != "1")
          transitions_ += "  assign " + e.reset + "; ";
        transitions_ += " }";
      }

      // One objective per accepting state; returns how many.  The list
      // ends with ".", so every token has an end.
      int
      write_queries()
      {
        // errno is cleared so that its value after opening belongs to the open. A failed open then
        // reports that reason, or "write failed" when errno stayed 0.
        errno = 0;
        std::ofstream q(query_file_name, std::ios::out | std::ios::trunc);
        int open_errno = errno;
        int count = 0;
        std::string::size_type pos = 0;
        // For example, "S2, S5." gives two objectives, for S2 and S5. Restarting the search after
        // each end skips the separator.
        while ((pos = accepting_.find('S', pos)) != std::string::npos)
          {
            auto end = accepting_.find_first_of(",.", pos);
            // The loop still runs and counts when q failed to open, so the return value depends
            // only on accepting_.
            q << "control: A[] A<>TBA." << accepting_.substr(pos, end - pos)
              << "\n\n";
            ++count;
            pos = end + 1;
          }
        if (!q.is_open())
          report_query_error(open_errno);
        else
          {
            q.close();
            // close flushes the stream, so a failed write is caught here, reported with errno as
            // it stands after close.
            if (q.fail())
              report_query_error(errno);
            else if (query_file_error_)
              query_file_error_->clear();
          }
        return count;
      }

      void
      report_query_error(int err)
      {
        if (query_file_error_)
          *query_file_error_ = err ? std::strerror(err) : "write failed";
      }

      std::ostream& os_;
      timed_edge_rule rule_;
      bool mark_accepting_;
      bool with_sink_;
      const tgba_sba_proxy* proxy_;
      std::string* query_file_error_;
      std::vector<timed_edge> edges_;

      std::string states_;
      std::string transitions_;
      std::string clocks_;
      std::string accepting_;
      bool accepting_started_ = false;
      bool edges_started_ = false;
      bool states_started_ = false;
      bool clocks_started_ = false;
      bool sink_needed_ = false;
    };

    // The older twin: the same text without the sink and its sentence.
    class tgba2uppaalxml_bfs final : public tgba2uppaal_bfs
    {
    public:
      // Only with_sink is fixed, to false; everything else is inherited unchanged.
      tgba2uppaalxml_bfs(std::ostream& os,
                         const std::map<std::string, bool>& controllable_events,
                         const tgba* a, bool mark_accepting,
                         std::string* query_file_error)
        : tgba2uppaal_bfs(os, controllable_events, a, mark_accepting, false,
                          query_file_error)
      {
      }
    };
  }

  std::ostream&
  write_uppaal_process(std::ostream& os,
                       const std::map<std::string, bool>& controllable_events,
                       const tgba* a, bool mark_accepting, bool with_sink,
                       std::string* query_file_error)
  {
    if (with_sink)
      {
        tgba2uppaal_bfs b(os, controllable_events, a, mark_accepting, true,
                          query_file_error);
        // The walker lives only for this traverse, so the process text and query file are complete
        // when traverse returns.
        b.traverse();
      }
    else
      {
        tgba2uppaalxml_bfs b(os, controllable_events, a, mark_accepting,
                             query_file_error);
        b.traverse();
      }
    return os;
  }
}
