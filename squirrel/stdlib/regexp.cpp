// Regular expression engine of the string library: a compiler to a small tree of alternatives and
// a matcher that commits at alternations and ends a repetition as soon as the element after it fits.
// Scripts were written against that model, so it never backtracks; its work and depth are bounded,
// and a search remembers where its failed attempts went so that it does not walk there again.
#include "regexp.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kMaxNesting = 200;        // groups inside groups
constexpr int kMaxDepth = 1000;         // nested element matches (groups, look-ahead of repetitions)
constexpr long kMaxSteps = 50'000'000;  // element matches per match or search call (about 0.25 s)
constexpr int kUnbounded = -1;
constexpr int kMaxCount = 1 << 20;      // larger repetition counts are clamped
constexpr int kMaxRemembered = 8;       // repetitions whose failed states a search remembers

const char *const kLetterExpected = "letter expected";
const char *const kExpectedParen = "expected paren";
const char *const kNumberExpected = "number expected";
const char *const kCommaOrBrace = ", or } expected";
const char *const kUnexpectedChar = "unexpected character";
const char *const kInvalidRange = "invalid range";
const char *const kEmptyClass = "empty class";
const char *const kEscapeArgument = "letter expected for argument of escape sequence";
const char *const kTooDeep = "groups nested too deeply";

// Character classes of the C locale, spelled out so that no locale setting changes them.
bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool isUpper(unsigned c) { return c >= 'A' && c <= 'Z'; }
bool isLower(unsigned c) { return c >= 'a' && c <= 'z'; }
bool isAlpha(unsigned c) { return isUpper(c) || isLower(c); }
bool isSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isWord(unsigned c) { return isAlpha(c) || isDigit(c) || c == '_'; }
bool isXDigit(unsigned c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isCntrl(unsigned c) { return c < 0x20 || c == 0x7f; }
bool isPunct(unsigned c) { return c > 0x20 && c < 0x7f && !isAlpha(c) && !isDigit(c); }

struct CharSet {
    uint64_t bits[4] = {0, 0, 0, 0};
    void add(unsigned c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
    bool has(unsigned c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
    void merge(const CharSet &o) {
        for (int i = 0; i < 4; ++i) bits[i] |= o.bits[i];
    }
    void invert() {
        for (uint64_t &b : bits) b = ~b;
    }
};

struct ClassEscape {
    char letter;
    bool (*test)(unsigned);
};
const ClassEscape kClassEscapes[] = {
    {'d', isDigit}, {'w', isWord}, {'s', isSpace}, {'a', isAlpha}, {'l', isLower},
    {'u', isUpper}, {'x', isXDigit}, {'c', isCntrl}, {'p', isPunct},
};

// Fills set for a class letter (\d, \D, ...); false when the letter names no class.
bool classEscape(char letter, CharSet &set) {
    for (const ClassEscape &e : kClassEscapes) {
        bool negated = letter == e.letter - 'a' + 'A';
        if (letter != e.letter && !negated) continue;
        for (unsigned c = 0; c < 256; ++c)
            if (e.test(c) != negated) set.add(c);
        return true;
    }
    return false;
}

// \t \n \r \f \v; 0 for any other letter.
char controlEscape(char letter) {
    switch (letter) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'v': return '\v';
    default: return 0;
    }
}

enum class Op : uint8_t { Char, Any, Set, Bol, Eol, WordBoundary, NotWordBoundary, Balanced, Group, Never };

struct Node {
    Op op = Op::Never;
    unsigned char c = 0;      // the character, or the opening byte of \m
    unsigned char close = 0;  // the closing byte of \m
    int index = -1;           // set or group
    int min = 1, max = 1;
    int remembered = -1;      // which of a search's remembered repetitions this is
};

using Seq = std::vector<Node>;

struct Group {
    int capture = -1;  // -1: does not capture
    bool never = false;
    std::vector<Seq> alts;
};

struct Span {
    const char *begin = nullptr;
    const char *end = nullptr;
};

struct RexError {
    const char *message;
};

} // namespace

struct SQRex {
    std::vector<CharSet> sets;
    std::vector<Group> groups;  // groups[0] is the whole pattern
    int captures = 0;
    int remembered = 0;         // repetitions marked in the nodes
    std::vector<Span> spans;    // of the last match; begin null when the group took no part
    const char *subject = nullptr;
};

namespace {

class Parser {
public:
    Parser(SQRex &re, const char *pattern) : re_(re), p_(pattern) {}

    void parse() {
        re_.groups.emplace_back();
        parseAlternation(0, 0);
        if (*p_) fail(kUnexpectedChar);
        markRemembered(0);
    }

private:
    [[noreturn]] static void fail(const char *message) { throw RexError{message}; }

    // Marks the unbounded repetitions enclosed, below the pattern's own alternatives, only by
    // groups of one alternative that are matched once. Past its minimum such a repetition's next
    // steps depend on its position alone, and a failure anywhere after it fails its alternative of
    // the pattern; so once that failed, an attempt from a later start that reaches the same
    // position fails there too, and can stop.
    void markRemembered(size_t group) {
        Group &g = re_.groups[group];
        if (g.never || (group != 0 && g.alts.size() != 1)) return;
        for (Seq &alt : g.alts)
            for (Node &n : alt) {
                if (n.max == kUnbounded && n.op != Op::Never) {
                    if (re_.remembered < kMaxRemembered) n.remembered = re_.remembered++;
                } else if (n.op == Op::Group && n.min == 1 && n.max == 1) {
                    markRemembered(static_cast<size_t>(n.index));
                }
            }
    }

    void parseAlternation(size_t group, int nesting) {
        for (;;) {
            Seq seq = parseSeq(nesting);
            re_.groups[group].alts.push_back(std::move(seq));
            if (*p_ != '|') break;
            ++p_;
            if (!*p_) fail(kLetterExpected);
        }
        // An empty alternative beside others spoils the whole alternation, as scripts have seen.
        Group &g = re_.groups[group];
        if (g.alts.size() > 1)
            for (const Seq &alt : g.alts)
                if (alt.empty()) g.never = true;
    }

    Seq parseSeq(int nesting) {
        Seq seq;
        bool first = true;
        while (*p_ && *p_ != '|') {
            if (*p_ == ')') {
                if (!first) break;
                ++p_;  // a ')' that opens a sequence is taken as an element that never matches
                seq.push_back(Node{});
            } else {
                parseElement(seq, first, nesting);
            }
            first = false;
        }
        return seq;
    }

    void parseElement(Seq &seq, bool first, int nesting) {
        Node n;
        unsigned char ch = static_cast<unsigned char>(*p_);
        switch (ch) {
        case '^':
            ++p_;
            if (!*p_) fail(kLetterExpected);
            n.op = Op::Bol;
            break;
        case '$':
            ++p_;
            n.op = Op::Eol;
            break;
        case '.':
            ++p_;
            n.op = Op::Any;
            break;
        case '(':
            parseGroup(n, nesting);
            break;
        case '[':
            parseClass(n);
            break;
        case '\\':
            parseEscape(n);
            break;
        case '*':
        case '+':
        case '?':
        case '{':
            if (!first) fail(kUnexpectedChar);
            ++p_;  // a quantifier with nothing before it never matches
            seq.push_back(n);
            return;
        default:
            ++p_;
            n.op = Op::Char;
            n.c = ch;
            break;
        }
        parseQuantifier(n);
        seq.push_back(n);
    }

    void parseGroup(Node &n, int nesting) {
        ++p_;
        if (!*p_) fail(kLetterExpected);
        int capture = -1;
        if (*p_ == '?') {
            ++p_;
            if (*p_ != ':') fail(kExpectedParen);
            ++p_;
            if (!*p_) fail(kLetterExpected);
        } else {
            capture = ++re_.captures;
        }
        if (nesting >= kMaxNesting) fail(kTooDeep);
        size_t g = re_.groups.size();
        re_.groups.emplace_back();
        re_.groups[g].capture = capture;
        parseAlternation(g, nesting + 1);
        if (*p_ != ')') fail(kExpectedParen);
        ++p_;
        n.op = Op::Group;
        n.index = static_cast<int>(g);
    }

    // Returns the character, or -1 when the item was a class escape (then set holds it).
    int parseClassItem(CharSet &set) {
        if (*p_ != '\\') return static_cast<unsigned char>(*p_++);
        ++p_;
        if (!*p_) fail(kEscapeArgument);
        char letter = *p_++;
        if (char c = controlEscape(letter)) return static_cast<unsigned char>(c);
        if (classEscape(letter, set)) return -1;
        return static_cast<unsigned char>(letter);
    }

    void parseClass(Node &n) {
        ++p_;
        if (!*p_) fail(kLetterExpected);
        bool negated = false;
        if (*p_ == '^') {
            negated = true;
            ++p_;
        }
        if (*p_ == ']') fail(kEmptyClass);
        CharSet set;
        while (*p_ != ']') {
            if (!*p_) fail(kLetterExpected);
            CharSet item;
            int lo = parseClassItem(item);
            // The character after '-' ends the range even when it is ']' ("[+-]]" is
            // '+' to ']'); a range left open at the end of the pattern is invalid.
            if (*p_ == '-') {
                if (p_[1] == 0 || lo == -1) fail(kInvalidRange);
                ++p_;
                CharSet upper;
                int hi = parseClassItem(upper);
                if (hi == -1 || hi < lo) fail(kInvalidRange);
                for (int c = lo; c <= hi; ++c) item.add(static_cast<unsigned>(c));
            } else if (lo != -1) {
                item.add(static_cast<unsigned>(lo));
            }
            set.merge(item);
        }
        ++p_;
        if (negated) set.invert();
        n.op = Op::Set;
        n.index = static_cast<int>(re_.sets.size());
        re_.sets.push_back(set);
    }

    void parseEscape(Node &n) {
        ++p_;
        if (!*p_) fail(kEscapeArgument);
        char letter = *p_++;
        if (char c = controlEscape(letter)) {
            n.op = Op::Char;
            n.c = static_cast<unsigned char>(c);
        } else if (letter == 'b' || letter == 'B') {
            n.op = letter == 'b' ? Op::WordBoundary : Op::NotWordBoundary;
        } else if (letter == 'm') {
            if (!p_[0] || !p_[1]) fail(kEscapeArgument);
            n.op = Op::Balanced;
            n.c = static_cast<unsigned char>(*p_++);
            n.close = static_cast<unsigned char>(*p_++);
        } else {
            CharSet set;
            if (classEscape(letter, set)) {
                n.op = Op::Set;
                n.index = static_cast<int>(re_.sets.size());
                re_.sets.push_back(set);
            } else {
                n.op = Op::Char;
                n.c = static_cast<unsigned char>(letter);
            }
        }
    }

    int parseNumber() {
        long value = 0;
        while (isDigit(static_cast<unsigned char>(*p_))) {
            if (value < kMaxCount) value = value * 10 + (*p_ - '0');
            ++p_;
        }
        return value > kMaxCount ? kMaxCount : static_cast<int>(value);
    }

    void parseBraces(int &min, int &max) {
        ++p_;
        if (!isDigit(static_cast<unsigned char>(*p_))) fail(kNumberExpected);
        min = parseNumber();
        if (*p_ == '}') {
            ++p_;
            max = min;
            return;
        }
        if (*p_ != ',') fail(kCommaOrBrace);
        ++p_;
        max = isDigit(static_cast<unsigned char>(*p_)) ? parseNumber() : kUnbounded;
        if (*p_ != '}') fail(kExpectedParen);
        ++p_;
    }

    void parseQuantifier(Node &n) {
        switch (*p_) {
        case '*': n.min = 0, n.max = kUnbounded, ++p_; break;
        case '+': n.min = 1, n.max = kUnbounded, ++p_; break;
        case '?': n.min = 0, n.max = 1, ++p_; break;
        case '{': parseBraces(n.min, n.max); break;
        default: return;
        }
        if (*p_ == '*' || *p_ == '+') fail(kUnexpectedChar);
        // Lazy forms and stacked counts are not supported; as before, they never match.
        if (*p_ == '?') {
            ++p_;
            n.op = Op::Never;
        } else if (*p_ == '{') {
            int min, max;
            parseBraces(min, max);
            n.op = Op::Never;
        }
    }

    SQRex &re_;
    const char *p_;
};

class Matcher {
public:
    // A search remembers states across its attempts; a whole-subject match makes one attempt.
    Matcher(SQRex &re, const char *subject, const char *bol, const char *end, bool search)
        : re_(re), subject_(subject), bol_(bol), end_(end) {
        re_.subject = subject;
        if (search) words_ = static_cast<size_t>(end - bol) / 64 + 1;
    }

    // Matches the whole pattern at `at`; the end of the match or null.
    const char *run(const char *at) {
        for (Span &s : re_.spans) s = Span{};
        trail_.clear();
        const char *q = matchGroup(0, at, nullptr);
        if (q) re_.spans[0] = Span{at, q};
        return q;
    }

    bool overLimit() const { return overLimit_; }

private:
    bool wordBefore(const char *p) const { return p > subject_ && isWord(static_cast<unsigned char>(p[-1])); }
    bool wordAfter(const char *p) const { return p < end_ && isWord(static_cast<unsigned char>(*p)); }

    // Captures keep their first span within one attempt; failed branches undo theirs.
    void setCapture(int index, Span span) {
        if (re_.spans[index].begin) return;
        trail_.push_back({index, re_.spans[index]});
        re_.spans[index] = span;
    }

    void undo(size_t mark) {
        while (trail_.size() > mark) {
            re_.spans[trail_.back().first] = trail_.back().second;
            trail_.pop_back();
        }
    }

    // The element that follows one being matched: the next of its sequence or, past a group's end,
    // whatever follows the group (null at the end of the pattern).
    struct Follow {
        const Seq *seq;
        size_t i;
        const Follow *outer;
    };

    const char *matchGroup(int index, const char *p, const Follow *after) {
        const Group &g = re_.groups[index];
        if (g.never) return nullptr;
        size_t mark = trail_.size();
        for (const Seq &alt : g.alts) {
            const char *q = matchSeq(alt, p, after);
            if (q) {
                if (g.capture > 0) setCapture(g.capture, Span{p, q});
                return q;
            }
            undo(mark);
            if (overLimit_) return nullptr;
        }
        return nullptr;
    }

    const char *matchSeq(const Seq &seq, const char *p, const Follow *after) {
        for (size_t i = 0; i < seq.size() && p; ++i) {
            Follow next{&seq, i + 1, after};
            p = matchAt(seq[i], p, i + 1 < seq.size() ? &next : after);
        }
        return p;
    }

    // One element with its repetition; stop is the element after it.
    const char *matchAt(const Node &n, const char *p, const Follow *stop) {
        if (overLimit_) return nullptr;
        if (depth_ >= kMaxDepth) {
            overLimit_ = true;
            return nullptr;
        }
        ++depth_;
        const char *result = repeat(n, p, stop);
        --depth_;
        return result;
    }

    // Whether the element stop would match at p (nothing it records is kept).
    bool fits(const Follow *stop, const char *p) {
        Follow next{stop->seq, stop->i + 1, stop->outer};
        size_t mark = trail_.size();
        ++lookingAhead_;
        bool ok = matchAt((*stop->seq)[stop->i], p, stop->i + 1 < stop->seq->size() ? &next : stop->outer) != nullptr;
        --lookingAhead_;
        undo(mark);
        return ok;
    }

    // Whether an earlier attempt of this search failed its alternative of the pattern after
    // repetition n stood at p; records p for the attempt under way, whose alternative either fails
    // too or ends the search. A look-ahead decides nothing, so it neither reads nor records.
    bool failedBefore(const Node &n, const char *p) {
        if (n.remembered < 0 || lookingAhead_ || !words_) return false;
        if (failed_.empty()) {
            try {
                failed_.resize(static_cast<size_t>(re_.remembered) * words_);
            } catch (const std::bad_alloc &) {
                words_ = 0;  // the search goes on without remembering
                return false;
            }
        }
        size_t at = static_cast<size_t>(p - bol_);
        uint64_t &word = failed_[static_cast<size_t>(n.remembered) * words_ + at / 64];
        uint64_t bit = uint64_t{1} << (at % 64);
        if (word & bit) return true;
        word |= bit;
        return false;
    }

    // Once the minimum is reached, a repetition gives way as soon as the element after it (looked
    // for across the ends of groups) would match there. An element after it that may match empty
    // would always fit, so it never stops one; with nothing after it, a repetition runs as far as
    // it can.
    const char *repeat(const Node &n, const char *p, const Follow *stop) {
        if (n.op == Op::Never) return nullptr;
        if (n.min == 1 && n.max == 1) return matchOnce(n, p, stop);
        if (stop && (*stop->seq)[stop->i].min == 0) stop = nullptr;
        int count = 0;
        while (n.max == kUnbounded || count < n.max) {
            const char *q = matchOnce(n, p, stop);
            if (!q) break;
            ++count;
            if (q == p) {  // an empty repetition could go on forever
                if (count < n.min) count = n.min;
                break;
            }
            p = q;
            if (count >= n.min) {
                if (failedBefore(n, p)) return nullptr;
                if (stop && fits(stop, p)) break;
            }
        }
        if (overLimit_ || count < n.min) return nullptr;
        return p;
    }

    const char *matchOnce(const Node &n, const char *p, const Follow *after) {
        if (++steps_ > kMaxSteps) overLimit_ = true;
        if (overLimit_) return nullptr;
        unsigned char c = p < end_ ? static_cast<unsigned char>(*p) : 0;
        switch (n.op) {
        case Op::Char: return p < end_ && c == n.c ? p + 1 : nullptr;
        case Op::Any: return p < end_ ? p + 1 : nullptr;
        case Op::Set: return p < end_ && re_.sets[n.index].has(c) ? p + 1 : nullptr;
        case Op::Bol: return p == bol_ ? p : nullptr;
        case Op::Eol: return p == end_ ? p : nullptr;
        case Op::WordBoundary: return wordBefore(p) != wordAfter(p) ? p : nullptr;
        case Op::NotWordBoundary: return wordBefore(p) == wordAfter(p) ? p : nullptr;
        case Op::Balanced: return matchBalanced(n, p);
        case Op::Group: return matchGroup(n.index, p, after);
        case Op::Never: return nullptr;
        }
        return nullptr;
    }

    const char *matchBalanced(const Node &n, const char *p) {
        if (p >= end_ || static_cast<unsigned char>(*p) != n.c) return nullptr;
        int open = 1;
        for (const char *q = p + 1; q < end_; ++q) {
            unsigned char c = static_cast<unsigned char>(*q);
            if (c == n.close) {
                if (--open == 0) {
                    steps_ += q - p;
                    return q + 1;
                }
            } else if (c == n.c) {
                ++open;
            }
        }
        steps_ += end_ - p;
        return nullptr;
    }

    SQRex &re_;
    const char *subject_, *bol_, *end_;
    std::vector<std::pair<int, Span>> trail_;
    size_t words_ = 0;              // of failed_ per remembered repetition; 0 when not searching
    std::vector<uint64_t> failed_;  // a bit per remembered repetition and position
    long steps_ = 0;
    int depth_ = 0;
    int lookingAhead_ = 0;
    bool overLimit_ = false;
};

} // namespace

namespace sqstd {

RexResult rexSearch(SQRex *exp, const char *subject, const char *from, const char *end) {
    Matcher m(*exp, subject, from, end, true);
    for (const char *s = from; s < end; ++s) {
        if (m.run(s)) return RexResult::Match;
        if (m.overLimit()) return RexResult::TooComplex;
    }
    return RexResult::NoMatch;
}

RexResult rexMatch(SQRex *exp, const char *begin, const char *end) {
    Matcher m(*exp, begin, begin, end, false);
    const char *q = m.run(begin);
    if (m.overLimit()) return RexResult::TooComplex;
    return q == end ? RexResult::Match : RexResult::NoMatch;
}

} // namespace sqstd

extern "C" {

SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error) {
    try {
        auto re = std::make_unique<SQRex>();
        Parser(*re, pattern ? pattern : "").parse();
        re->spans.resize(static_cast<size_t>(re->captures) + 1);
        return re.release();
    } catch (const RexError &e) {
        if (error) *error = e.message;
    } catch (const std::bad_alloc &) {
        if (error) *error = "out of memory";
    }
    return nullptr;
}

void sqstd_rex_free(SQRex *exp) { delete exp; }

SQBool sqstd_rex_match(SQRex *exp, const SQChar *text) {
    return sqstd::rexMatch(exp, text, text + strlen(text)) == sqstd::RexResult::Match;
}

SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *textbegin, const SQChar *textend, const SQChar **begin,
                             const SQChar **end) {
    if (sqstd::rexSearch(exp, textbegin, textbegin, textend) != sqstd::RexResult::Match) return SQFalse;
    if (begin) *begin = exp->spans[0].begin;
    if (end) *end = exp->spans[0].end;
    return SQTrue;
}

SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **begin, const SQChar **end) {
    return sqstd_rex_searchrange(exp, text, text + strlen(text), begin, end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex *exp) { return exp->captures + 1; }

SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp) {
    if (n < 0 || n > exp->captures) return SQFalse;
    const Span &s = exp->spans[static_cast<size_t>(n)];
    if (s.begin) {
        subexp->begin = s.begin;
        subexp->len = s.end - s.begin;
    } else {
        subexp->begin = exp->subject;
        subexp->len = 0;
    }
    return SQTrue;
}

} // extern "C"
