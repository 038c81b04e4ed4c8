// Entry points of the regular expression engine beyond its C interface: searches that keep the
// subject's true start (for word boundaries) and tell a failed match from work that hit its bound.
#pragma once

#include "sqstdstring.h"

namespace sqstd {

enum class RexResult { Match, NoMatch, TooComplex };

// Searches [from, end) of a subject that starts at subject; '^' matches at from.
RexResult rexSearch(SQRex *exp, const char *subject, const char *from, const char *end);
// Whole-subject match of [begin, end).
RexResult rexMatch(SQRex *exp, const char *begin, const char *end);

// Raised to scripts when a match needs more work or depth than the engine allows.
inline constexpr const char *kRexTooComplex = "the regular expression is too complex for the subject";

} // namespace sqstd
