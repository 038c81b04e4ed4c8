// The system library: environment variables, the shell, processor and calendar time, broken-down
// dates, and removing or renaming files.
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "sqstdsystem.h"
#include "stdutil.h"

namespace sqstd {
namespace {

// The name comes from stack index 2 because index 1 holds the environment the function was called
// with. An unset variable returns 0 values, so the script sees null; the tests show getenv("")
// giving null.
SQInteger sysGetenv(HSQUIRRELVM v) {
    const SQChar *name = nullptr;
    sq_getstring(v, 2, &name);
    const char *value = getenv(name);
    if (!value) return 0;
    sq_pushstring(v, value, -1);
    return 1;
}

SQInteger sysSystem(HSQUIRRELVM v) {
    const SQChar *command = nullptr;
    sq_getstring(v, 2, &command);
    // The raw status from system() is pushed without decoding. On POSIX a shell that runs "exit 3"
    // yields 768, which is 3 shifted left by 8, and the tests expect that value.
    sq_pushinteger(v, system(command));
    return 1;
}

SQInteger sysClock(HSQUIRRELVM v) {
    // clock() counts processor time, not wall time. It is divided as a double so the quotient
    // keeps its fraction before it is narrowed to SQFloat.
    sq_pushfloat(v, static_cast<SQFloat>(static_cast<double>(clock()) / CLOCKS_PER_SEC));
    return 1;
}

SQInteger sysTime(HSQUIRRELVM v) {
    sq_pushinteger(v, static_cast<SQInteger>(time(nullptr)));
    return 1;
}

SQInteger sysRemove(HSQUIRRELVM v) {
    const SQChar *path = nullptr;
    sq_getstring(v, 2, &path);
    // unlink, not remove: a directory is never deleted by this call.
    if (unlink(path) != 0) return sq_throwerror(v, "remove() failed");
    return 0;
}

SQInteger sysRename(HSQUIRRELVM v) {
    const SQChar *from = nullptr, *to = nullptr;
    sq_getstring(v, 2, &from);
    sq_getstring(v, 3, &to);
    // Both paths come from stack indexes 2 and 3. A missing source makes rename fail, and that
    // becomes an exception.
    if (rename(from, to) != 0) return sq_throwerror(v, "rename() failed");
    return 0;
}

// The target table must be on top of the stack. After the key and value are pushed it sits at -3,
// and sq_newslot pops both, leaving the table on top again so the calls can be chained.
void setField(HSQUIRRELVM v, const char *name, SQInteger value) {
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, value);
    sq_newslot(v, -3, SQFalse);
}

SQInteger sysDate(HSQUIRRELVM v) {
    // Stack index 1 is the environment, so a top above 1 means a time argument was passed; without
    // one the current time is used. Only the character code 'u' in argument 3 selects UTC; any
    // other value, or none, means local time.
    time_t t = sq_gettop(v) > 1 ? static_cast<time_t>(getIntegerArg(v, 2)) : time(nullptr);
    bool utc = sq_gettop(v) > 2 && getIntegerArg(v, 3) == 'u';
    struct tm tm;
    // The reentrant calls return null when the time cannot be broken down. The error is raised
    // before any table is pushed.
    if (!(utc ? gmtime_r(&t, &tm) : localtime_r(&t, &tm))) return sq_throwerror(v, "date out of range");
    sq_newtable(v);
    setField(v, "sec", tm.tm_sec);
    setField(v, "min", tm.tm_min);
    setField(v, "hour", tm.tm_hour);
    setField(v, "day", tm.tm_mday);
    // The month is 0-based while the day is 1-based. For date(-1, 'u') this gives month 11, day
    // 31, so the date is December 31, 1969.
    setField(v, "month", tm.tm_mon);
    // The year is widened to SQInteger before 1900 is added, so that the addition happens outside
    // int.
    setField(v, "year", static_cast<SQInteger>(tm.tm_year) + 1900);
    setField(v, "wday", tm.tm_wday);
    setField(v, "yday", tm.tm_yday);
    return 1;
}

// Each entry gives the script name, the native function, a parameter count that includes the
// environment, and a type mask whose "." accepts any environment. For date, -1 requires at least
// one value, and the mask checks only the first three. The tests show date(0, 'u', 99) is still
// accepted. The trailing all-null entry marks the end of the table.
const SQRegFunction kSystemFunctions[] = {
    {"getenv", sysGetenv, 2, ".s"},
    {"system", sysSystem, 2, ".s"},
    {"clock", sysClock, 0, nullptr},
    {"time", sysTime, 1, nullptr},
    {"date", sysDate, -1, ".nn"},
    {"remove", sysRemove, 2, ".s"},
    {"rename", sysRename, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace
} // namespace sqstd

extern "C" SQInteger sqstd_register_systemlib(HSQUIRRELVM v) {
    // The functions are registered into whatever table is on top of the stack. The test fixture
    // pushes the root table first and pops it afterwards.
    sqstd::registerFunctions(v, sqstd::kSystemFunctions);
    return SQ_OK;
}
