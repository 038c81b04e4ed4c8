// The lexer: keywords, operators, numbers (greedy scan, wrapping decimals, octal, hex), strings
// with escapes, verbatim strings, character constants and the three comment forms.
#include "lex.h"

#include <cstdlib>
#include <cstring>

namespace sqi {

namespace {
// Maps each keyword's spelling to its token, and serves both directions: spelling to token in
// next() and token to spelling in keyword_text().
struct Word {
    const char *text;
    int tok;
};
// Order does not affect lookups, because both searches scan the whole table and stop at the first
// match.
const Word kWords[] = {
    {"base", K_BASE}, {"break", K_BREAK}, {"case", K_CASE}, {"catch", K_CATCH}, {"class", K_CLASS},
    {"clone", K_CLONE}, {"const", K_CONST}, {"constructor", K_CONSTRUCTOR}, {"continue", K_CONTINUE},
    {"default", K_DEFAULT}, {"delete", K_DELETE}, {"do", K_DO}, {"else", K_ELSE}, {"enum", K_ENUM},
    {"extends", K_EXTENDS}, {"false", K_FALSE}, {"for", K_FOR}, {"foreach", K_FOREACH},
    {"function", K_FUNCTION}, {"if", K_IF}, {"in", K_IN}, {"instanceof", K_INSTANCEOF},
    {"local", K_LOCAL}, {"null", K_NULL}, {"resume", K_RESUME}, {"return", K_RETURN},
    {"static", K_STATIC}, {"switch", K_SWITCH}, {"this", K_THIS}, {"throw", K_THROW}, {"true", K_TRUE},
    {"try", K_TRY}, {"typeof", K_TYPEOF}, {"while", K_WHILE}, {"yield", K_YIELD},
    {"__LINE__", K_LINE}, {"__FILE__", K_FILE}, {"rawcall", K_RAWCALL},
};

// Identifiers are ASCII only, so a byte of a UTF-8 letter fails name_start and comes back from
// next() as a stray byte.
bool name_start(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool name_char(int c) { return name_start(c) || (c >= '0' && c <= '9'); }
bool digit(int c) { return c >= '0' && c <= '9'; }
// Returns the digit's value 0 to 15, or -1 for any other character, and callers use the -1 as
// their stop test.
int hexdigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Appends code point cp as UTF-8 in one to four bytes, chosen by its size; for example 0xE9 takes
// the two-byte branch and becomes 0xC3 (0xC0 | 0xE9 >> 6) then 0xA9 (0x80 | 0xE9 & 0x3F).
void put_utf8(std::string &s, unsigned long cp) {
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | ((cp >> 18) & 0x07));
        s += (char)(0x80 | ((cp >> 12) & 0x3F));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
}
}  // namespace

// The first character of the source is column 0, the first of every later line column 1.
Lexer::Lexer(const char *src, SQInteger len) : src_(src), len_((SQInteger)strnlen(src, (size_t)len)) {
    // len_ already stops at the first NUL byte within len, so an embedded zero ends the source;
    // this call loads the first lookahead, which next() expects to find in ch_.
    advance();
    col_ = 0;
}

// Reverse lookup used for messages; any token that is not a keyword gives nullptr.
const char *Lexer::keyword_text(int tok) {
    for (const Word &w : kWords)
        if (w.tok == tok) return w.text;
    return nullptr;
}

bool Lexer::block_comment() {
    for (;;) {
        if (ch_ < 0) return false;
        if (ch_ == '*') {
            advance();
            if (ch_ == '/') { advance(); return true; }
        } else if (ch_ == '\n') {  // the column keeps counting through a comment's lines
            line_++;
            advance();
        } else {
            advance();
        }
    }
}

// Two-character operators: when the lookahead is `second`, consume it and return `yes`.
#define PAIR(second, yes) if (ch_ == (second)) { advance(); return (yes); }

// Returns the next token after skipping whitespace and the three comment forms, leaving a name,
// string or number in text_, ival_ or fval_; each pass of the loop refreshes tokline_, so
// token_line() is the line where the returned token starts rather than where skipping began.
int Lexer::next() {
    // nl_ is cleared for each token and set only by a bare newline here; newlines inside a block
    // comment bump line_ but leave nl_ alone.
    nl_ = false;
    for (;;) {
        tokline_ = line_;
        int c = ch_;
        switch (c) {
        case -1: return T_EOF;
        case ' ': case '\t': case '\r': advance(); continue;
        // col_ is set to 1 after advance() has already read the first character of the new line,
        // so that character is column 1.
        case '\n': line_++; nl_ = true; advance(); col_ = 1; continue;
        case '#': while (ch_ != '\n' && ch_ >= 0) advance(); continue;
        case '/':
            advance();
            if (ch_ == '*') { advance(); if (!block_comment()) return fail("missing \"*/\" in comment"); continue; }
            if (ch_ == '/') { while (ch_ != '\n' && ch_ >= 0) advance(); continue; }
            PAIR('=', T_DIVEQ);
            PAIR('>', T_ATTR_CLOSE);
            return '/';
        case '=': advance(); PAIR('=', T_EQ); return '=';
        // The longest match wins: "<=>" is tried before "<=", then "<-", "<<" and "</".
        case '<':
            advance();
            if (ch_ == '=') { advance(); PAIR('>', T_CMP3); return T_LE; }
            PAIR('-', T_NEWSLOT);
            PAIR('<', T_SHL);
            PAIR('/', T_ATTR_OPEN);
            return '<';
        case '>':
            advance();
            PAIR('=', T_GE);
            // ">>>" is the unsigned shift and ">>" the signed one; ">=" was already ruled out just
            // above.
            if (ch_ == '>') { advance(); PAIR('>', T_USHR); return T_SHR; }
            return '>';
        case '!': advance(); PAIR('=', T_NE); return '!';
        // Only an @ directly followed by a double quote starts a verbatim string; string_literal's
        // first advance then skips that quote.
        case '@': advance(); if (ch_ == '"') return string_literal('"', true); return '@';
        case '"': case '\'': return string_literal(c, false);
        case '.':
            advance();
            if (ch_ != '.') return '.';
            advance();
            // Exactly one or three dots form a token, and two dots are a lexical error.
            if (ch_ != '.') return fail("invalid token '..'");
            advance();
            return T_ELLIPSIS;
        case '&': advance(); PAIR('&', T_AND); return '&';
        case '|': advance(); PAIR('|', T_OR); return '|';
        case ':': advance(); PAIR(':', T_SCOPE); return ':';
        case '*': advance(); PAIR('=', T_MULEQ); return '*';
        case '%': advance(); PAIR('=', T_MODEQ); return '%';
        case '-': advance(); PAIR('=', T_SUBEQ); PAIR('-', T_DEC); return '-';
        case '+': advance(); PAIR('=', T_ADDEQ); PAIR('+', T_INC); return '+';
        case '{': case '}': case '(': case ')': case '[': case ']': case ';': case ',': case '?':
        case '^': case '~':
            advance();
            return c;
        default:
            if (digit(c)) return number();
            if (name_start(c)) {
                text_.clear();
                while (name_char(ch_)) { text_ += (char)ch_; advance(); }
                for (const Word &w : kWords)  // the first letter rules out most words cheaply
                    if (w.text[0] == text_[0] && text_ == w.text) return w.tok;
                return T_NAME;
            }
            // Control bytes are invisible in an editor, so they get an error of their own; any other
            // stray byte ($, `, a byte of a UTF-8 letter) is a token no rule accepts, and the parser
            // reports what it expected there.
            if (c < 0x20 || c == 0x7F) return fail("unexpected character");
            // ch_ holds the byte as unsigned char, so stray bytes 0x80 to 0xFF return as 128 to
            // 255, below T_NAME = 256, and are never mistaken for a multi-character token.
            advance();
            return c;
        }
    }
}
#undef PAIR

// Reads a literal opened by quote and leaves the decoded bytes in text_. Verbatim strings keep
// backslashes as written, may span lines and write a quote as two quotes; other literals decode
// escapes and reject a raw newline.
int Lexer::string_literal(int quote, bool verbatim) {
    text_.clear();
    advance();
    for (;;) {
        if (ch_ < 0) return fail("unfinished string");
        if (ch_ == quote) {
            advance();
            if (verbatim && ch_ == '"') {  // "" inside a verbatim string
                text_ += '"';
                advance();
                continue;
            }
            break;
        }
        if (ch_ == '\n') {
            if (!verbatim) return fail("newline in a constant");
            text_ += '\n';
            line_++;
            advance();  // as in comments, the column is not reset
            continue;
        }
        if (ch_ != '\\' || verbatim) {
            text_ += (char)ch_;
            advance();
            continue;
        }
        advance();
        int e = ch_;
        switch (e) {
        case 'x': case 'u': case 'U': {
            int maxdigits = e == 'x' ? 2 : (e == 'u' ? 4 : 8);
            advance();
            if (hexdigit(ch_) < 0) return fail("hexadecimal number expected");
            unsigned long v = 0;
            for (int n = 0; n < maxdigits && hexdigit(ch_) >= 0; n++) {
                v = v * 16 + (unsigned long)hexdigit(ch_);
                advance();
            }
            if (e == 'x') text_ += (char)v;
            else put_utf8(text_, v);
            // This uses continue rather than break because the digit loop already advanced past
            // the escape, while the single-letter cases below share the advance() after the
            // switch.
            continue;
        }
        case 't': text_ += '\t'; break;
        case 'a': text_ += '\a'; break;
        case 'b': text_ += '\b'; break;
        case 'n': text_ += '\n'; break;
        case 'r': text_ += '\r'; break;
        case 'v': text_ += '\v'; break;
        case 'f': text_ += '\f'; break;
        case '0': text_ += '\0'; break;
        case '\\': case '"': case '\'': text_ += (char)e; break;
        default: return fail("unrecognised escaper char");
        }
        advance();
    }
    // A single-quoted literal is a character constant and must decode to exactly one byte, so a
    // two-byte UTF-8 letter is too long; the byte is sign-extended, so '\xFF' yields -1.
    if (quote == '\'') {
        if (text_.empty()) return fail("empty constant");
        if (text_.size() > 1) return fail("constant too long");
        ival_ = (signed char)text_[0];
        return T_INT;
    }
    return T_STRING;
}

// Reads a number that starts at a digit: "0x" reads hex, a 0 followed by 0 to 7 reads octal (where
// a later 8 or 9 is an error), and anything else is decimal, either integer or float.
int Lexer::number() {
    int first = ch_;
    advance();
    if (first == '0' && (ch_ == 'x' || ch_ == 'X')) {
        advance();
        uint64_t v = 0;
        int n = 0;
        for (; hexdigit(ch_) >= 0; n++) {
            v = v * 16 + (uint64_t)hexdigit(ch_);
            advance();
        }
        // The count is checked only after the loop, so v may already have wrapped; more than 16
        // hex digits would not fit in 64 bits.
        if (n > 16) return fail("too many digits for an Hex number");
        ival_ = (SQInteger)v;
        return T_INT;
    }
    // "08" and "09" skip this branch and are read as decimal.
    if (first == '0' && ch_ >= '0' && ch_ <= '7') {
        uint64_t v = 0;
        while (digit(ch_)) {
            if (ch_ > '7') return fail("invalid octal number");
            v = v * 8 + (uint64_t)(ch_ - '0');
            advance();
        }
        ival_ = (SQInteger)v;
        return T_INT;
    }
    // swallow digits, points and exponents; the longest valid prefix is the number
    std::string s(1, (char)first);
    for (;;) {
        if (digit(ch_) || ch_ == '.') {
            s += (char)ch_;
            advance();
        } else if (ch_ == 'e' || ch_ == 'E') {
            s += (char)ch_;
            advance();
            if (ch_ == '+' || ch_ == '-') { s += (char)ch_; advance(); }
            // An 'e' must be followed by a digit, after an optional sign, or the whole number
            // fails, so "1e" and "1e+" are errors.
            if (!digit(ch_)) return fail("exponent expected");
        } else {
            break;
        }
    }
    // Finds the longest valid prefix of s: digits, an optional fraction, then an optional
    // exponent. For "12e3", intend is 2, the exponent makes it a float, and strtod reads "12e3" as
    // 12000.
    size_t i = 0;
    while (i < s.size() && digit(s[i])) i++;
    size_t intend = i;
    bool isfloat = false;
    if (i < s.size() && s[i] == '.') {
        isfloat = true;
        i++;
        while (i < s.size() && digit(s[i])) i++;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) j++;
        if (j < s.size() && digit(s[j])) {
            while (j < s.size() && digit(s[j])) j++;
            i = j;
            isfloat = true;
        }
    }
    if (!isfloat) {
        uint64_t v = 0;
        // Integers accumulate in uint64_t and wrap on overflow before the cast, so no decimal
        // literal is rejected for its size.
        for (size_t k = 0; k < intend; k++) v = v * 10 + (uint64_t)(s[k] - '0');
        ival_ = (SQInteger)v;
        return T_INT;
    }
    // strtod sees only the prefix found above, for example "1.5" out of a scanned "1.5.2".
    fval_ = (SQFloat)strtod(s.substr(0, i).c_str(), nullptr);
    return T_FLOAT;
}

}  // namespace sqi
