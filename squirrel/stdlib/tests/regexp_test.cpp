// The regular expression engine through its C interface: syntax, the committing match model,
// captures, compile errors, and bounded work on hostile patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "regexp.h"

namespace {

struct Compiled {
    explicit Compiled(const std::string &pattern) : rex(sqstd_rex_compile(pattern.c_str(), &error)) {}
    ~Compiled() { sqstd_rex_free(rex); }
    Compiled(const Compiled &) = delete;
    Compiled &operator=(const Compiled &) = delete;
    const char *error = nullptr;
    SQRex *rex;
};

// "b,e" of the first match at or after start, or "null".
std::string search(const std::string &pattern, const std::string &subject, size_t start = 0) {
    Compiled c(pattern);
    if (!c.rex) return std::string("error ") + c.error;
    const char *s = subject.data();
    if (start >= subject.size()) return "null";
    if (sqstd::rexSearch(c.rex, s, s + start, s + subject.size()) != sqstd::RexResult::Match) return "null";
    SQRexMatch m;
    sqstd_rex_getsubexp(c.rex, 0, &m);
    return std::to_string(m.begin - s) + "," + std::to_string(m.begin - s + m.len);
}

// All groups of the first match at or after start as "b,e b,e ...", or "null".
std::string capture(const std::string &pattern, const std::string &subject, size_t start = 0) {
    Compiled c(pattern);
    if (!c.rex) return std::string("error ") + c.error;
    const char *s = subject.c_str();
    if (start == 0 && !sqstd_rex_searchrange(c.rex, s, s + subject.size(), nullptr, nullptr)) return "null";
    if (start > 0 && sqstd::rexSearch(c.rex, s, s + start, s + subject.size()) != sqstd::RexResult::Match) return "null";
    std::string out;
    for (SQInteger i = 0; i < sqstd_rex_getsubexpcount(c.rex); ++i) {
        SQRexMatch m;
        EXPECT_TRUE(sqstd_rex_getsubexp(c.rex, i, &m));
        if (i) out += " ";
        out += std::to_string(m.begin - s) + "," + std::to_string(m.begin - s + m.len);
    }
    return out;
}

TEST(Regexp, WholeMatch) {
    struct Case {
        const char *pattern, *subject;
        bool matches;
    } cases[] = {
        {"abc", "abc", true},          {"abc", "abcd", false},        {"a.c", "a\nc", true},
        {"a*", "", true},              {"x*", "", true},              {"a+", "", false},
        {"colou?r", "color", true},    {"colou?r", "colour", true},   {"[0-9]+", "12a45", false},
        {"[^0-9]+", "abc", true},      {"(ab)+", "ababab", true},     {"(ab)+", "ababa", false},
        {"cat|dog", "dog", true},      {"cat|dog", "cow", false},     {"a{3}", "aaaa", false},
        {"a{2,}", "aaaaa", true},      {"a{2,3}", "aaaa", false},     {"\\d\\d-\\d\\d", "12-34", true},
        {"\\w+", "word_99", true},     {"\\s*x\\s*", "   x  ", true}, {"[a-fA-F0-9]+", "DeadBeef", true},
        {"x\\.y", "xzy", false},       {"(?:ab|cd)e", "cde", true},   {"[abc]*d", "abcabcd", true},
        {"[-a]+", "-a-", true},        {"[\\]]", "]", true},          {"[\\\\]", "\\", true},
        {"[\\d.]+", "1.5", true},      {"[\\t]", "\t", true},         {"\\q\\(\\$", "q($", true},
        {"\\l\\u", "aB", true},        {"\\l\\u", "Ab", false},       {"\\x+\\X", "fF0g", true},
        {"\\a\\A", "z1", true},        {"\\c\\C", "\x01x", true},     {"\\p\\P", "!a", true},
        {"\\S\\D\\W", "aa!", true},    {"\\w", "\xe9", false},        {"\\m()", "(a(b)c)", true},
        {"a{3,2}", "aaa", false},      {"", "", true},                {"a|ab", "ab", false},
        {"a*?", "", false},            {"a{2}{3}", "aaaaaa", false},  {"|a", "a", false},
        // an element after a repetition that may match empty never stops it
        {"^[a-z]+(-[a-z]+)?$", "abc", true}, {"^[a-z]+(-[a-z]+)?$", "abc-de", true},
        {"^a+b?$", "aa", true},        {"^\\w+\\s*\\w*$", "hi there", true},
        // the element after a repetition is looked for past the end of its group
        {"^(.+)=(.+)$", "k=v", true},  {"(.*):(.*)", "localhost:80", true}, {"((a+))b", "aab", true},
        // the character after '-' ends a range, even ']'
        {"[+-]]+", "+,]", true},       {"[+-]]", "^", false},
    };
    for (const Case &c : cases) {
        Compiled re(c.pattern);
        ASSERT_NE(re.rex, nullptr) << c.pattern << ": " << re.error;
        EXPECT_EQ(sqstd_rex_match(re.rex, c.subject), c.matches ? SQTrue : SQFalse)
            << "/" << c.pattern << "/ on '" << c.subject << "'";
    }
}

TEST(Regexp, SearchFollowsTheCommittingModel) {
    struct Case {
        const char *pattern, *subject;
        size_t start;
        const char *expected;
    } cases[] = {
        {"a.*b", "axbxbz", 0, "0,3"},       // repetition stops when the next element fits
        {"\\d*5", "12355", 0, "0,4"},
        {"a*a", "aaa", 0, "0,2"},
        {"a*ab", "aaab", 0, "1,4"},         // no giving back: the start position fails
        {".*bc", "abcbc", 0, "0,3"},
        {"\\d+\\.\\d+", "v1.25x", 0, "1,5"},
        {"a.*", "abc", 0, "0,3"},           // the last element runs as far as it can
        {"(a|ab)c", "abc", 0, "null"},      // alternation commits
        {"(ab|a)c", "abc", 0, "0,3"},
        {"o", "foo boo", 3, "5,6"},         // offsets stay absolute
        {"^b", "ab", 1, "1,2"},             // '^' is the search start
        {"^b", "ab", 0, "null"},
        {"\\.$", "then 7.", 0, "6,7"},
        {"$", "abc", 0, "null"},
        {"a*", "xaaay", 0, "0,0"},
        {"a*", "", 0, "null"},              // an empty subject never matches in a search
        {"z*", "abc", 0, "0,0"},
        {"[0-9]+", "The year 1999 and 2024", 13, "18,22"},
        {"\\bfoo", "a foo", 0, "2,5"},      // word boundaries use word characters
        {"\\bfoo", "afoo", 0, "null"},
        {"a\\b", "a b", 0, "0,1"},
        {"\\Ba", " a", 0, "null"},
        {"\\Ba", "ba", 0, "1,2"},
        {"\\m()", "f(a(b)c)d", 0, "1,8"},
        {"\\m()", "f(a(b", 0, "null"},
        {"", "abc", 0, "0,0"},
        {"x", "a\0x", 0, "2,3"},            // subjects may hold zero bytes
        {"x*y?z", "xxz", 0, "0,3"},
        {"(a*)ab", "aaab", 0, "1,4"},       // a group's end does not hide the next element
    };
    for (const Case &c : cases) {
        std::string subject(c.subject);
        if (std::string(c.pattern) == "x") subject = std::string("a\0x", 3);
        EXPECT_EQ(search(c.pattern, subject, c.start), c.expected) << "/" << c.pattern << "/ on '" << c.subject << "'";
    }
}

TEST(Regexp, Captures) {
    struct Case {
        const char *pattern, *subject, *expected;
    } cases[] = {
        {"(\\w+)@(\\w+)\\.com", "mail bob@site.com now", "5,17 5,8 9,13"},
        {"(\\w+)=(\\w+)", "config: width=640 height=480", "8,17 8,13 14,17"},
        {"(a)*", "aaa", "0,3 0,1"},                      // a repeated group keeps its first iteration
        {"(a)|(b)", "zzb", "2,3 0,0 2,3"},               // a group that took no part is {0,0}
        {"a(b)?c", "ac", "0,2 0,0"},
        {"(?:x)(y)", "xy", "0,2 1,2"},
        {"\\s*(\\w+)", "  key", "0,5 2,5"},              // a group after a repetition keeps its span
        {"^\\s*(\\w+)\\s*=\\s*(\\w+)\\s*$", " a = b ", "0,7 1,2 5,6"},
        {".*(\\d)", "ab7", "0,3 2,3"},
        {"((a)b)+", "abab", "0,4 0,2 0,1"},
        {"(a)x|(a)y", "ay", "0,2 0,0 0,1"},              // a failed branch leaves no capture behind
        {"(\\d+)-(\\d+)-(\\d+)", "on 2023-07-15!", "3,13 3,7 8,10 11,13"},
        {"(x)", "abc", "null"},
        {"^(.+)=(.+)$", "key=value", "0,9 0,3 4,9"},
        {"(.*):(.*)", "localhost:80", "0,12 0,9 10,12"},
        {"(\\w+)(,\\w+)*", "a,bb,c", "0,6 0,1 1,4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(capture(c.pattern, c.subject), c.expected) << "/" << c.pattern << "/ on '" << c.subject << "'";
}

TEST(Regexp, SubexpCountAndBadGroupNumbers) {
    struct Case {
        const char *pattern;
        SQInteger count;
    } cases[] = {{"abc", 1}, {"(a)", 2}, {"(?:a)(b(c))", 3}, {"(\\d+)-(\\d+)-(\\d+)", 4}};
    for (const Case &c : cases) {
        Compiled re(c.pattern);
        ASSERT_NE(re.rex, nullptr);
        EXPECT_EQ(sqstd_rex_getsubexpcount(re.rex), c.count) << c.pattern;
    }
    Compiled re("(a)");
    const char *b = nullptr, *e = nullptr;
    ASSERT_TRUE(sqstd_rex_search(re.rex, "xa", &b, &e));
    EXPECT_EQ(e - b, 1);
    SQRexMatch m;
    EXPECT_FALSE(sqstd_rex_getsubexp(re.rex, 2, &m));
    EXPECT_FALSE(sqstd_rex_getsubexp(re.rex, -1, &m));
}

TEST(Regexp, CompileErrors) {
    struct Case {
        const char *pattern, *error;
    } cases[] = {
        {"(", "letter expected"},           {"[", "letter expected"},
        {"[a", "letter expected"},          {"^", "letter expected"},
        {"a|", "letter expected"},          {"(a", "expected paren"},
        {"(a|b", "expected paren"},         {"(?:a", "expected paren"},
        {"(?a)", "expected paren"},         {"()", "expected paren"},
        {"a{1,", "expected paren"},         {"a{1,2", "expected paren"},
        {"a{", "number expected"},          {"a{x}", "number expected"},
        {"a{,2}", "number expected"},       {"a{1", ", or } expected"},
        {"a{1x}", ", or } expected"},       {"a**", "unexpected character"},
        {"a?+", "unexpected character"},    {"a)", "unexpected character"},
        {"[a-]", "invalid range"},          {"[z-a]", "invalid range"},
        {"[a-", "invalid range"},           {"[\\d-", "invalid range"},
        {"[\\d-]", "invalid range"},        {"[+-]", "letter expected"},
        {"[a-\\d]", "invalid range"},       {"[\\d-z]", "invalid range"},
        {"[]", "empty class"},              {"[^]", "empty class"},
        {"ab\\", "letter expected for argument of escape sequence"},
        {"[\\", "letter expected for argument of escape sequence"},
        {"\\m(", "letter expected for argument of escape sequence"},
    };
    for (const Case &c : cases) {
        const char *error = nullptr;
        SQRex *re = sqstd_rex_compile(c.pattern, &error);
        EXPECT_EQ(re, nullptr) << c.pattern;
        sqstd_rex_free(re);
        EXPECT_STREQ(error, c.error) << c.pattern;
    }
    // Accepted although nothing can match them.
    for (const char *pattern : {")", "*a", "+", "a||b", "(|a)", "a+?", "a??"}) {
        Compiled re(pattern);
        ASSERT_NE(re.rex, nullptr) << pattern;
        EXPECT_FALSE(sqstd_rex_search(re.rex, "a*+|()", nullptr, nullptr)) << pattern;
    }
}

TEST(Regexp, HostilePatternsStayBounded) {
    // Deep nesting is refused at compile time instead of recursing without limit.
    std::string nested = std::string(100000, '(') + "a" + std::string(100000, ')');
    const char *error = nullptr;
    EXPECT_EQ(sqstd_rex_compile(nested.c_str(), &error), nullptr);
    EXPECT_STREQ(error, "groups nested too deeply");

    // A long chain of repetitions looks ahead through itself: the depth bound stops it.
    std::string chain;
    for (int i = 0; i < 5000; ++i) chain += "a+";
    chain += "b";
    std::string subject(2000, 'a');
    Compiled c(chain);
    ASSERT_NE(c.rex, nullptr);
    const char *s = subject.c_str();
    EXPECT_EQ(sqstd::rexSearch(c.rex, s, s, s + subject.size()), sqstd::RexResult::TooComplex);

    // Quadratic work on a long subject hits the work bound rather than running for minutes.
    Compiled q("(.*)*.*x");
    std::string big(200000, 'y');
    const char *b = big.c_str();
    EXPECT_EQ(sqstd::rexSearch(q.rex, b, b, b + big.size()), sqstd::RexResult::TooComplex);

    // Nested empty repetitions end.
    Compiled e("((a*)*)*b");
    ASSERT_NE(e.rex, nullptr);
    EXPECT_TRUE(sqstd_rex_search(e.rex, "xxb", nullptr, nullptr));
}

// A search remembers where its failed attempts went, so the usual forms stay linear on long
// subjects: quadratic work would pass the work bound long before 64 KB.
TEST(Regexp, LongSubjectsAreSearchedWhole) {
    struct Case {
        const char *pattern, *tail;
        const char *whole, *fromHalf;  // spans, with n the run's length and h its half
    } cases[] = {
        {"a*b", "b", "0,n+1", "h,n+1"},
        {".*x", "x", "0,n+1", "h,n+1"},
        {"[^,]*,", ",", "0,n+1", "h,n+1"},
        {"(\\w+)=(\\w+)", "=c", "0,n+2 0,n n+1,n+2", "h,n+2 h,n n+1,n+2"},
        {"a*b|c", "c", "n,n+1", "n,n+1"},
        {"\\s*(\\w+)\\s*=", "=", "0,n+1 0,n", "h,n+1 h,n"},
    };
    // "n+k" and "h" become n + k and n / 2
    auto spans = [](const std::string &text, size_t n) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == 'h') out += std::to_string(n / 2);
            else if (text[i] != 'n') out += text[i];
            else if (i + 2 < text.size() && text[i + 1] == '+') out += std::to_string(n + static_cast<size_t>(text[i += 2] - '0'));
            else out += std::to_string(n);
        }
        return out;
    };
    for (size_t n : {size_t{8096}, size_t{65536}}) {
        const std::string run(n, 'a');
        for (const Case &c : cases) {
            EXPECT_EQ(capture(c.pattern, run), "null") << c.pattern << " on " << n;
            EXPECT_EQ(capture(c.pattern, run + c.tail), spans(c.whole, n)) << c.pattern << " on " << n;
            EXPECT_EQ(capture(c.pattern, run + c.tail, n / 2), spans(c.fromHalf, n)) << c.pattern << " on " << n;
        }
    }
}

// Where a later start would take another way, what an earlier attempt learnt must not decide:
// each of these finds its match only after attempts that failed inside the same run.
TEST(Regexp, RememberedAttemptsNeverHideAMatch) {
    struct Case {
        const char *pattern;
        std::string subject;
        const char *expected;
    } cases[] = {
        {"a*ac", std::string(1000, 'a') + "c", "998,1001"},  // each attempt stops one further on
        {"a+ac", std::string(1000, 'a') + "c", "998,1001"},
        {"(a*)a(c)", std::string(1000, 'a') + "c", "998,1001 998,999 1000,1001"},
        {"(a*)(ac)", std::string(1000, 'a') + "c", "0,1001 0,999 999,1001"},  // looks ahead for the group
        {"a{3,}b", "aab aaab", "4,8"},
        {"a*b$", "aabab", "3,5"},
        {"^a*b", "aab", "0,3"},
        {"a*c|a*b", std::string(1000, 'a') + "b", "0,1001"},  // the pattern's other alternative
        {"a*ab|a*b", "aaab", "0,4"},
        {"x*y?z", "xxz", "0,3"},
        {"(x|a)*b", std::string(1000, 'a') + "b", "0,1001 0,1"},
        {"(a*)*b", "aaab", "0,4 0,3"},
        {"\\ba*\\b", "aa aaa", "0,2"},
        {"a*?b", "aab", "null"},  // lazy forms never match
    };
    for (const Case &c : cases) EXPECT_EQ(capture(c.pattern, c.subject), c.expected) << "/" << c.pattern << "/";
}

} // namespace

namespace {

// The tests' small random generator: next(n) is in [0, n).
struct Lcg {
    uint32_t seed;
    uint32_t operator()(uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    }
};

// Random patterns from the syntax's own characters: each compiles or fails with a message, and
// every search and match ends (under the sanitizers this also shows no bad access).
TEST(Regexp, RandomPatternsNeverMisbehave) {
    const char alphabet[] = "ab()|*+?{}[]^$\\.-,0123dwsbm:x";
    Lcg next{12345};
    int compiled = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string pattern;
        for (uint32_t n = next(12); n > 0; --n) pattern.push_back(alphabet[next(sizeof alphabet - 1)]);
        const char *error = nullptr;
        SQRex *re = sqstd_rex_compile(pattern.c_str(), &error);
        if (!re) {
            ASSERT_NE(error, nullptr) << pattern;
            continue;
        }
        ++compiled;
        std::string subject;
        for (uint32_t n = next(16); n > 0; --n) subject.push_back("ab( )0-x"[next(8)]);
        const char *s = subject.c_str();
        const char *b = nullptr, *e = nullptr;
        if (sqstd_rex_search(re, s, &b, &e)) {
            EXPECT_TRUE(s <= b && b <= e && e <= s + subject.size()) << pattern;
            for (SQInteger g = 0; g < sqstd_rex_getsubexpcount(re); ++g) {
                SQRexMatch m;
                ASSERT_TRUE(sqstd_rex_getsubexp(re, g, &m));
                EXPECT_TRUE(m.begin >= s && m.len >= 0 && m.begin + m.len <= s + subject.size()) << pattern;
            }
        }
        sqstd_rex_match(re, s);
        sqstd_rex_free(re);
    }
    EXPECT_GT(compiled, 1000);
}

} // namespace

namespace {

// A model of the matching rule, kept apart from the engine: each element knows statically the
// element after it (across group ends), alternatives commit, and a repetition past its minimum
// stops as soon as that element fits, unless that element may match empty or there is none.
struct ModelNode {
    enum Kind { Char, Any, Bol, Eol, Group } kind = Char;
    char c = 0;
    int min = 1, max = 1;  // max -1: unbounded
    std::vector<std::vector<ModelNode *>> alts;
    ModelNode *follow = nullptr;
};

class Model {
public:
    // Builds a random pattern over a, b and '.', with groups, alternation, quantifiers and anchors.
    Model(Lcg &rng, std::string &text) : next(rng) {
        root_ = make(ModelNode::Group);
        root_->alts.push_back({});
        if (next(4) == 0) {
            root_->alts[0].push_back(make(ModelNode::Bol));
            text += "^";
        }
        sequence(root_->alts[0], text, 0);
        if (next(4) == 0) {
            root_->alts[0].push_back(make(ModelNode::Eol));
            text += "$";
        }
        link(root_, nullptr);
    }

    // End of the match of the whole pattern at p, or -1.
    int run(const std::string &s, int p, int from) {
        s_ = &s;
        from_ = from;
        return once(root_, p);
    }

private:
    ModelNode *make(ModelNode::Kind k) {
        nodes_.push_back(std::make_unique<ModelNode>());
        nodes_.back()->kind = k;
        return nodes_.back().get();
    }
    void sequence(std::vector<ModelNode *> &seq, std::string &text, int depth) {
        for (uint32_t n = 1 + next(3); n > 0; --n) {
            ModelNode *e;
            uint32_t pick = next(depth < 2 ? 7 : 5);
            if (pick < 5) {
                e = make(pick == 4 ? ModelNode::Any : ModelNode::Char);
                e->c = "abab."[pick];
                text += e->c;
            } else {
                e = make(ModelNode::Group);
                text += "(";
                for (uint32_t a = 1 + (next(3) == 0); a > 0; --a) {
                    e->alts.push_back({});
                    sequence(e->alts.back(), text, depth + 1);
                    if (a > 1) text += "|";
                }
                text += ")";
            }
            static const struct { const char *text; int min, max; } quantifiers[] = {
                {"", 1, 1}, {"", 1, 1}, {"*", 0, -1}, {"+", 1, -1}, {"?", 0, 1}, {"{1,2}", 1, 2}, {"{2}", 2, 2}};
            const auto &q = quantifiers[next(7)];
            text += q.text;
            e->min = q.min;
            e->max = q.max;
            seq.push_back(e);
        }
    }
    void link(ModelNode *group, ModelNode *after) {
        for (auto &seq : group->alts)
            for (size_t i = 0; i < seq.size(); ++i) {
                seq[i]->follow = i + 1 < seq.size() ? seq[i + 1] : after;
                if (seq[i]->kind == ModelNode::Group) link(seq[i], seq[i]->follow);
            }
    }
    int once(const ModelNode *n, int p) {
        const std::string &s = *s_;
        switch (n->kind) {
        case ModelNode::Char: return p < (int)s.size() && s[(size_t)p] == n->c ? p + 1 : -1;
        case ModelNode::Any: return p < (int)s.size() ? p + 1 : -1;
        case ModelNode::Bol: return p == from_ ? p : -1;
        case ModelNode::Eol: return p == (int)s.size() ? p : -1;
        case ModelNode::Group:
            for (const auto &seq : n->alts) {
                int q = p;
                for (const ModelNode *e : seq)
                    if ((q = repeat(e, q)) < 0) break;
                if (q >= 0) return q;
            }
            return -1;
        }
        return -1;
    }
    int repeat(const ModelNode *n, int p) {
        if (n->min == 1 && n->max == 1) return once(n, p);
        const ModelNode *stop = n->follow && n->follow->min > 0 ? n->follow : nullptr;
        int count = 0;
        while (n->max < 0 || count < n->max) {
            int q = once(n, p);
            if (q < 0) break;
            ++count;
            if (q == p) {
                count = std::max(count, n->min);
                break;
            }
            p = q;
            if (count >= n->min && stop && repeat(stop, p) >= 0) break;
        }
        return count < n->min ? -1 : p;
    }

    Lcg &next;
    std::vector<std::unique_ptr<ModelNode>> nodes_;
    ModelNode *root_;
    const std::string *s_ = nullptr;
    int from_ = 0;
};

// The engine against the model on random patterns, over subjects shorter than maxLength; how
// many of them the whole pattern matched.
int compareWithModel(uint32_t seed, int patterns, uint32_t maxLength) {
    Lcg next{seed};
    int matched = 0;
    for (int i = 0; i < patterns; ++i) {
        std::string pattern;
        Model model(next, pattern);
        for (int k = 0; k < 6; ++k) {
            std::string subject;
            for (uint32_t n = next(maxLength); n > 0; --n) subject.push_back("aabbc"[next(5)]);
            std::string expected = "null";
            for (int from = 0; from < (int)subject.size(); ++from) {
                int end = model.run(subject, from, 0);
                if (end >= 0) {
                    expected = std::to_string(from) + "," + std::to_string(end);
                    break;
                }
            }
            EXPECT_EQ(search(pattern, subject), expected) << pattern << " on \"" << subject << "\"";
            bool whole = model.run(subject, 0, 0) == (int)subject.size();
            matched += whole;
            Compiled c(pattern);
            EXPECT_EQ(sqstd_rex_match(c.rex, subject.c_str()) != 0, whole) << pattern << " on \"" << subject << "\"";
            if (::testing::Test::HasFailure()) return matched;
        }
    }
    return matched;
}

TEST(Regexp, RepetitionFollowsTheRuleOnRandomPatterns) { EXPECT_GT(compareWithModel(2024, 4000, 8), 500); }

// Long subjects make searches fail at many starts inside the same runs, where what failed
// attempts left behind is read.
TEST(Regexp, RememberedAttemptsFollowTheRuleOnRandomPatterns) { EXPECT_GT(compareWithModel(77, 1500, 60), 20); }

} // namespace
