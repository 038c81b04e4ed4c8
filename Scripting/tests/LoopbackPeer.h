// Plain TCP peers on 127.0.0.1 for the socket tests: a connected client (to another loopback
// address too), a listener on a port the system picks, and a free port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace loopback {

inline sockaddr_in Address(uint16_t usPort)
{
	sockaddr_in a{};
	a.sin_family = AF_INET;
	a.sin_port = htons(usPort);
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	return a;
}

// A blocking client socket connected to a dotted loopback address and port, or -1 with errno
// telling why.
inline int ConnectTo(const char* szIP, uint16_t usPort)
{
	sockaddr_in to = Address(usPort);
	if (inet_pton(AF_INET, szIP, &to.sin_addr) != 1)
		return -1;
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
		int error = errno;
		close(fd);
		errno = error;
		return -1;
	}
	return fd;
}

// A blocking client socket connected to 127.0.0.1:port, or -1.
inline int Connect(uint16_t usPort)
{
	return ConnectTo("127.0.0.1", usPort);
}

inline uint16_t LocalPort(int fd)
{
	sockaddr_in a{};
	socklen_t size = sizeof a;
	getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
	return ntohs(a.sin_port);
}

// A listening socket on a port the system picks, or -1.
inline int Listen(uint16_t* pusPort)
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = Address(0);
	if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
		if (fd >= 0)
			close(fd);
		return -1;
	}
	*pusPort = LocalPort(fd);
	return fd;
}

// A port nothing listens on right now: bound once by the system, then given back.
inline uint16_t FreePort()
{
	uint16_t usPort = 0;
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = Address(0);
	if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
		usPort = LocalPort(fd);
	if (fd >= 0)
		close(fd);
	return usPort;
}

} // namespace loopback
