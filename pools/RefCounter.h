// IRefCounter: an intrusive reference count, so that an event call can keep a record
// alive after its table has let go of it.
#pragma once

#include <atomic>
#include <cstdint>

class IRefCounter {
public:
	IRefCounter() = default;
	IRefCounter(const IRefCounter&) = delete;
	IRefCounter& operator=(const IRefCounter&) = delete;
	virtual ~IRefCounter() = default;

	void Grab() const { m_iRefCount.fetch_add(1, std::memory_order_relaxed); }

	// Deletes the whole object at the last reference; true when it did.
	bool Drop() const;

	int32_t GetRefCount() const { return m_iRefCount.load(std::memory_order_relaxed); }

private:
	mutable std::atomic<int32_t> m_iRefCount{1};
};
