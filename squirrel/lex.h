// The lexer: source bytes to tokens, with the line and column the compiler reports errors at.
#pragma once

#include <squirrel.h>

#include <string>

namespace sqi {

enum Tok : int {
    T_EOF = 0,
    // single-character tokens are their own character code
    T_NAME = 256, T_STRING, T_INT, T_FLOAT,
    T_EQ, T_NE, T_LE, T_GE, T_CMP3, T_AND, T_OR, T_NEWSLOT, T_SHL, T_SHR, T_USHR, T_INC, T_DEC,
    T_ADDEQ, T_SUBEQ, T_MULEQ, T_DIVEQ, T_MODEQ, T_SCOPE, T_ELLIPSIS, T_ATTR_OPEN, T_ATTR_CLOSE,
    // keywords
    K_BASE, K_BREAK, K_CASE, K_CATCH, K_CLASS, K_CLONE, K_CONST, K_CONSTRUCTOR, K_CONTINUE, K_DEFAULT,
    K_DELETE, K_DO, K_ELSE, K_ENUM, K_EXTENDS, K_FALSE, K_FOR, K_FOREACH, K_FUNCTION, K_IF, K_IN,
    K_INSTANCEOF, K_LOCAL, K_NULL, K_RESUME, K_RETURN, K_STATIC, K_SWITCH, K_THIS, K_THROW, K_TRUE,
    K_TRY, K_TYPEOF, K_WHILE, K_YIELD, K_LINE, K_FILE, K_RAWCALL,
};

class Lexer {
public:
    Lexer(const char *src, SQInteger len);
    int next();  // the next token; -1 on a lexical error (see error())
    const std::string &error() const { return err_; }
    const std::string &text() const { return text_; }  // name or string value
    SQInteger int_value() const { return ival_; }
    SQFloat float_value() const { return fval_; }
    SQInteger line() const { return line_; }      // position of the lookahead character
    SQInteger column() const { return col_; }
    SQInteger token_line() const { return tokline_; }
    bool newline_before() const { return nl_; }   // a line break (not inside /* */) precedes the token
    static const char *keyword_text(int tok);

private:
    const char *src_;
    SQInteger len_, pos_ = 0;
    int ch_ = 0;  // lookahead, -1 at the end
    SQInteger line_ = 1, col_ = 0, tokline_ = 1;
    bool nl_ = false;
    std::string text_, err_;
    SQInteger ival_ = 0;
    SQFloat fval_ = 0;

    void advance() {
        if (pos_ < len_) {
            ch_ = (unsigned char)src_[pos_++];
            col_++;
        } else {
            if (ch_ != -1) col_++;  // the end counts as one column past the last character
            ch_ = -1;
        }
    }
    int fail(const char *msg) {
        err_ = msg;
        return -1;
    }
    int string_literal(int quote, bool verbatim);
    int number();
    bool block_comment();
};

}  // namespace sqi
