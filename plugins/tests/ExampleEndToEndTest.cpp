// The example plug-in in the real server binary, loaded from its configuration: what it sends
// reaches bot clients, and its chat rule keeps a line from the others.
#include "EndToEndFixture.h"

#include "GameplayMessages.h"

namespace {

class ExamplePluginSuite : public ServerSuite {
protected:
	static void SetUpTestSuite()
	{
		bot::ServerOptions options;
		options.extraElements = "<plugin>example</plugin>\n";
		options.files = {{EXAMPLE_PLUGIN, "Plugins/example.so"}};
		StartServer(options);
	}
};

std::string ClientText(bot::Bot& b)
{
	std::optional<bot::Message> m = b.WaitFor("ClientMessage", kWait);
	std::optional<bot::ClientText> text = m ? bot::DecodeClientMessage(*m) : std::nullopt;
	return text ? text->text : "(none)";
}

TEST_F(ExamplePluginSuite, GreetsJoinersAndKeepsMarkedLinesOffTheChat)
{
	auto alice = Joined(Port(), "Alice");
	EXPECT_EQ(ClientText(*alice), "Welcome, Alice! 1 player(s) online.");
	auto bob = Joined(Port(), "Bob");
	EXPECT_EQ(ClientText(*bob), "Welcome, Bob! 2 player(s) online.");

	ASSERT_TRUE(alice->Call("Chat", bot::EncodeText("#kept back")));
	ASSERT_TRUE(alice->Call("Chat", bot::EncodeText("hello")));
	// The sender is told why; the other player's first chat line is the second one.
	std::optional<bot::Message> pm = alice->WaitFor("MsgChat", kWait);
	ASSERT_TRUE(pm);
	std::optional<bot::PrivateMessage> told = bot::DecodeMsgChat(*pm);
	ASSERT_TRUE(told);
	EXPECT_EQ(told->from, 200);
	EXPECT_EQ(told->text, "PMLines starting with # are kept off the chat.");
	std::optional<bot::Message> line = bob->WaitFor("Chat", kWait);
	ASSERT_TRUE(line);
	std::optional<bot::ChatLine> chat = bot::DecodeChat(*line);
	ASSERT_TRUE(chat);
	EXPECT_EQ(chat->text, "hello");

	const std::string output = s_server->Output();
	EXPECT_NE(output.find("Alice joined"), std::string::npos) << output;
	EXPECT_EQ(output.find("kept back"), std::string::npos) << output;
}

} // namespace
