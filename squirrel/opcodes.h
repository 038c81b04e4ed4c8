// The instruction set of the interpreter. Registers are numbered from the frame base, where
// register 0 holds `this`; K[n] is constant n of the function. For the arithmetic and comparison
// instructions x = 1 means operand c names a constant instead of a register. A 16-bit field names
// the first 65,536 constants; a later one is loaded by LoadK (a 32-bit index) into a register, and
// the instruction takes its register form (GetIndex for GetField, Slot for SlotK, x = 0, ...).
#pragma once

#include <cstdint>

#define SQI_OPS(X)                                                                         \
    X(LoadK)       /* a u      R[a] = K[u]                                          */     \
    X(LoadI)       /* a s      R[a] = integer s                                     */     \
    X(LoadF)       /* a fl     R[a] = float fl                                      */     \
    X(LoadB)       /* a x      R[a] = x != 0                                        */     \
    X(LoadNull)    /* a b      R[a .. a+b-1] = null                                 */     \
    X(LoadRoot)    /* a        R[a] = the function's root table                     */     \
    X(Mov)         /* a b      R[a] = R[b]                                          */     \
    X(GetCell)     /* a b      R[a] = captured variable b                           */     \
    X(SetCell)     /* a b      captured variable a = R[b]                           */     \
    X(GetField)    /* a b c    R[a] = R[b].K[c]                                     */     \
    X(GetIndex)    /* a b c    R[a] = R[b][R[c]]                                    */     \
    X(SetField)    /* a b c    R[a].K[b] = R[c]                                     */     \
    X(SetIndex)    /* a b c    R[a][R[b]] = R[c]                                    */     \
    X(GetName)     /* a u      R[a] = name K[u] (this, then the root table)         */     \
    X(SetName)     /* a u      name K[u] = R[a]                                     */     \
    X(Slot)        /* a b c    R[a][R[b]] <- R[c]                                   */     \
    X(SlotK)       /* a b c    R[a][K[b]] <- R[c]                                   */     \
    X(Delete)      /* a b c    R[a] = delete R[b][R[c]]                             */     \
    X(Method)      /* a b c    R[a] = R[b].K[c]; R[a+1] = R[b]                      */     \
    X(MethodX)     /* a b c    R[a] = R[b][R[c]]; R[a+1] = R[b]                     */     \
    X(Call)        /* a b      R[a] = R[a](R[a+1] .. R[a+b]); b counts this         */     \
    X(TailCall)    /* a b      like Call, reusing the frame when it can             */     \
    X(Ret)         /* a x      return x ? R[a] : null                               */     \
    X(Add) X(Sub) X(Mul) X(Div) X(Mod)                                                     \
    X(Eq) X(Ne) X(Lt) X(Le) X(Gt) X(Ge) X(Cmp3)                                            \
    X(BAnd) X(BOr) X(BXor) X(Shl) X(Shr) X(UShr)                                           \
    X(Neg) X(Not) X(BNot) X(TypeOf) X(Clone) X(Resume)  /* a b  R[a] = op R[b]  */         \
    X(IncL)        /* a s      R[a] += s                                            */     \
    X(PostIncL)    /* a b x    R[a] = R[b]; R[b] += x ? -1 : 1                      */     \
    X(Jmp)         /* s        pc += s                                              */     \
    X(JmpIfNot)    /* a s      if R[a] is false, pc += s                            */     \
    X(JmpIf)       /* a s      if R[a] is true, pc += s                             */     \
    X(TestCmp)     /* a b x    if !(R[a] cmp(x) R[b]) take the jump that follows    */     \
    X(MakeClosure) /* a u      R[a] = closure of child u; defaults in R[a ..]       */     \
    X(Close)       /* a        close captured variables from R[a] up                */     \
    X(NewTable)    /* a u      R[a] = {} with room for u                            */     \
    X(NewArray)    /* a u      R[a] = [] with room for u                            */     \
    X(Push)        /* a b      R[a].append(R[b])                                    */     \
    X(NewClass)    /* a b c x  R[a] = class; x&1 base R[b], x&2 attributes R[c]     */     \
    X(AddMember)   /* a b c x  class R[a]: R[b] = R[c]; x&1 static, x&2 attrs R[c+1] */    \
    X(Base)        /* a        R[a] = base class of the running method              */     \
    X(InstanceOf)  /* a b c    R[a] = R[b] instanceof R[c]                          */     \
    X(In)          /* a b c    R[a] = R[b] in R[c]                                  */     \
    X(ForEach)     /* a b c    next of R[a] (state R[a+1]) into R[b], R[c]; then the exit jump */ \
    X(Try)         /* a s      on an exception: R[a] = it, pc += s                  */     \
    X(EndTry)      /* a        leave a try blocks                                   */     \
    X(Throw)       /* a                                                             */     \
    X(Yield)       /* a x      yield x ? R[a] : null                                */     \
    X(Line)        /* u        line event for the debug hook                        */     \
    X(Nop)                                                                                 \
    X(BindEnv)     /* a b      R[a] = closure R[b] bound to the environment R[a]    */

namespace sqi {
enum Op : uint8_t {
#define SQI_OP_ENUM(n) OP_##n,
    SQI_OPS(SQI_OP_ENUM)
#undef SQI_OP_ENUM
    OP_COUNT_
};
enum Cmp : uint8_t { CMP_EQ, CMP_NE, CMP_LT, CMP_LE, CMP_GT, CMP_GE };
}  // namespace sqi
