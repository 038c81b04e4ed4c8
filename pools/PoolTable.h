// CPoolTable: the one fixed table behind every entity table and the script host's tables of
// scripts, timers and sockets: slots indexed by id, the record count, the free-id hint of
// automatic ids, lookups and removal.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "RefCounter.h"

// Slots ids 0..Slots-1; automatic ids run from FirstAutoID upward (FirstAutoID ==
// Slots: the table has none). Records of a reference-counted type leave the table
// by dropping its reference, any other record is deleted at once.
template <class TRecord, uint32_t Slots, uint32_t FirstAutoID>
class CPoolTable {
	static_assert(FirstAutoID <= Slots);

public:
	static constexpr uint32_t kSlots = Slots;

	// A record under the free-id hint. The arguments go to the record's constructor
	// before the id. Null when no automatic id is free or memory runs out.
	template <class... Args>
	TRecord* NewAuto(Args... args)
	{
		if (m_uiLastFreeID >= Slots)
			return nullptr;
		return New(m_uiLastFreeID, args...);
	}

	// A record under the given id; null for an id out of range, an occupied slot
	// (the slot's record is kept) or no memory.
	template <class... Args>
	TRecord* New(uint32_t id, Args... args)
	{
		if (id >= Slots || m_pSlots[id])
			return nullptr;
		TRecord* pRecord = new (std::nothrow) TRecord(args..., id);
		if (!pRecord)
			return nullptr;
		if (!Adopt(pRecord)) {
			Release(pRecord);
			return nullptr;
		}
		return pRecord;
	}

	// Places a record made elsewhere under its own id, for a record whose constructor
	// runs code that may itself fill the slot. False for an id out of range or an
	// occupied slot; the record then stays the caller's.
	bool Adopt(TRecord* pRecord)
	{
		uint32_t id = pRecord->GetID();
		if (id >= Slots || m_pSlots[id])
			return false;
		m_pSlots[id] = pRecord;
		++m_uiCount;
		if (id == m_uiLastFreeID)
			AdvanceHint(id);
		return true;
	}

	TRecord* Find(uint32_t id) const { return id < Slots ? m_pSlots[id] : nullptr; }

	// Clears the slot and returns its record, which the caller then passes to
	// Release; null for a free slot or an id out of range.
	TRecord* Take(uint32_t id)
	{
		TRecord* pRecord = Find(id);
		if (!pRecord)
			return nullptr;
		m_pSlots[id] = nullptr;
		--m_uiCount;
		if (id < m_uiLastFreeID && id >= FirstAutoID)
			m_uiLastFreeID = id;
		return pRecord;
	}

	// Take, only while the slot still holds that very record.
	TRecord* Take(const TRecord* pRecord)
	{
		if (!pRecord || Find(pRecord->GetID()) != pRecord)
			return nullptr;
		return Take(pRecord->GetID());
	}

	static void Release(TRecord* pRecord)
	{
		if constexpr (std::is_base_of_v<IRefCounter, TRecord>)
			static_cast<IRefCounter*>(pRecord)->Drop();
		else
			delete pRecord;
	}

	bool Remove(uint32_t id)
	{
		TRecord* pRecord = Take(id);
		if (!pRecord)
			return false;
		Release(pRecord);
		return true;
	}

	// Only while the slot still holds that very record.
	bool Remove(const TRecord* pRecord)
	{
		TRecord* pTaken = Take(pRecord);
		if (!pTaken)
			return false;
		Release(pTaken);
		return true;
	}

	void RemoveAll()
	{
		for (uint32_t id = 0; id < Slots && m_uiCount; ++id)
			Remove(id);
		m_uiCount = 0;
		m_uiLastFreeID = FirstAutoID;
	}

	uint32_t Count() const { return m_uiCount; }
	uint32_t LastFreeID() const { return m_uiLastFreeID; }

	// The record with the lowest id that satisfies pred; the scan stops once it has
	// seen Count() records. The count and each slot are read afresh at every step, so
	// pred may add or remove records: one added above the current id is still seen,
	// and a removal behind the scan can end it before the last record.
	template <class Pred>
	TRecord* FindFirst(Pred pred) const
	{
		uint32_t seen = 0;
		for (uint32_t id = 0; id < Slots && seen < m_uiCount; ++id) {
			TRecord* pRecord = m_pSlots[id];
			if (!pRecord)
				continue;
			++seen;
			if (pred(pRecord))
				return pRecord;
		}
		return nullptr;
	}

	// Visits every record by ascending id, as FindFirst scans: fn may add or remove
	// records, and a record it removes is never touched again.
	template <class Fn>
	void ForEach(Fn fn) const
	{
		FindFirst([&](TRecord* pRecord) {
			fn(pRecord);
			return false;
		});
	}

private:
	void AdvanceHint(uint32_t id)
	{
		uint32_t next = id + 1;
		while (next < Slots && m_pSlots[next])
			++next;
		m_uiLastFreeID = next;
	}

	TRecord* m_pSlots[Slots] = {};
	uint32_t m_uiCount = 0;
	uint32_t m_uiLastFreeID = FirstAutoID;
};
