#pragma once

#include "parser/ltlparse.hh"
#include "parser/text_span.hh"

namespace vesk::ltl
{
  // The text to scan from the next call on: read up to its first NUL, it
  // must live until the parse that reads it ends.  Each parse starts with
  // an operand expected, whatever the previous parse left behind.
  void set_scanner_input(const char* text);

  // The kind of the next token; value receives the string of the tokens
  // that carry one (the caller takes it over) and span is moved over the
  // token.  At the end of the text, the end-of-formula token, repeatedly.
  int scan_next_token(ltlyy::parser::semantic_type* value, text_span* span);
}
