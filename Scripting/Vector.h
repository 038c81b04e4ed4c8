// Vector: three 32-bit floats, the script value type for positions.
#pragma once

struct Vector {
	float X = 0.0f;
	float Y = 0.0f;
	float Z = 0.0f;

	Vector() = default;
	Vector(float x, float y, float z) : X(x), Y(y), Z(z) {}

	bool operator==(const Vector& o) const { return X == o.X && Y == o.Y && Z == o.Z; }
	// Greater in every component: the ordering scripts see as "<".
	bool operator<(const Vector& o) const { return X > o.X && Y > o.Y && Z > o.Z; }
	Vector operator+(const Vector& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
	Vector operator-(const Vector& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
	Vector operator*(float f) const { return {X * f, Y * f, Z * f}; }
	Vector operator/(float f) const
	{
		float fInverse = 1.0f / f;
		return {X * fInverse, Y * fInverse, Z * fInverse};
	}
	bool IsZero() const { return X == 0.0f && Y == 0.0f && Z == 0.0f; }
};

static_assert(sizeof(Vector) == 12, "Vector is three packed floats");
