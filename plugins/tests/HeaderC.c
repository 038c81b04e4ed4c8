/* The public plug-in header compiled as C, its layout asserts included. */
#include "plugin.h"

size_t PluginTableSizeInC(void)
{
    return sizeof(ServerFuncTable);
}

size_t PluginSlotOffsetInC(int slot)
{
    static const size_t offsets[] = {
#define SLOT_OFFSET(slot, result, name, params) offsetof(ServerFuncTable, name),
        PLUGIN_SERVER_FUNCS(SLOT_OFFSET, SLOT_OFFSET)
#undef SLOT_OFFSET
    };
    return slot >= 0 && slot < PLUGIN_SERVER_FUNC_COUNT ? offsets[slot] : (size_t)-1;
}
