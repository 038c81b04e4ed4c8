// Server-query replies built in fixed buffers (256 bytes for the info, 2048 for the
// client list) and sent raw; nothing is written past a buffer and every text stays
// within its field of pServerInfo.
#include "Query.h"

#include <cstdint>
#include <cstring>

#include "ConfigLoader.h"
#include "Events.h"
#include "PlayerPool.h"

namespace {

constexpr size_t kQueryLength = 11; // magic, 6 echoed bytes, opcode
constexpr size_t kPingLength = 15;  // and 4 more echoed bytes
constexpr size_t kOpcode = 10;
constexpr size_t kInfoSize = 256;
constexpr size_t kClientListSize = 2048;
constexpr size_t kNickBytes = 50; // nick bytes an entry copies; the rest of its length is zeros

// Appends little-endian fields; a write that would pass the end writes nothing.
class CReplyWriter {
public:
	CReplyWriter(unsigned char* pBuffer, size_t size) : m_pBuffer(pBuffer), m_size(size) {}

	bool Fits(size_t n) const { return n <= m_size - m_used; }
	void Bytes(const void* p, size_t n)
	{
		if (Fits(n)) {
			memcpy(m_pBuffer + m_used, p, n);
			m_used += n;
		}
	}
	void Zeros(size_t n)
	{
		if (Fits(n)) {
			memset(m_pBuffer + m_used, 0, n);
			m_used += n;
		}
	}
	void U16(uint16_t v)
	{
		const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
		Bytes(b, sizeof(b));
	}
	void I32(int32_t i)
	{
		const uint32_t v = static_cast<uint32_t>(i);
		const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
		                            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
		Bytes(b, sizeof(b));
	}
	// Overwrites a 16-bit field written earlier at offset.
	void PatchU16(size_t offset, uint16_t v)
	{
		m_pBuffer[offset] = static_cast<unsigned char>(v);
		m_pBuffer[offset + 1] = static_cast<unsigned char>(v >> 8);
	}
	size_t Used() const { return m_used; }

private:
	unsigned char* m_pBuffer;
	size_t m_size;
	size_t m_used = 0;
};

// A length and the text: at most the field's size, so a field without its terminator
// never reads into the next one.
void WriteField(CReplyWriter& w, unsigned offset, size_t fieldSize, size_t length)
{
	if (length > fieldSize)
		length = fieldSize;
	w.I32(static_cast<int32_t>(length));
	w.Bytes(pServerInfo + offset, length);
}

size_t FieldLength(unsigned offset, size_t fieldSize)
{
	return strnlen(reinterpret_cast<const char*>(pServerInfo + offset), fieldSize);
}

void ReplyInfo(const unsigned char* pQuery, const netkit::DatagramReply& reply)
{
	unsigned char buffer[kInfoSize] = {};
	CReplyWriter w(buffer, sizeof(buffer));
	w.Bytes(pQuery, kQueryLength);
	w.Bytes(&pServerInfo[SERVER_INFO_PASSWORD], 1);
	w.U16(CPlayerPoolManager::Count());
	w.U16(pServerInfo[SERVER_INFO_MAXPLAYERS]);
	WriteField(w, SERVER_INFO_NAME, SERVER_INFO_NAME_SIZE, pServerInfo[SERVER_INFO_NAMELEN]);
	WriteField(w, SERVER_INFO_GAMEMODE, SERVER_INFO_GAMEMODE_SIZE,
	           FieldLength(SERVER_INFO_GAMEMODE, SERVER_INFO_GAMEMODE_SIZE));
	WriteField(w, SERVER_INFO_MAP, SERVER_INFO_MAP_SIZE, FieldLength(SERVER_INFO_MAP, SERVER_INFO_MAP_SIZE));
	reply(buffer, w.Used());
}

static_assert(kQueryLength + 1 + 2 + 2 + 3 * 4 + SERVER_INFO_NAME_SIZE + SERVER_INFO_GAMEMODE_SIZE +
                      SERVER_INFO_MAP_SIZE <=
                  kInfoSize,
              "every field of the info reply fits its buffer");

// The count is that of the entries written: scripts can give nicks long enough that
// a full server's list does not fit.
void ReplyClientList(const unsigned char* pQuery, const netkit::DatagramReply& reply)
{
	unsigned char buffer[kClientListSize] = {};
	CReplyWriter w(buffer, sizeof(buffer));
	w.Bytes(pQuery, kQueryLength);
	w.U16(0);
	uint16_t usEntries = 0;
	bool bFull = false;
	CPlayerPoolManager::ForEach([&](CPlayerPool* pPlayer) {
		const char* szNick = pPlayer->GetNick();
		const size_t nickLength = strlen(szNick);
		const uint8_t ucLength = static_cast<uint8_t>(nickLength);
		if (bFull || !w.Fits(1 + size_t{ucLength} + 4)) {
			bFull = true;
			return;
		}
		size_t copied = ucLength;
		if (copied > kNickBytes)
			copied = kNickBytes;
		if (copied > nickLength)
			copied = nickLength;
		w.Bytes(&ucLength, 1);
		w.Bytes(szNick, copied);
		w.Zeros(ucLength - copied);
		w.I32(pPlayer->GetScore());
		++usEntries;
	});
	w.PatchU16(kQueryLength, usEntries);
	reply(buffer, w.Used());
}

} // namespace

void ProcessQueryPacket(netkit::PlayerID, const unsigned char* data, size_t length, const netkit::DatagramReply& reply)
{
	if (!data || length < kQueryLength || memcmp(data, "KWTZ", 4) != 0)
		return;
	const unsigned char ucOpcode = data[kOpcode];
	if (ucOpcode == 'i' && length == kQueryLength)
		ReplyInfo(data, reply);
	else if (ucOpcode == 'c' && length == kQueryLength)
		ReplyClientList(data, reply);
	else if (ucOpcode == 'p' && length == kPingLength)
		reply(data, kPingLength);
}

bool ProcessBannedConnectionAttempt(const char* szIP)
{
	return RaiseEvent("onBannedConnectionAttempt", {szIP}) == 1;
}

void InstallQueryHooks(netkit::Server& server)
{
	server.SetQueryHook(ProcessQueryPacket);
	server.SetBannedHook([](const char* szIP) { ProcessBannedConnectionAttempt(szIP); });
}
