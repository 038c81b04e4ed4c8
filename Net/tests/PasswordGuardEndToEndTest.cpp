// Password guessing against the real server binary over loopback: wrong console
// passwords, join passwords and "Admin" logins from one loopback address hold that
// address back (even its right password then fails) while 127.0.0.1 gets in, with one
// console line per hold. The guard's own timing is tested with a driven clock in netkit.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "EndToEndFixture.h"
#include "GameplayMessages.h"

namespace {

using bot::Bot;

constexpr const char* kAdminPassword = "test-admin-password";
constexpr const char* kJoinPassword = "join-secret";
constexpr int kTries = 5;  // the default of PasswordTries

size_t Count(const std::string& text, const std::string& what)
{
	size_t n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
		++n;
	return n;
}

// Whether a message of that name about player id comes within ms ("IsAdmin" and
// "NotAdmin" go to every player).
bool Heard(Bot& b, const char* name, uint8_t id, uint32_t ms = kWait)
{
	while (std::optional<bot::Message> m = b.WaitFor(name, ms))
		if (!m->bytes.empty() && m->bytes[0] == id)
			return true;
	return false;
}

class PasswordGuardEndToEnd : public ServerSuite {
protected:
	static void SetUpTestSuite()
	{
		bot::ServerOptions options;
		options.rcon = true;
		options.password = kJoinPassword;
		StartServer(options);
		s_usConsole = s_server->RconPort();
		ASSERT_NE(s_usConsole, 0) << s_server->Output();
	}

	// The outcome of one connection attempt from a loopback address.
	static std::string Attempt(uint16_t port, const char* password, const std::string& from)
	{
		std::unique_ptr<Bot> b = Bot::Create();
		return b ? b->Connect("127.0.0.1", port, password, kWait, from) : "";
	}

	static std::unique_ptr<Bot> Joined(const std::string& from, const std::string& nick)
	{
		std::unique_ptr<Bot> b = Bot::Create();
		EXPECT_EQ(b->Connect("127.0.0.1", Port(), kJoinPassword, kWait, from), "ConnectionAccepted") << from;
		EXPECT_TRUE(b->Join(nick, kWait)) << nick;
		return b;
	}

	// Waits, bounded, until the server has printed the line at least once; how many times.
	static size_t Printed(const std::string& line)
	{
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
		while (Count(s_server->Output(), line) == 0 && std::chrono::steady_clock::now() < until)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return Count(s_server->Output(), line);
	}

	static inline uint16_t s_usConsole = 0;
};

TEST_F(PasswordGuardEndToEnd, WrongConsolePasswordsHoldTheAddressBack)
{
	for (int i = 0; i < kTries + 3; ++i)
		EXPECT_EQ(Attempt(s_usConsole, "not-it", "127.0.0.2"), "InvalidPassword") << i;
	EXPECT_EQ(Attempt(s_usConsole, kAdminPassword, "127.0.0.2"), "InvalidPassword");
	EXPECT_EQ(Attempt(s_usConsole, kAdminPassword, "127.0.0.1"), "ConnectionAccepted");
	EXPECT_EQ(Printed("127.0.0.1 Connected"), 1u);
	EXPECT_EQ(Printed("Too many wrong admin passwords from [127.0.0.2]: its attempts are refused for 60 s"), 1u)
		<< s_server->Output();
	EXPECT_EQ(s_server->Output().find("127.0.0.2 Connected"), std::string::npos);

	// The in-game login guards the same password with the same count; the join password
	// has a count of its own.
	std::unique_ptr<Bot> guesser = Joined("127.0.0.2", "guesser");
	guesser->Call("Admin", bot::EncodeAdmin(kAdminPassword));
	EXPECT_TRUE(Heard(*guesser, "NotAdmin", guesser->ID()));
	EXPECT_FALSE(Heard(*guesser, "IsAdmin", guesser->ID(), 200));
	guesser->Disconnect();
}

TEST_F(PasswordGuardEndToEnd, WrongJoinPasswordsHoldTheAddressBack)
{
	for (int i = 0; i < kTries + 3; ++i)
		EXPECT_EQ(Attempt(Port(), "not-it", "127.0.0.3"), "InvalidPassword") << i;
	EXPECT_EQ(Attempt(Port(), kJoinPassword, "127.0.0.3"), "InvalidPassword");
	std::unique_ptr<Bot> other = Joined("127.0.0.1", "other");
	EXPECT_EQ(Printed("Too many wrong join passwords from [127.0.0.3]: its attempts are refused for 60 s"), 1u)
		<< s_server->Output();
	EXPECT_EQ(s_server->Output().find("Incoming [127.0.0.3]"), std::string::npos);
	other->Disconnect();
}

TEST_F(PasswordGuardEndToEnd, WrongAdminLoginsHoldTheAddressBack)
{
	std::unique_ptr<Bot> guesser = Joined("127.0.0.4", "guess4");
	std::unique_ptr<Bot> owner = Joined("127.0.0.1", "owner");
	size_t failedBefore = Count(s_server->Output(), "guess4 (IP=127.0.0.4) failed to login.");
	for (int i = 0; i < kTries + 2; ++i) {
		guesser->Call("Admin", bot::EncodeAdmin("not-it"));
		EXPECT_TRUE(Heard(*guesser, "NotAdmin", guesser->ID())) << i;
	}
	guesser->Call("Admin", bot::EncodeAdmin(kAdminPassword));
	EXPECT_TRUE(Heard(*guesser, "NotAdmin", guesser->ID()));
	owner->Call("Admin", bot::EncodeAdmin(kAdminPassword));
	EXPECT_TRUE(Heard(*owner, "IsAdmin", owner->ID()));
	EXPECT_FALSE(Heard(*guesser, "IsAdmin", guesser->ID(), 200));
	EXPECT_EQ(Printed("Too many wrong admin passwords from [127.0.0.4]: its attempts are refused for 60 s"), 1u)
		<< s_server->Output();
	// Each attempt, held back or not, is a failed login the console shows.
	EXPECT_EQ(Count(s_server->Output(), "guess4 (IP=127.0.0.4) failed to login.") - failedBefore,
	          static_cast<size_t>(kTries + 3));
	EXPECT_EQ(s_server->Output().find(kAdminPassword), std::string::npos);
	guesser->Disconnect();
	owner->Disconnect();
}

} // namespace
