// The acting script of the seat tests, told what to do by console lines: inside a player's next
// exit, kick it (s_kick id) or put it into another vehicle (s_move id vehicle); inside its next
// entry, exit or part, or the next move or health change of it or of the vehicle it drives, put it
// into a vehicle or remove one (s_arm enter|exit|part|pmove|phealth|vmove|vhealth move|remove id
// vehicle); at once, put a player into a vehicle (s_putin id vehicle), remove a vehicle (s_remove
// vehicle), or tell where a player sits, with its seat number (s_where id vehicle), and whom it
// watches (s_watch id).
// Every put-in prints where the player sits afterwards.
armed <- null;

function Id(instance)
{
	return instance ? "[" + instance.ID + "]" : "[none]";
}

function PutIn(player, vehicle)
{
	player.Vehicle = FindVehicle(vehicle);
	print("put [" + player.ID + "] [" + vehicle + "] in " + Id(player.Vehicle));
}

function Act(when, player)
{
	if (!player || !armed || armed.when != when || armed.player != player.ID)
		return;
	local action = armed;
	armed = null;
	if (action.what == "kick")
		KickPlayer(player);
	else if (action.what == "remove")
		FindVehicle(action.vehicle).Remove();
	else
		PutIn(player, action.vehicle);
}

function onPlayerEnterVehicle(player, vehicle, passenger)
{
	Act("enter", player);
}

function onPlayerExitVehicle(player, vehicle, passenger)
{
	Act("exit", player);
}

function onPlayerPart(player, reason)
{
	Act("part", player);
}

function onPlayerMove(player, oldX, oldY, oldZ, x, y, z)
{
	Act("pmove", player);
}

function onPlayerHealthChange(player, oldHealth, health)
{
	Act("phealth", player);
}

function onVehicleMove(player, vehicle, oldX, oldY, oldZ, x, y, z)
{
	Act("vmove", player);
}

function onVehicleHealthChange(vehicle, oldHealth, health)
{
	Act("vhealth", vehicle.Driver);
}

function onConsoleInput(command, text)
{
	local words = text ? split(text, " ") : [];
	local numbers = [];
	foreach (i, word in words)
		numbers.push(command == "s_arm" && i < 2 ? 0 : word.tointeger());
	if (command == "s_kick")
		armed = {when = "exit", what = "kick", player = numbers[0]};
	else if (command == "s_move")
		armed = {when = "exit", what = "move", player = numbers[0], vehicle = numbers[1]};
	else if (command == "s_arm")
		armed = {when = words[0], what = words[1], player = numbers[2], vehicle = numbers[3]};
	else if (command == "s_putin")
		PutIn(FindPlayer(numbers[0]), numbers[1]);
	else if (command == "s_remove")
		FindVehicle(numbers[0]).Remove();
	else if (command == "s_where")
		print("where " + Id(FindPlayer(numbers[0])) + " in " + Id(FindPlayer(numbers[0]).Vehicle) + ", driver of "
		      + numbers[1] + " " + Id(FindVehicle(numbers[1]).Driver) + ", seat " + FindPlayer(numbers[0]).Seat);
	else if (command == "s_watch")
		print("watching " + numbers[0] + " " + Id(FindPlayer(numbers[0]).GetSpectating()));
	else
		return;
	print("acted " + command + " " + text);
}
