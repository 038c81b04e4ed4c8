// The acting script of the seat tests, told what to do by console lines: inside a player's next
// exit, kick it (s_kick id) or put it into another vehicle (s_move id vehicle); at once, put a
// player into a vehicle (s_putin id vehicle), remove a vehicle (s_remove vehicle), or tell where a
// player sits (s_where id vehicle) and whom it watches (s_watch id).
armed <- null;

function Id(instance)
{
	return instance ? "[" + instance.ID + "]" : "[none]";
}

function onPlayerExitVehicle(player, vehicle, passenger)
{
	if (!armed || armed.player != player.ID)
		return;
	local action = armed;
	armed = null;
	if (action.what == "kick")
		KickPlayer(player);
	else
		player.Vehicle = FindVehicle(action.vehicle);
}

function onConsoleInput(command, text)
{
	local words = text ? split(text, " ") : [];
	local numbers = [];
	foreach (word in words)
		numbers.push(word.tointeger());
	if (command == "s_kick")
		armed = {what = "kick", player = numbers[0]};
	else if (command == "s_move")
		armed = {what = "move", player = numbers[0], vehicle = numbers[1]};
	else if (command == "s_putin")
		FindPlayer(numbers[0]).Vehicle = FindVehicle(numbers[1]);
	else if (command == "s_remove")
		FindVehicle(numbers[0]).Remove();
	else if (command == "s_where")
		print("where " + Id(FindPlayer(numbers[0])) + " in " + Id(FindPlayer(numbers[0]).Vehicle) + ", driver of "
		      + numbers[1] + " " + Id(FindVehicle(numbers[1]).Driver));
	else if (command == "s_watch")
		print("watching " + numbers[0] + " " + Id(FindPlayer(numbers[0]).GetSpectating()));
	else
		return;
	print("acted " + command + " " + text);
}
