// CEntity: the place and motion shared by every world object (players, vehicles,
// pickups, remote-console users).
#pragma once

class CEntity {
public:
	virtual ~CEntity() = default;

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
	float m_fX = 0.0f;
	float m_fY = 0.0f;
	float m_fZ = 0.0f;
	float m_fRotation = 0.0f;
	float m_fMoveSpeedX = 0.0f;
	float m_fMoveSpeedY = 0.0f;
	float m_fMoveSpeedZ = 0.0f;
	bool m_bSpawned = false;
};
