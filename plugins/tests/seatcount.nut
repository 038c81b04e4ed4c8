// The counting script of the seat tests: one line for every vehicle entry and exit it hears, with
// whether the player still reads as seated, and for every kill, death, spawn, part and end of
// spectating (a death, spawn and part seated or not). A player command "fence n" is echoed, so a
// test knows what came before it is done.
function Name(player)
{
	return "[" + player.Name + "]";
}

function Seat(player)
{
	return player.Vehicle ? "seated" : "afoot";
}

function onPlayerEnterVehicle(player, vehicle, passenger)
{
	print("script in " + Name(player) + " [" + vehicle.ID + "] " + (passenger ? "passenger" : "driver"));
}

function onPlayerExitVehicle(player, vehicle, passenger)
{
	print("script out " + Name(player) + " [" + vehicle.ID + "] " + Seat(player));
}

function onPlayerKill(killer, victim, reason, bodyPart)
{
	print("script kill " + Name(killer) + " " + Name(victim) + " score " + killer.Score);
}

function onPlayerDeath(player, reason)
{
	print("script death " + Name(player) + " " + Seat(player));
}

function onPlayerSpawn(player)
{
	print("script spawn " + Name(player) + " " + Seat(player));
}

function onPlayerPart(player, reason)
{
	print("script part " + Name(player) + " " + Seat(player));
}

function onPlayerStartSpectating(player, target)
{
	print("script spec " + Name(player) + " " + Name(target));
}

function onPlayerExitSpectating(player)
{
	print("script unspec " + Name(player));
}

function onPlayerCommand(player, command, text)
{
	if (command == "fence")
		print("script fence " + Name(player) + " " + text);
}
