// A thread of execution (the object behind HSQUIRRELVM): its register stack, call frames and
// try blocks, and the operations of the language that may call back into scripts.
#pragma once

#include "objects.h"

#include <string>

namespace sqi {

constexpr SQInteger kMaxNestedCalls = 100;      // native <-> script transitions
constexpr SQInteger kMaxFrames = 250000;        // script recursion
constexpr SQInteger kSuspendCode = -666;        // what sq_suspendvm returns

struct Frame {
    const Instr *pc;
    GcObject *fn;         // Closure or NativeFn (kept alive by the caller's register)
    Value hold;           // keeps fn alive when the caller's register is reused
    uint32_t base;        // absolute register of `this`
    uint32_t caller_top;
    int32_t ret;          // absolute register for the result, -1 for none
    uint16_t ntry;
    uint8_t exits;        // returning leaves the interpreter loop
    uint8_t ctor;         // constructor frame: yields its this
    uint8_t foreach_gen;  // generator driven by foreach
    Generator *gen;       // generator frame
};

}  // namespace sqi

struct SQVM : sqi::GcObject {
    sqi::Shared *sh;
    sqi::Value *regs = nullptr;
    SQInteger cap = 0;
    SQInteger top = 0;
    SQInteger api_base = 0;  // base of the API window
    std::vector<sqi::Frame> frames;
    std::vector<sqi::Handler> trys;
    sqi::Cell *open_cells = nullptr;
    sqi::Value globals;
    sqi::Value error;
    sqi::Value body;            // the function of a script thread
    void *foreign = nullptr;
    SQRELEASEHOOK release = nullptr;
    SQInteger nested = 0;       // native transitions in progress
    SQInteger loops = 0;        // interpreter loops running on this thread
    bool suspended = false;
    SQInteger resume_reg = -1;  // register receiving the wake-up value
    bool throw_on_wake = false;
    bool in_handler = false, in_hook = false;

    explicit SQVM(sqi::Shared *s);
    ~SQVM();

    void grow(SQInteger need);
    void push(const sqi::Value &v) {
        if (top >= cap) return push_grown(v);
        regs[top++] = v;
    }
    void push_grown(const sqi::Value &v);  // v may be a register, which growing moves
    void pop(SQInteger n = 1) {
        while (n-- > 0) regs[--top].clear();
    }
    sqi::Value &peek(SQInteger n = -1) { return regs[top + n]; }

    // errors: set `error` and return false
    bool fail(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    bool fail_index(const sqi::Value &key);
    bool fail_param(SQInteger n, SQInteger mask, sqi::Tag got);
    bool bind_env(sqi::Value &env, const sqi::Value &fn);  // the BindEnv instruction
    std::string show(const sqi::Value &v);  // message rendering of a value

    // language operations (may run scripts)
    bool get(const sqi::Value &self, const sqi::Value &key, sqi::Value &out, bool raw = false, bool report = true);
    bool set(const sqi::Value &self, const sqi::Value &key, const sqi::Value &val, bool report = true);
    bool newslot(const sqi::Value &self, const sqi::Value &key, const sqi::Value &val, bool is_static);
    bool remove(const sqi::Value &self, const sqi::Value &key, sqi::Value &out);
    bool get_name(const sqi::Value &self, sqi::Closure *fn, const sqi::Value &key, sqi::Value &out);
    bool set_name(const sqi::Value &self, sqi::Closure *fn, const sqi::Value &key, const sqi::Value &val);
    bool builtin(const sqi::Value &self, const sqi::Value &key, sqi::Value &out);
    bool arith(int op, const sqi::Value &a, const sqi::Value &b, sqi::Value &out);
    bool bitwise(int op, const sqi::Value &a, const sqi::Value &b, sqi::Value &out);
    bool negate(const sqi::Value &a, sqi::Value &out);
    bool compare(const sqi::Value &a, const sqi::Value &b, SQInteger &res);
    bool less(int kind, const sqi::Value &a, const sqi::Value &b, bool &res);
    bool equal(const sqi::Value &a, const sqi::Value &b) const;
    bool tostr(const sqi::Value &v, sqi::Value &out);
    bool type_of(const sqi::Value &v, sqi::Value &out);
    bool clone(const sqi::Value &v, sqi::Value &out);
    bool concat(const sqi::Value &a, const sqi::Value &b, sqi::Value &out);
    bool meta(const sqi::Value &o, sqi::Meta m, sqi::Value &fn);
    // Calls fn with the n values on top of the stack (this first), pops them.
    bool call_top(const sqi::Value &fn, SQInteger n, sqi::Value &out, bool raise = false);

    // calls: the n arguments (this first) start at absolute register base and stay there
    bool call(const sqi::Value &fn, SQInteger n, SQInteger base, sqi::Value &out, bool raise);
    bool call_native(sqi::NativeFn *f, SQInteger n, SQInteger base, sqi::Value &out, bool &suspend);
    bool run(sqi::Closure *fn, SQInteger n, SQInteger base, sqi::Value &out, bool raise);
    bool resume_gen(sqi::Generator *g, sqi::Value &out, bool raise);
    bool wake(sqi::Value &out, bool raise);
    void report(const sqi::Value &err);  // runs the error handler
    void begin_interrupt(bool raise);
    void report_interrupt();
    void debug_event(SQInteger type, SQInteger line);

    sqi::Cell *capture(SQInteger reg);
    void close_cells(SQInteger from);
    void leave_frame();
    void drop_frames();  // every frame, without running anything
    void reset();

private:
    bool interpret(SQInteger exit_depth, sqi::Value &out, bool raise, bool pending_throw);
};

namespace sqi {
void open_baselib(SQVM *v);
bool compile(SQVM *v, const char *src, SQInteger len, const char *source, bool raise, Value &out);
Value delegate_of(Shared *sh, Tag t);
std::string format_float(SQFloat f);
SQObjectType api_type(Tag t);
}  // namespace sqi
