// CEntity: the place and motion shared by every world object (players, vehicles,
// pickups, remote-console users), and the serial that tells one record from every other.
#pragma once

#include <atomic>
#include <cstdint>

class CEntity {
public:
	CEntity() = default;
	// Each record is one of its own; none is ever copied.
	CEntity(const CEntity&) = delete;
	CEntity& operator=(const CEntity&) = delete;
	virtual ~CEntity() = default;

	// Never the same for two records in the life of the process, even when one takes the
	// other's id or memory: what outside code may keep to name this record.
	uint64_t GetSerial() const { return m_ullSerial; }

	float GetX() const { return m_fX; }
	void SetX(float f) { m_fX = f; }
	float GetY() const { return m_fY; }
	void SetY(float f) { m_fY = f; }
	float GetZ() const { return m_fZ; }
	void SetZ(float f) { m_fZ = f; }
	float GetRotation() const { return m_fRotation; }
	void SetRotation(float f) { m_fRotation = f; }
	float GetMoveSpeedX() const { return m_fMoveSpeedX; }
	void SetMoveSpeedX(float f) { m_fMoveSpeedX = f; }
	float GetMoveSpeedY() const { return m_fMoveSpeedY; }
	void SetMoveSpeedY(float f) { m_fMoveSpeedY = f; }
	float GetMoveSpeedZ() const { return m_fMoveSpeedZ; }
	void SetMoveSpeedZ(float f) { m_fMoveSpeedZ = f; }
	bool GetSpawned() const { return m_bSpawned; }
	void SetSpawned(bool b) { m_bSpawned = b; }

private:
	// Atomic, so that a record made off the world lock still gets a serial of its own.
	inline static std::atomic<uint64_t> s_ullLastSerial{0};

	uint64_t m_ullSerial = s_ullLastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
	float m_fX = 0.0f;
	float m_fY = 0.0f;
	float m_fZ = 0.0f;
	float m_fRotation = 0.0f;
	float m_fMoveSpeedX = 0.0f;
	float m_fMoveSpeedY = 0.0f;
	float m_fMoveSpeedZ = 0.0f;
	bool m_bSpawned = false;
};
