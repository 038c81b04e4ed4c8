// The bot reads what the server writes: each gameplay message sent through the
// in-memory endpoint, decoded by the bot's decoder of that name.
#include "GameplayFixture.h"
#include "GameplayMessages.h"

namespace {

// Runs each server sender against the fixture's fake endpoint and reads the recorded message back
// through the bot's decoder, so sender and decoder must agree on the layout.
class BotDecodersTest : public GameplayTest {
protected:
	// The one message sent since the last Forget, as the bot receives it.
	bot::Message Received() const
	{
		// Exactly one message must be recorded since the last Forget; with none, the at(0) below
		// throws std::out_of_range.
		EXPECT_EQ(fake.sent.size(), 1u);
		const SentMessage& m = fake.sent.at(0);
		return bot::Message{m.name, m.bytes, m.bits, 0};
	}
};

TEST_F(BotDecodersTest, GameplayMessages)
{
	CPlayerPool* a = Player(0, "Alice", 3);
	Player(1, "Bob", 3);
	AddClass(3, 0);

	// Animation and death share one layout, so both go through DecodeRelay: the animation 12 lands
	// in field a, the death's 5 in field b.
	CNetSends::DoAnim(0, 12);
	std::optional<bot::Relay3> anim = bot::DecodeRelay(Received());
	ASSERT_TRUE(anim);
	EXPECT_EQ(anim->a, 12);

	Forget();
	CNetSends::PlayerDead(0, 4, 5);
	std::optional<bot::Relay3> dead = bot::DecodeRelay(Received());
	ASSERT_TRUE(dead);
	EXPECT_EQ(dead->b, 5);

	Forget();
	CNetSends::PlayerFallen(a, -9, 1, 2);
	std::optional<bot::Fallen> fallen = bot::DecodePlayerFallen(Received());
	ASSERT_TRUE(fallen);
	EXPECT_EQ(fallen->v, -9);
	EXPECT_EQ(fallen->b, 2);

	Forget();
	CNetSends::SetSpike(0, true);
	std::optional<bot::Spike> spike = bot::DecodeSetSpike(Received());
	ASSERT_TRUE(spike);
	EXPECT_TRUE(spike->spikes);

	Forget();
	CNetSends::SetWepDam(24, 70);
	EXPECT_EQ(bot::DecodeSetWepDam(Received())->a, 70);

	Forget();
	CNetSends::SetAdmin(a);
	EXPECT_EQ(bot::DecodeIsAdmin(Received()), 0);

	Forget();
	CNetSends::TeamChat(0, 3, "team");
	std::optional<bot::TeamLine> team = bot::DecodeTeamChat(Received());
	ASSERT_TRUE(team);
	EXPECT_EQ(team->team, 3);
	EXPECT_EQ(team->text, "team");

	Forget();
	CNetSends::Action(a, "waves");
	EXPECT_EQ(bot::DecodeChat(Received())->text, "waves");

	Forget();
	CNetSends::AdminChat("from the server");
	EXPECT_EQ(bot::DecodeAdminChat(Received()), "from the server");

	Forget();
	CNetSends::ClientMessage(1, "coloured", 0x11223300u);
	std::optional<bot::ClientText> text = bot::DecodeClientMessage(Received());
	ASSERT_TRUE(text);
	EXPECT_EQ(text->colour, 0x11223300u);
	EXPECT_EQ(text->text, "coloured");

	// The vehicle is made before Forget so that whatever its creation records is cleared and
	// Received sees only the deletion.
	CVehiclePool* v = AddVehicle();
	Forget();
	CNetSends::DeleteVehicle(v->GetID());
	EXPECT_EQ(bot::DecodeDeleteVehicle(Received()), v->GetID());

	CPickupPoolManager::New(33);
	Forget();
	CNetSends::DeletePickupForPlayer(1, 33);
	EXPECT_EQ(bot::DecodePickedUp(Received()), 33u);

	CAmmuPool* shop = CAmmuPoolManager::New(2);
	shop->SetCameraZ(9.0f);
	shop->SetWeaponY(3.0f);
	shop->SetWeapon(1, 25);
	Forget();
	CNetSends::RequestAmmu(0, 2);
	std::optional<bot::ShopReply> ammu = bot::DecodeRequestAmmu(Received());
	ASSERT_TRUE(ammu);
	EXPECT_EQ(ammu->shop, 2);
	// camera[2] is the z set by SetCameraZ; below, pos[1] is the y set by SetWeaponY and slot 1
	// holds weapon 25.
	EXPECT_EQ(ammu->camera[2], 9.0f);
	Forget();
	CNetSends::RequestWep(0, 2, 1);
	std::optional<bot::WeaponReply> wep = bot::DecodeRequestWep(Received());
	ASSERT_TRUE(wep);
	EXPECT_EQ(wep->slot, 1u);
	EXPECT_EQ(wep->pos[1], 3.0f);
	EXPECT_EQ(wep->weapon, 25u);

	// A death without killer carries no body part; a team kill does.
	Forget();
	CNetSends::Death(1, 255, 3, 4);
	// Only the first message Death recorded is kept, because Received accepts exactly one.
	fake.sent.resize(1);
	std::optional<bot::DeathNotice> death = bot::DecodeDeath(Received());
	ASSERT_TRUE(death);
	EXPECT_EQ(death->kind, 3);
	EXPECT_FALSE(death->bodyPart);
	Forget();
	CNetSends::Death(1, 0, 3, 4);
	fake.sent.resize(1);
	death = bot::DecodeDeath(Received());
	// With killer 0, Alice, who shares team 3 with Bob, the kind turns into 2 instead of the 3
	// passed in.
	EXPECT_EQ(death->kind, 2);
	EXPECT_EQ(death->bodyPart, 4);

	// Another message, or one cut short, decodes to nothing.
	bot::Message wrong{"Chat", {1, 9, 'a'}, 24, 0};
	EXPECT_FALSE(bot::DecodeChat(wrong));
	EXPECT_FALSE(bot::DecodeTeamChat(wrong));
}

} // namespace
