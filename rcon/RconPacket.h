// The console's message families, the builder of an outgoing message and the field
// reader of an incoming one.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <netkit/netkit.h>

enum : uint8_t {
	ID_RCON_MISC = 90,
	ID_RCON_GAME = 91,
	ID_RCON_PLAYER = 92,
	ID_RCON_VEHICLE = 93,
	ID_RCON_PICKUP = 94,
};

// The join's protocol version and the reasons of its refusal.
constexpr uint16_t RCON_VERSION = 3020;
enum : uint32_t {
	RCON_REJECT_VERSION = 1,
	RCON_REJECT_NICK = 2,
};

// Receivers' buffer sizes of the text fields.
constexpr size_t RCON_NICK_SIZE = 24;
constexpr size_t RCON_IP_SIZE = 16;
constexpr size_t RCON_TEXT_SIZE = 256;
constexpr size_t RCON_PASSWORD_SIZE = 32;
constexpr size_t RCON_GAMEMODE_SIZE = 64;
constexpr size_t RCON_NAME_SIZE = 128;

// The priority and reliability of a notification; every one uses channel 0.
struct RconSendClass {
	netkit::PacketPriority priority;
	netkit::PacketReliability reliability;
};
constexpr RconSendClass RCON_HIGH{netkit::HIGH_PRIORITY, netkit::RELIABLE};
constexpr RconSendClass RCON_MEDIUM{netkit::MEDIUM_PRIORITY, netkit::RELIABLE};
constexpr RconSendClass RCON_LOW{netkit::LOW_PRIORITY, netkit::RELIABLE};
constexpr RconSendClass RCON_SYNC{netkit::LOW_PRIORITY, netkit::UNRELIABLE};

// A new message: the family byte and the compressed sub-id.
inline netkit::BitStream RconPacket(uint8_t ucFamily, uint8_t ucSubID)
{
	netkit::BitStream bs;
	bs.Write(ucFamily);
	bs.WriteCompressed(ucSubID);
	return bs;
}

inline void WriteText(netkit::BitStream& bs, const char* szText, size_t maxLength)
{
	netkit::EncodeString(szText ? szText : "", maxLength, bs);
}

// Reads a command's fields in order. Once a field is missing or cut short, it and
// every later field read as 0, false or the empty text, so a short message never
// shifts a later field onto bits meant for another.
class CRconReader {
public:
	CRconReader(const unsigned char* data, size_t length) : m_bs(data, length) {}

	bool Ended() const { return m_bEnded; }
	// False once a float or vector read was NaN or infinite: a command then leaves the
	// world alone rather than store a place or a setting no game client can use.
	bool Finite() const { return m_bFinite; }
	void Skip(size_t bits) { Check(m_bs.IgnoreBits(bits)); }

	uint8_t U8() { return Compressed<uint8_t>(); }
	uint32_t U32() { return Compressed<uint32_t>(); }
	int32_t I32() { return Compressed<int32_t>(); }
	uint16_t PlainU16() { return Plain<uint16_t>(); }
	uint32_t PlainU32() { return Plain<uint32_t>(); }
	float Float()
	{
		float f = Plain<float>();
		if (!std::isfinite(f))
			m_bFinite = false;
		return f;
	}
	bool Bit(bool bMissing = false)
	{
		bool b = false;
		return Check(!m_bEnded && m_bs.Read(b)) ? b : bMissing;
	}
	void Vector(float& fX, float& fY, float& fZ)
	{
		fX = fY = fZ = 0.0f;
		float x = 0, y = 0, z = 0;
		if (Check(!m_bEnded && m_bs.ReadVector(x, y, z))) {
			if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
				m_bFinite = false;
			fX = x;
			fY = y;
			fZ = z;
		}
	}
	// szText holds maxLength bytes; a longer text is cut to fit, as a text for display may be.
	void Text(char* szText, size_t maxLength) { Decode(szText, maxLength); }
	// A text that says what a command acts on (an address, a password, a script function
	// and its argument): false, with szText empty, when the text sent does not fit whole
	// (longer than maxLength - 1, or a zero byte inside), since what is left would name
	// something else. A missing text reads empty, as every missing field does.
	bool WholeText(char* szText, size_t maxLength)
	{
		if (Decode(szText, maxLength) == strlen(szText))
			return true;
		szText[0] = '\0';
		return false;
	}

private:
	// The number of characters the text held.
	size_t Decode(char* szText, size_t maxLength)
	{
		szText[0] = '\0';
		size_t sent = 0;
		if (!Check(!m_bEnded && netkit::DecodeString(szText, maxLength, m_bs, &sent)))
			szText[0] = '\0';
		return sent;
	}
	bool Check(bool bRead)
	{
		if (!bRead)
			m_bEnded = true;
		return bRead;
	}
	template <class T>
	T Compressed()
	{
		T value{};
		return Check(!m_bEnded && m_bs.ReadCompressed(value)) ? value : T{};
	}
	template <class T>
	T Plain()
	{
		T value{};
		return Check(!m_bEnded && m_bs.Read(value)) ? value : T{};
	}

	netkit::BitStream m_bs;
	bool m_bEnded = false;
	bool m_bFinite = true;
};
