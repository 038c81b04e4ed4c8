// The rcon program's translations: typed lines to the bytes the server reads, bad
// lines refused with their usage, notices to lines with the names learnt so far.
#include <gtest/gtest.h>

#include "Commands.h"
#include "RconPacket.h"

namespace {

std::vector<unsigned char> Bytes(const netkit::BitStream& bs)
{
	// Compares the whole bytes written, so two messages match only when every field and encoding
	// matches.
	return {bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed()};
}

TEST(ClientCommands, LinesBecomeTheConsoleMessages)
{
	struct Case {
		const char* line;
		netkit::BitStream expected;
	};
	// Builds the expected message: the family and sub-id header, then the fields that fill writes.
	auto message = [](uint8_t family, uint8_t sub, auto fill) {
		netkit::BitStream bs = RconPacket(family, sub);
		fill(bs);
		return bs;
	};
	// The expected fields include what the line leaves out: sethour adds 255 after the hour, and
	// setpos adds a trailing 0. Say keeps the double space, weatherrate writes its value
	// uncompressed, and a trailing carriage return after reload is ignored.
	const Case cases[] = {
		{"kick 3", message(90, 19, [](auto& bs) { bs.WriteCompressed(uint8_t{3}); })},
		{"say hello  there", message(90, 10, [](auto& bs) { WriteText(bs, "hello  there", RCON_TEXT_SIZE); })},
		{"banip 1.2.*", message(90, 21, [](auto& bs) { WriteText(bs, "1.2.*", RCON_IP_SIZE); })},
		{"sethour 12", message(91, 1, [](auto& bs) {
			 bs.WriteCompressed(uint8_t{12});
			 bs.WriteCompressed(uint8_t{255});
		 })},
		{"cash 2 -50", message(92, 20, [](auto& bs) {
			 bs.WriteCompressed(uint8_t{2});
			 bs.WriteCompressed(int32_t{-50});
		 })},
		{"setpos 1 1 2 3", message(92, 15, [](auto& bs) {
			 bs.WriteCompressed(uint8_t{1});
			 bs.WriteVector(1, 2, 3);
			 bs.WriteCompressed(uint8_t{0});
		 })},
		{"lock 4 on", message(93, 1, [](auto& bs) {
			 bs.WriteCompressed(uint8_t{4});
			 bs.Write(true);
		 })},
		{"weatherrate 60", message(91, 6, [](auto& bs) { bs.Write(uint32_t{60}); })},
		{"reload\r", message(90, 31, [](auto&) {})},
	};
	for (const Case& c : cases) {
		rcon::Parsed parsed = rcon::ParseCommand(c.line);
		// ASSERT stops the loop at the first line that is not a message, and prints the parser's
		// text.
		ASSERT_EQ(parsed.kind, rcon::Parsed::Message) << c.line << ": " << parsed.text;
		EXPECT_EQ(Bytes(parsed.message), Bytes(c.expected)) << c.line;
	}
}

TEST(ClientCommands, BadLinesAreRefusedWithTheirUsage)
{
	// These lines fail in different ways: a missing argument, a byte out of range (256 or -1), an
	// extra argument, a word or 2.5 where an integer belongs, a bad on/off word, too few marker
	// values, and nan.
	for (const char* line : {"kick", "kick 256", "kick -1", "kick 3 4", "kick x", "health 1 2.5", "lock 4 maybe",
	                         "marker 1 2 3", "gravity nan", "banip", "script"}) {
		rcon::Parsed parsed = rcon::ParseCommand(line);
		EXPECT_EQ(parsed.kind, rcon::Parsed::Error) << line;
		// rfind with position 0 is a starts-with test.
		EXPECT_EQ(parsed.text.rfind("usage: ", 0), 0u) << line << ": " << parsed.text;
	}
	// An unknown command is an error, a blank line is Empty, and players is handled locally, with
	// no message sent.
	EXPECT_EQ(rcon::ParseCommand("frobnicate 3").kind, rcon::Parsed::Error);
	EXPECT_EQ(rcon::ParseCommand("   ").kind, rcon::Parsed::Empty);
	EXPECT_EQ(rcon::ParseCommand("players").kind, rcon::Parsed::Local);
}

// What names what a command acts on goes whole or not at all; a text for display is cut.
TEST(ClientCommands, TextsThatSayWhatIsActedOnAreNeverCut)
{
	// 255 characters plus the terminating zero fill RCON_TEXT_SIZE (256). One more is refused for
	// script but cut for say.
	const std::string t255(255, 't');
	const struct {
		std::string line;
		const char* refusal;  // null: sent
	} cases[] = {
		{"banip 192.168.100.1000", "banip: the address is longer than 15 characters; nothing sent"},
		{"unban 192.168.100.1009", "unban: the address is longer than 15 characters; nothing sent"},
		{std::string("banip 10.0.0.1\0" "23", 17), "banip: the address holds a zero byte; nothing sent"},
		{"banip 192.168.100.100", nullptr},
		{"password " + std::string(32, 'p'), "password: the password is longer than 31 characters; nothing sent"},
		{"password " + std::string(31, 'p'), nullptr},
		{"script " + std::string(128, 'f') + " x", "script: the function name is longer than 127 characters; nothing sent"},
		{"script go " + t255 + "t", "script: the text is longer than 255 characters; nothing sent"},
		{"script go " + t255, nullptr},
		{"say " + t255 + "t", nullptr},
		{"servername " + std::string(200, 'n'), nullptr},
	};
	for (const auto& c : cases) {
		rcon::Parsed parsed = rcon::ParseCommand(c.line);
		if (c.refusal) {
			EXPECT_EQ(parsed.kind, rcon::Parsed::Error) << c.line;
			EXPECT_EQ(parsed.text, c.refusal);
		} else {
			EXPECT_EQ(parsed.kind, rcon::Parsed::Message) << c.line << ": " << parsed.text;
		}
	}
}

TEST(ClientCommands, NoticesReadWithNamesAndControlBytesMasked)
{
	// The printer learns each player's nick and address from join notices and uses them in later
	// lines.
	rcon::NoticePrinter printer;
	netkit::BitStream join = RconPacket(92, 1);
	join.WriteCompressed(uint8_t{4});
	WriteText(join, "Zed", RCON_NICK_SIZE);
	WriteText(join, "10.0.0.4", RCON_IP_SIZE);
	netkit::BitStream chat = RconPacket(92, 0);
	chat.WriteCompressed(uint8_t{4});
	// The escape byte is printed as '?', so a chat text cannot drive the terminal.
	WriteText(chat, "hi\x1b[2J", RCON_TEXT_SIZE);
	netkit::BitStream part = RconPacket(92, 2);
	part.WriteCompressed(uint8_t{4});
	// The second byte is the part reason; 2 prints as "(kicked)" and drops the player from
	// Players().
	part.WriteCompressed(uint8_t{2});
	netkit::BitStream refused = RconPacket(90, 2);
	// Reason 1 is RCON_REJECT_VERSION, and it sets refused.
	refused.WriteCompressed(uint32_t{1});

	auto line = [&](const netkit::BitStream& bs) {
		std::vector<unsigned char> b = Bytes(bs);
		return printer.Format(b.data(), b.size());
	};
	EXPECT_EQ(line(join), "join: [4] Zed (10.0.0.4)");
	EXPECT_EQ(line(chat), "chat: [4] Zed: hi?[2J");
	EXPECT_EQ(printer.Players(), "[4] Zed 10.0.0.4\n");
	EXPECT_EQ(line(part), "part: [4] Zed (kicked)");
	EXPECT_EQ(printer.Players(), "no players\n");
	EXPECT_FALSE(printer.refused);
	EXPECT_EQ(line(refused), "join refused: wrong version");
	EXPECT_TRUE(printer.refused);
	// A notice cut short still gives a line, never a read past its end.
	std::vector<unsigned char> cut = Bytes(chat);
	// Only three bytes are kept, so the notice ends before its text. The line still starts with
	// the sender, read from what arrived.
	cut.resize(3);
	EXPECT_EQ(printer.Format(cut.data(), cut.size()).rfind("chat: [4]", 0), 0u);
}

// The join's answers close with the weapon-shop list; one without a player list before it
// (the tail of another console's join) is no full state.
TEST(ClientCommands, TheJoinCountsAsArrivedOnlyWithAPlayerListBeforeItsLastAnswer)
{
	struct Case {
		std::vector<uint8_t> subs; // family 90 notices, in arrival order
		bool joined;
	} cases[] = {
		{{15, 5, 6, 7, 8, 9}, true},
		{{15, 5, 6, 7, 8}, false},
		{{9}, false},
		{{9, 15, 5, 6}, false},
		{{9, 15, 5, 6, 7, 8, 9}, true},
	};
	for (const Case& c : cases) {
		// A fresh printer for each case, so the joined state of one case never carries into the
		// next.
		rcon::NoticePrinter printer;
		for (uint8_t sub : c.subs) {
			std::vector<unsigned char> b = Bytes(RconPacket(90, sub));
			printer.Format(b.data(), b.size());
		}
		EXPECT_EQ(printer.joined, c.joined) << ::testing::PrintToString(c.subs);
	}
}

} // namespace
