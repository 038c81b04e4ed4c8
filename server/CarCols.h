// CCarCols, the colour pairs that carcols.conf lists for one vehicle model, and
// CCarColManager, the table of those lists for models 130-239.
#pragma once

#include <cstdint>

constexpr uint8_t CARCOLS_FIRST_MODEL = 130;
constexpr uint32_t CARCOLS_MODELS = 110;   // models 130-239
constexpr uint32_t CARCOLS_MAX_PAIRS = 50;

class CCarCols {
public:
	explicit CCarCols(uint8_t ucSlot) : m_ucSlot(ucSlot) {}

	uint8_t GetSlot() const { return m_ucSlot; }
	uint8_t GetCount() const { return m_ucCount; }
	// Appends a pair; a full list (50 pairs) ignores it.
	void AddColour(uint8_t ucColour1, uint8_t ucColour2);
	// Picks one pair at random; both colours below come from that one pick.
	void GenerateRandCol();
	uint8_t RandomColour1() const { return m_ucColour1[m_ucPicked]; }
	uint8_t RandomColour2() const { return m_ucColour2[m_ucPicked]; }

private:
	uint8_t m_ucSlot;
	uint8_t m_ucCount = 0;
	uint8_t m_ucPicked = 0;
	uint8_t m_ucColour1[CARCOLS_MAX_PAIRS] = {};
	uint8_t m_ucColour2[CARCOLS_MAX_PAIRS] = {};
};

class CCarColManager {
public:
	// An empty list for the model; null outside 130-239, when the model already has
	// one, or without memory.
	static CCarCols* New(uint8_t ucModel);
	// The model's list; null outside 130-239 or when it has none.
	static CCarCols* Find(uint8_t ucModel);
	static void RemoveAll();
	static uint8_t Count() { return m_ucCols; }

private:
	static CCarCols* m_CarCols[CARCOLS_MODELS];
	static uint8_t m_ucCols;
};
