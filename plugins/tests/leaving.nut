// The script beside the keeper test plug-in: it bans a player named "PartBanScript" inside its
// own "onPlayerPart", and replaces vehicle 1 (a new vehicle on the same id) when "Kept" leaves.
function onScriptLoad()
{
	CreateVehicle(130, Vector(1.0, 2.0, 3.0), 0.0, 1, 1);
}

function onPlayerPart(player, reason)
{
	if (player.Name == "PartBanScript")
		print("leaving.nut: ban " + BanPlayer(player) + ", kick " + KickPlayer(player) + ", reason " + reason);
	else if (player.Name == "Kept") {
		FindVehicle(1).Remove();
		CreateVehicle(131, Vector(4.0, 5.0, 6.0), 0.0, 2, 2);
	}
}
