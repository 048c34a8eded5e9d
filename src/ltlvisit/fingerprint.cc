/*
 * Computes a 64-bit FNV-1a digest of a formula from its structure alone. One visitor serves a
 * whole call. of() looks a node up in its memo, and on a miss dispatches to the handler for the
 * node's class. That handler digests the operands first through of(), then hashes a class tag, the
 * node's own fields and those operand digests into result_, which of() stores. Shared subformulas
 * are hashed once per call. Nodes of the same class with equal fields and equal operand digests
 * get the same value.
 */
#include "ltlvisit/fingerprint.hh"

#include "ltlast/allnodes.hh"

#include <string>
#include <unordered_map>
#include <vector>

namespace vesk::ltl
{
  namespace
  {
    // FNV-1a, one 64-bit word or one string at a time.
    class digest
    {
    public:
      // Feeds the word low byte first and always as eight bytes, so every number takes the same
      // room in the stream.
      digest& add(std::uint64_t word)
      {
        for (int i = 0; i < 8; ++i)
          byte(static_cast<unsigned char>(word >> (8 * i)));
        return *this;
      }

      digest& add(const std::string& text)
      {
        // The length goes first so that split strings differ: "ab" then "c" feeds length 2, a, b,
        // length 1, c, while "a" then "bc" feeds length 1, a, length 2, b, c.
        add(text.size());
        for (unsigned char c : text)
          byte(c);
        return *this;
      }

      std::uint64_t value() const { return h_; }

    private:
      // One FNV-1a round: xor the byte into the state, then multiply by the prime, wrapping modulo
      // 2^64.
      void byte(unsigned char c)
      {
        h_ ^= c;
        h_ *= 0x100000001b3ULL;
      }

      std::uint64_t h_ = 0xcbf29ce484222325ULL;
    };

    // Node kinds, so that equal fields of different classes differ.
    enum node_tag : std::uint64_t
    {
      tag_prop = 1, tag_constant, tag_binop, tag_unop, tag_multop,
      tag_clock_constraint, tag_clock_reset, tag_timed_next, tag_tbinop,
      tag_automatop,
    };

    // Shared subformulas are digested once per call.
    class fingerprint_visitor : public const_visitor
    {
    public:
      std::uint64_t
      of(const formula* f)
      {
        auto i = memo_.find(f);
        if (i != memo_.end())
          return i->second;
        // Each handler assigns result_ last, after its nested of() calls for operands have
        // overwritten it, so after dispatch result_ holds this node's digest.
        f->dispatch(*this);
        memo_.emplace(f, result_);
        return result_;
      }

      void handle(const atomic_prop* node) override
      {
        result_ = digest().add(tag_prop).add(node->prop_name()).value();
      }

      void handle(const constant* node) override
      {
        result_ = digest().add(tag_constant).add(node->value()).value();
      }

      void handle(const binop* node) override
      {
        std::uint64_t l = of(node->left_operand());
        std::uint64_t r = of(node->right_operand());
        result_ = digest().add(tag_binop).add(node->operation()).add(l)
          .add(r).value();
      }

      void handle(const unop* node) override
      {
        std::uint64_t a = of(node->operand());
        result_ = digest().add(tag_unop).add(node->operation()).add(a)
          .value();
      }

      void handle(const multop* node) override
      {
        digest d;
        d.add(tag_multop).add(node->operation());
        result_ = with_operands(node, d);
      }

      void handle(const atomic_clock_constraint* node) override
      {
        result_ = digest().add(tag_clock_constraint).add(node->clock())
          .add(node->relation()).add(node->bound()).value();
      }

      void handle(const clock_reset* node) override
      {
        result_ = digest().add(tag_clock_reset).add(node->clock()).value();
      }

      void handle(const timed_next* node) override
      {
        std::uint64_t a = of(node->operand());
        result_ = digest().add(tag_timed_next).add(a).value();
      }

      void handle(const tbinop* node) override
      {
        std::uint64_t l = of(node->left_operand());
        std::uint64_t r = of(node->right_operand());
        result_ = digest().add(tag_tbinop).add(node->operation())
          .add(node->spec_text()).add(l).add(r).value();
      }

      void handle(const automatop* node) override
      {
        // The node table tells automata apart by identity; so does this.
        digest d;
        // Two automaton operators match only if they refer to the same automaton object, because
        // the address is hashed and not the automaton's contents.
        d.add(tag_automatop).add(node->negated())
          .add(reinterpret_cast<std::uintptr_t>(node->automaton().get()));
        result_ = with_operands(node, d);
      }

    private:
      // d, then the operand count and the digest of each operand.
      template<class node_type>
      std::uint64_t
      with_operands(const node_type* node, digest d)
      {
        // And(a, b) feeds tag_multop, the And operation, 2, then the digests of a and b in operand
        // order, so reordering the operands changes the result.
        unsigned n = node->operand_count();
        std::vector<std::uint64_t> parts;
        for (unsigned i = 0; i < n; ++i)
          parts.push_back(of(node->operand(i)));
        d.add(n);
        for (std::uint64_t p : parts)
          d.add(p);
        return d.value();
      }

      // Digest of each node already reached in this call, keyed by address.
      std::unordered_map<const formula*, std::uint64_t> memo_;
      std::uint64_t result_ = 0;
    };
  }

  std::uint64_t
  structural_fingerprint(const formula* f)
  {
    fingerprint_visitor v;
    return v.of(f);
  }
}
