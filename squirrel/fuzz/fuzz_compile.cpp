// libFuzzer target: any input given to the compiler yields a function or a compile error.
#include <squirrel.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    HSQUIRRELVM v = sq_open(256);
    if (SQ_SUCCEEDED(sq_compilebuffer(v, (const SQChar *)data, (SQInteger)size, "fuzz", SQFalse))) sq_pop(v, 1);
    sq_close(v);
    return 0;
}
