// The last Drop of a reference-counted object deletes it.
#include "RefCounter.h"

bool IRefCounter::Drop() const
{
	if (m_iRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
		return false;
	delete this;
	return true;
}
