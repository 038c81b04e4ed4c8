// A plain UDP socket on loopback that asks a server endpoint what a server browser
// asks, and the request datagrams it sends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using QueryBytes = std::vector<unsigned char>;

// "KWTZ", six bytes a browser fills with the address it asked (echoed back), the
// opcode, and for a ping four more echoed bytes.
inline QueryBytes QueryDatagram(char opcode, unsigned char tag = 7)
{
	QueryBytes q = {'K', 'W', 'T', 'Z', 127, 0, 0, 1, tag, 0x14, static_cast<unsigned char>(opcode)};
	// One byte at a time: GCC 12 takes an insert of the four for a write out of bounds.
	const unsigned char echoed[] = {0xDE, 0xAD, 0xBE, tag};
	if (opcode == 'p')
		for (unsigned char b : echoed)
			q.push_back(b);
	return q;
}

// The pieces of an expected reply: raw text, a little-endian number, a text after its
// 32-bit length.
inline void Append(QueryBytes& b, const std::string& text)
{
	b.insert(b.end(), text.begin(), text.end());
}
inline void AppendLe(QueryBytes& b, uint32_t v, int bytes)
{
	for (int i = 0; i < bytes; ++i)
		b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline void AppendText(QueryBytes& b, const std::string& text)
{
	AppendLe(b, static_cast<uint32_t>(text.size()), 4);
	Append(b, text);
}

struct QueryReply {
	QueryBytes bytes;
	uint16_t usFromPort = 0;
};

class QueryProbe {
public:
	QueryProbe()
	{
		m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_in self{};
		self.sin_family = AF_INET;
		self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(m_fd, reinterpret_cast<sockaddr*>(&self), sizeof(self));
	}
	~QueryProbe() { close(m_fd); }
	QueryProbe(const QueryProbe&) = delete;
	QueryProbe& operator=(const QueryProbe&) = delete;

	void Send(uint16_t usPort, const QueryBytes& bytes)
	{
		sockaddr_in to{};
		to.sin_family = AF_INET;
		to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		to.sin_port = htons(usPort);
		sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
	}

	// The next datagram, or none once waitMs have passed (a guard against a hang only).
	// pump runs between short waits, for an endpoint of this process that must be driven.
	std::optional<QueryReply> Receive(uint32_t waitMs, const std::function<void()>& pump = {})
	{
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
		while (std::chrono::steady_clock::now() < until) {
			if (pump)
				pump();
			pollfd p{m_fd, POLLIN, 0};
			if (poll(&p, 1, pump ? 1 : 10) != 1)
				continue;
			unsigned char buffer[4096];
			sockaddr_in from{};
			socklen_t len = sizeof(from);
			ssize_t n = recvfrom(m_fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &len);
			if (n >= 0)
				return QueryReply{QueryBytes(buffer, buffer + n), ntohs(from.sin_port)};
		}
		return std::nullopt;
	}

	// The replies to each datagram in turn, up to the answer of a closing ping: since the
	// endpoint answers in order, a datagram that got nothing leaves nothing before it.
	std::vector<QueryReply> Exchange(uint16_t usPort, const std::vector<QueryBytes>& datagrams,
	                                 const std::function<void()>& pump = {})
	{
		const QueryBytes marker = QueryDatagram('p', 0xEE);
		for (const QueryBytes& d : datagrams)
			Send(usPort, d);
		Send(usPort, marker);
		std::vector<QueryReply> replies;
		while (std::optional<QueryReply> r = Receive(10000, pump)) {
			if (r->bytes == marker)
				return replies;
			replies.push_back(*r);
		}
		replies.push_back({{'n', 'o', ' ', 'm', 'a', 'r', 'k', 'e', 'r'}, 0});
		return replies;
	}

private:
	int m_fd = -1;
};
