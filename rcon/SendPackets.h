// What every notice builder shares: a notice is written value by value in the order
// and encodings of its row of RconNotices.h, and sent to every console with the
// row's priority and reliability.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <netkit/netkit.h>

#include "RconNotices.h"

struct RconVector {
	float fX, fY, fZ;
};

// The one C++ type each encoding takes, so a builder cannot write a field wider,
// narrower or signed otherwise than the table says.
template <class T>
constexpr bool RconFits(RconEncoding encoding)
{
	using E = RconEncoding;
	if constexpr (std::is_same_v<T, bool>)
		return encoding == E::Bit;
	else if constexpr (std::is_same_v<T, uint8_t>)
		return encoding == E::C8;
	else if constexpr (std::is_same_v<T, uint32_t>)
		return encoding == E::C32 || encoding == E::U32;
	else if constexpr (std::is_same_v<T, int32_t>)
		return encoding == E::CI32;
	else if constexpr (std::is_same_v<T, int16_t>)
		return encoding == E::I16;
	else if constexpr (std::is_same_v<T, float>)
		return encoding == E::F32;
	else if constexpr (std::is_same_v<T, RconVector>)
		return encoding == E::Vector;
	else if constexpr (std::is_convertible_v<T, const char*>)
		return encoding == E::Text;
	else
		return false;
}

class CRconNoticeWriter {
public:
	explicit CRconNoticeWriter(RconNotice notice);

	// The next fields, in row order; after a list's last entry field its first comes
	// again. A value whose type does not fit its field spoils the notice.
	template <class... Values>
	CRconNoticeWriter& Put(const Values&... values)
	{
		(PutOne(values), ...);
		return *this;
	}
	// To every console; nothing when the notice is spoilt or stops inside an entry.
	void Send() const;

private:
	template <class T>
	void PutOne(const T& value)
	{
		using V = std::decay_t<T>;
		const RconField* pField = NextField();
		if (!pField || !RconFits<V>(pField->encoding)) {
			m_bSpoilt = true;
			return;
		}
		if constexpr (std::is_same_v<V, RconVector>)
			m_bs.WriteVector(value.fX, value.fY, value.fZ);
		else if constexpr (std::is_convertible_v<V, const char*>)
			WriteText(m_bs, value, pField->usSize);
		else if constexpr (std::is_same_v<V, uint8_t> || std::is_same_v<V, int32_t>)
			m_bs.WriteCompressed(value);
		else if constexpr (std::is_same_v<V, uint32_t>)
			pField->encoding == RconEncoding::C32 ? m_bs.WriteCompressed(value) : m_bs.Write(value);
		else
			m_bs.Write(value);
		Advance(*pField);
	}
	const RconField* NextField();
	void Advance(const RconField& field);

	const RconNoticeRow& m_Row;
	netkit::BitStream m_bs;
	size_t m_uiField = 0;    // the field the next value is for
	uint8_t m_ucRepeat = 0;  // values it has had
	size_t m_uiEntry = 0;    // a list's first entry field; 0 for no list
	bool m_bSpoilt = false;
};

template <RconNotice N, class... Values>
constexpr bool RconValuesFit()
{
	const RconNoticeRow& row = RconNoticeOf(N);
	RconEncoding encodings[sizeof...(Values)]{};
	size_t i = 0;
	for (const RconField& field : row)
		for (uint8_t r = 0; r < field.ucRepeat && i < sizeof...(Values); ++r)
			encodings[i++] = field.encoding;
	size_t k = 0;
	return (RconFits<Values>(encodings[k++]) && ...);
}

// A notice that is no list, sent with one value per field in row order.
template <RconNotice N, class... Values>
void SendRconNotice(const Values&... values)
{
	static_assert(!RconNoticeOf(N).IsList() && RconNoticeOf(N).ValueCount() == sizeof...(Values),
	              "one value for each field of the notice");
	static_assert(RconValuesFit<N, std::decay_t<Values>...>(), "a value whose type is not its field's encoding");
	CRconNoticeWriter(N).Put(values...).Send();
}
