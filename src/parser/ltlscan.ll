/* Tokens of the formula syntax.  Two start states: INITIAL where an
   operand is expected, after_operand after a proposition or a closing
   parenthesis; they differ only in how words are cut, so that "a Ub"
   reads as an until while "Ub" alone is a proposition. */

%option noyywrap nounput noinput never-interactive batch
%option prefix="ltlyy"

%{
#include "parser/scanner.hh"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define YY_DECL \
  int vesk::ltl::scan_next_token(ltlyy::parser::semantic_type* yylval, \
                                 vesk::ltl::text_span* yylloc)

#define YY_USER_ACTION yylloc->columns(yyleng);

namespace
{
  [[noreturn]] void scanner_fatal_error(const char* message);
}

#define YY_FATAL_ERROR(message) scanner_fatal_error(message)

namespace
{
  // The rest of the text being scanned.
  const char* input_next = nullptr;
  const char* input_end = nullptr;
}

// Hands the scanner at most max_size characters of the text at a time.
#define YY_INPUT(buf, result, max_size)                                 \
  do                                                                    \
    {                                                                   \
      std::size_t left = input_end - input_next;                        \
      std::size_t n = left < std::size_t(max_size) ? left : max_size;   \
      if (n)                                                            \
        std::memcpy(buf, input_next, n);                                \
      input_next += n;                                                  \
      result = n;                                                       \
    }                                                                   \
  while (0)

using token = ltlyy::parser::token;

namespace
{
  // The bracket content of a timed operator: what follows the prefix,
  // without the closing bracket.
  std::string*
  timed_spec(const char* text, int length, int prefix)
  {
    return new std::string(text + prefix, length - prefix - 1);
  }
}

#define TIMED(kind, prefix)                                     \
  do                                                            \
    {                                                           \
      BEGIN(INITIAL);                                           \
      yylval->str = timed_spec(yytext, yyleng, prefix);         \
      return token::kind;                                       \
    }                                                           \
  while (0)
%}

%s after_operand

clock   [a-z][a-z0-9]*
bound   [0-9]+

%%

%{
  yylloc->step();
%}

"("                     BEGIN(INITIAL); return token::PAR_OPEN;
")"                     BEGIN(after_operand); return token::PAR_CLOSE;

"1"|[tT][rR][uU][eE]                BEGIN(INITIAL); return token::CONST_TRUE;
"0"|[fF][aA][lL][sS][eE]            BEGIN(INITIAL); return token::CONST_FALSE;

"!"|"~"                 BEGIN(INITIAL); return token::OP_NOT;
"||"|"|"|"+"|"\\/"      BEGIN(INITIAL); return token::OP_OR;
"&&"|"&"|"/\\"          BEGIN(INITIAL); return token::OP_AND;
"^"|"xor"               BEGIN(INITIAL); return token::OP_XOR;
"=>"|"->"|"-->"         BEGIN(INITIAL); return token::OP_IMPLIES;
"<=>"|"<->"|"<-->"      BEGIN(INITIAL); return token::OP_EQUIV;
"F"|"<>"                BEGIN(INITIAL); return token::OP_F;
"G"|"[]"                BEGIN(INITIAL); return token::OP_G;
"U"                     BEGIN(INITIAL); return token::OP_U;
"R"|"V"                 BEGIN(INITIAL); return token::OP_R;
"X"|"()"                BEGIN(INITIAL); return token::OP_X;
"W"                     BEGIN(INITIAL); return token::OP_W;
"M"                     BEGIN(INITIAL); return token::OP_M;

"=0"                    return token::OP_POST_NEG;
"=1"                    return token::OP_POST_POS;

[ \t\n]+                yylloc->step();

  /* F, G and X begin a word only before a digit ("F1"), otherwise they
     are operators ("Fa" is F a). */
<INITIAL>[a-zA-EH-WYZ_.][a-zA-Z0-9_.]*  |
<INITIAL>[FGX][0-9][a-zA-Z0-9_.]*       {
                          BEGIN(after_operand);
                          yylval->str = new std::string(yytext, yyleng);
                          return token::ATOMIC_PROP;
                        }

  /* After an operand, R, U and V are operators even when letters follow,
     and a word whose second character is F, G or X stops before it
     ("aFb" is a F b). */
<after_operand>[a-zA-EH-QSTWYZ_.][a-zA-EH-WYZ0-9_.]*                   |
<after_operand>[a-zA-EH-QSTWYZ_.][a-zA-EH-WYZ0-9_.][a-zA-Z0-9_.]*      {
                          BEGIN(after_operand);
                          yylval->str = new std::string(yytext, yyleng);
                          return token::ATOMIC_PROP;
                        }

\"[^\"]*\"              {
                          BEGIN(after_operand);
                          yylval->str = new std::string(yytext + 1, yyleng - 2);
                          return token::ATOMIC_PROP;
                        }

[a-z][a-z0-9]*"["[0-9]+"]" {
                          BEGIN(after_operand);
                          yylval->str = new std::string(yytext, yyleng);
                          return token::ATOMIC_PROP;
                        }

"U["{clock}"<="{bound}"]"      |
"U[<="{bound}"]"               TIMED(OP_TU_LEQ, 2);
"U["{clock}">="{bound}"]"      |
"U[>="{bound}"]"               TIMED(OP_TU_GEQ, 2);
"U["{clock}"<"{bound}"]"       |
"U[<"{bound}"]"                TIMED(OP_TU_LT, 2);
"U["{clock}">"{bound}"]"       |
"U[>"{bound}"]"                TIMED(OP_TU_GT, 2);

"R["{clock}"<="{bound}"]"      |
"R[<="{bound}"]"               TIMED(OP_TR_LEQ, 2);
"R["{clock}">="{bound}"]"      |
"R[>="{bound}"]"               TIMED(OP_TR_GEQ, 2);
"R["{clock}"<"{bound}"]"       |
"R[<"{bound}"]"                TIMED(OP_TR_LT, 2);
"R["{clock}">"{bound}"]"       |
"R[>"{bound}"]"                TIMED(OP_TR_GT, 2);

"SU["{clock}"<="{bound}"]"     |
"SU[<="{bound}"]"              TIMED(OP_TSU_LEQ, 3);
"SU["{clock}">="{bound}"]"     |
"SU[>="{bound}"]"              TIMED(OP_TSU_GEQ, 3);
"SU["{clock}"<"{bound}"]"      |
"SU[<"{bound}"]"               TIMED(OP_TSU_LT, 3);
"SU["{clock}">"{bound}"]"      |
"SU[>"{bound}"]"               TIMED(OP_TSU_GT, 3);

"SR["{clock}"<="{bound}"]"     |
"SR[<="{bound}"]"              TIMED(OP_TSR_LEQ, 3);
"SR["{clock}">="{bound}"]"     |
"SR[>="{bound}"]"              TIMED(OP_TSR_GEQ, 3);
"SR["{clock}"<"{bound}"]"      |
"SR[<"{bound}"]"               TIMED(OP_TSR_LT, 3);
"SR["{clock}">"{bound}"]"      |
"SR[>"{bound}"]"               TIMED(OP_TSR_GT, 3);

"<>["{clock}"<="{bound}"]"     |
"<>[<="{bound}"]"              TIMED(OP_TF_LEQ, 3);
"<>["{clock}">="{bound}"]"     |
"<>[>="{bound}"]"              TIMED(OP_TF_GEQ, 3);
"<>["{clock}"<"{bound}"]"      |
"<>[<"{bound}"]"               TIMED(OP_TF_LT, 3);
"<>["{clock}">"{bound}"]"      |
"<>[>"{bound}"]"               TIMED(OP_TF_GT, 3);

"[]["{clock}"<="{bound}"]"     |
"[][<="{bound}"]"              TIMED(OP_TG_LEQ, 3);
"[]["{clock}">="{bound}"]"     |
"[][>="{bound}"]"              TIMED(OP_TG_GEQ, 3);
"[]["{clock}"<"{bound}"]"      |
"[][<"{bound}"]"               TIMED(OP_TG_LT, 3);
"[]["{clock}">"{bound}"]"      |
"[][>"{bound}"]"               TIMED(OP_TG_GT, 3);

"<+>["{clock}"<="{bound}"]"    |
"<+>[<="{bound}"]"             TIMED(OP_TSF_LEQ, 4);
"<+>["{clock}">="{bound}"]"    |
"<+>[>="{bound}"]"             TIMED(OP_TSF_GEQ, 4);
"<+>["{clock}"<"{bound}"]"     |
"<+>[<"{bound}"]"              TIMED(OP_TSF_LT, 4);
"<+>["{clock}">"{bound}"]"     |
"<+>[>"{bound}"]"              TIMED(OP_TSF_GT, 4);

"[+]["{clock}"<="{bound}"]"    |
"[+][<="{bound}"]"             TIMED(OP_TSG_LEQ, 4);
"[+]["{clock}">="{bound}"]"    |
"[+][>="{bound}"]"             TIMED(OP_TSG_GEQ, 4);
"[+]["{clock}"<"{bound}"]"     |
"[+][<"{bound}"]"              TIMED(OP_TSG_LT, 4);
"[+]["{clock}">"{bound}"]"     |
"[+][>"{bound}"]"              TIMED(OP_TSG_GT, 4);

  /* A byte no rule accepts goes to the parser, which reports it.  It is
     returned as unsigned: a negative kind would read as the end marker. */
.                       return static_cast<unsigned char>(yytext[0]);

<<EOF>>                 return token::END_OF_INPUT;

%%

namespace
{
  // The scanner cannot go on (memory exhausted, internal inconsistency):
  // one line on standard error and the process ends with status 2.
  // Messages name the public entry points by their prefixed names.
  void
  scanner_fatal_error(const char* message)
  {
    static const char* const public_entries[] = {
      "yyensure_buffer_stack()", "yy_create_buffer()", "yy_scan_buffer()",
      "yy_scan_bytes()",
    };
    std::string text = message;
    for (const char* entry : public_entries)
      {
        std::string suffix = std::string(" ") + entry;
        if (text.size() >= suffix.size()
            && text.compare(text.size() - suffix.size(), suffix.size(),
                            suffix) == 0)
          {
            text.replace(text.size() - suffix.size() + 1, 0, "ltl");
            break;
          }
      }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::exit(YY_EXIT_FAILURE);
  }
}

void
vesk::ltl::set_scanner_input(const char* text)
{
  input_next = text;
  input_end = text + std::strlen(text);
  // Whatever the previous parse left in the buffer belongs to its text.
  if (YY_CURRENT_BUFFER)
    yy_flush_buffer(YY_CURRENT_BUFFER);
  // A parse always starts where an operand is expected: left in
  // after_operand, "Ub" would read as until b instead of a proposition.
  BEGIN(INITIAL);
}
