#pragma once

#include "ltlast/atomic_clock_constraint.hh"
#include "ltlast/atomic_prop.hh"
#include "ltlast/automatop.hh"
#include "ltlast/binop.hh"
#include "ltlast/clock_reset.hh"
#include "ltlast/constant.hh"
#include "ltlast/multop.hh"
#include "ltlast/tbinop.hh"
#include "ltlast/timed_next.hh"
#include "ltlast/unop.hh"
#include "ltlast/visitor.hh"
