// The notice writer: the field cursor over a row, a list's entries included.
#include "SendPackets.h"

#include "Rcon.h"

CRconNoticeWriter::CRconNoticeWriter(RconNotice notice)
    : m_Row(RconNoticeOf(notice)), m_bs(RconPacket(m_Row.ucFamily, m_Row.ucSubID))
{
}

const RconField* CRconNoticeWriter::NextField()
{
	if (m_bSpoilt)
		return nullptr;
	// Once every field is written and a list is open, the cursor goes back to the first entry
	// field. For example, with fields [count, a, b], writing count sets m_uiEntry to 1, and after
	// b the next value goes to a again.
	if (m_uiField == m_Row.uiFields && m_uiEntry != 0)
		m_uiField = m_uiEntry;
	return m_uiField < m_Row.uiFields ? &m_Row.pFields[m_uiField] : nullptr;
}

void CRconNoticeWriter::Advance(const RconField& field)
{
	if (field.bCount)
		m_uiEntry = m_uiField + 1;
	// A field with ucRepeat n takes n values before the cursor moves on.
	if (++m_ucRepeat == field.ucRepeat) {
		++m_uiField;
		m_ucRepeat = 0;
	}
}

void CRconNoticeWriter::Send() const
{
	// The row is whole at its end, or at the start of an entry, where a list with zero or more
	// full entries stops.
	bool bWhole = m_uiField == m_Row.uiFields || (m_uiEntry != 0 && m_uiField == m_uiEntry);
	if (!m_bSpoilt && bWhole)
		CRcon::Broadcast(m_bs, m_Row.sendClass);
}
