// Reading a received message field by field: every read fails once the bytes run
// out or the message is another one.
#pragma once

#include <cstring>
#include <optional>
#include <string>

#include <netkit/netkit.h>

#include "Messages.h"

namespace bot {

// A reader over a message of one name; every read fails once the bytes run out.
class Reader {
public:
	Reader(const Message& m, const char* name) : m_bOk(m.name == name), m_Stream(m.bytes.data(), m.bytes.size()) {}
	template <class T>
	T Get()
	{
		T value{};
		m_bOk = m_bOk && m_Stream.Read(value);
		return value;
	}
	template <class T>
	T Record()
	{
		T value;
		memset(&value, 0, sizeof(value));
		m_bOk = m_bOk && m_Stream.ReadBytes(reinterpret_cast<unsigned char*>(&value), sizeof(value));
		return value;
	}
	std::string Text(size_t n)
	{
		std::string s(n, '\0');
		m_bOk = m_bOk && m_Stream.Read(s.data(), n);
		return s;
	}
	template <class T>
	std::optional<T> Result(const T& value) const
	{
		return m_bOk ? std::optional<T>(value) : std::nullopt;
	}

private:
	bool m_bOk;
	netkit::BitStream m_Stream;
};

inline std::optional<uint8_t> DecodeByte(const Message& m, const char* name)
{
	Reader in(m, name);
	uint8_t value = in.Get<uint8_t>();
	return in.Result(value);
}

} // namespace bot
