// The sample script: one console line for each join, part and chat.
local partReasons = ["timed out", "quit", "was kicked", "was banned"];

function onScriptLoad()
{
	print("welcome.nut loaded");
}

function onPlayerJoin(player)
{
	print("join: player " + player + " joined the server");
}

function onPlayerPart(player, reason)
{
	local why = (reason >= 0 && reason < partReasons.len()) ? partReasons[reason] : "left";
	print("part: player " + player + " " + why);
}

function onPlayerChat(player, text)
{
	print("chat: player " + player + ": " + (text == null ? "" : text));
}
