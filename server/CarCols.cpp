// The per-model colour lists and their random pair draw.
#include "CarCols.h"

#include <new>

#include "WorldRandom.h"

// Indexed by model minus 130, so model 130 is slot 0 and model 239 is slot 109; a null slot means
// the model has no list.
CCarCols* CCarColManager::m_CarCols[CARCOLS_MODELS];
// Counts the non-null slots: New raises it and RemoveAll sets it back to 0.
uint8_t CCarColManager::m_ucCols = 0;

void CCarCols::AddColour(uint8_t ucColour1, uint8_t ucColour2)
{
	// Pairs past the fiftieth are dropped without notice.
	if (m_ucCount >= CARCOLS_MAX_PAIRS)
		return;
	m_ucColour1[m_ucCount] = ucColour1;
	m_ucColour2[m_ucCount] = ucColour2;
	++m_ucCount;
}

void CCarCols::GenerateRandCol()
{
	// An empty list keeps its old pick; otherwise the pick is the draw modulo the count, so 3
	// pairs give 0 to 2.
	if (m_ucCount)
		m_ucPicked = static_cast<uint8_t>(WorldRandom::Next() % m_ucCount);
}

static bool InRange(uint8_t ucModel)
{
	// The first test is needed because the subtraction is done on promoted ints: 129 fails it, and
	// 240 gives 110, which is not below 110.
	return ucModel >= CARCOLS_FIRST_MODEL && static_cast<uint32_t>(ucModel - CARCOLS_FIRST_MODEL) < CARCOLS_MODELS;
}

CCarCols* CCarColManager::New(uint8_t ucModel)
{
	if (!InRange(ucModel))
		return nullptr;
	uint8_t ucSlot = static_cast<uint8_t>(ucModel - CARCOLS_FIRST_MODEL);
	// A second New for the same model gives null, so callers call Find first.
	if (m_CarCols[ucSlot])
		return nullptr;
	CCarCols* pCols = new (std::nothrow) CCarCols(ucSlot);
	if (!pCols)
		return nullptr;
	m_CarCols[ucSlot] = pCols;
	++m_ucCols;
	return pCols;
}

CCarCols* CCarColManager::Find(uint8_t ucModel)
{
	return InRange(ucModel) ? m_CarCols[ucModel - CARCOLS_FIRST_MODEL] : nullptr;
}

void CCarColManager::RemoveAll()
{
	// Each slot is nulled after its delete, so New can fill it again.
	for (CCarCols*& pCols : m_CarCols) {
		delete pCols;
		pCols = nullptr;
	}
	m_ucCols = 0;
}
