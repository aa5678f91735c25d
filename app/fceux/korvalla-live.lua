-- Lets the Korvalla Editor edit the game FCEUX runs: answers RetroArch's network commands for the
-- NES work RAM ($0000-$07FF) on UDP 127.0.0.1, port 55356 (or KORVALLA_LIVE_PORT), while the game
-- runs. Needs LuaSocket for Lua 5.1. Start it with `fceux --loadlua korvalla-live.lua game.nes`,
-- or from File > Lua > New Lua Script Window.
local ok, socket = pcall(require, "socket")
if not ok then
  print("korvalla-live.lua needs LuaSocket for Lua 5.1 (on Debian: apt install lua-socket): " .. tostring(socket))
  return
end

local port = tonumber(os.getenv("KORVALLA_LIVE_PORT") or "") or 55356
local udp = socket.udp()
local bound, why = udp:setsockname("127.0.0.1", port)
if not bound then
  print("korvalla-live.lua could not listen on 127.0.0.1:" .. port .. ": " .. tostring(why))
  return
end
udp:settimeout(0)
print("korvalla-live.lua answers on 127.0.0.1:" .. port)

local workRam = 0x800

local function read(address, count)
  local bytes = {}
  for i = 0, count - 1 do
    bytes[#bytes + 1] = string.format("%02X", memory.readbyte(address + i))
  end
  return table.concat(bytes, " ")
end

local function answer(request)
  local command, rest = request:match("^(%S+)%s*(.*)$")
  if command == "GET_STATUS" then
    return "GET_STATUS PLAYING nes," .. (rom.getfilename() or "game")
  elseif command == "VERSION" then
    return "FCEUX"
  elseif command == "QUIT" then
    emu.exit()
    return nil
  end
  local addressText, data = (rest or ""):match("^(%x+)%s*(.*)$")
  local address = addressText and tonumber(addressText, 16)
  if not address then
    return nil
  end
  local echo = command .. " " .. string.format("%x", address)
  if command == "READ_CORE_MEMORY" then
    local count = tonumber(data:match("^(%d+)") or "")
    if not count or address + count > workRam then
      return echo .. " -1 outside the work RAM"
    end
    return echo .. " " .. read(address, count)
  elseif command == "WRITE_CORE_MEMORY" then
    local values = {}
    for value in data:gmatch("%x%x?") do
      values[#values + 1] = tonumber(value, 16)
    end
    if address + #values > workRam then
      return echo .. " -1 outside the work RAM"
    end
    for i, value in ipairs(values) do
      memory.writebyte(address + i - 1, value)
    end
    return echo .. " " .. #values
  end
  return nil
end

local function serve()
  while true do
    local request, ip, from = udp:receivefrom()
    if not request then
      return
    end
    local reply = answer(request:gsub("%s+$", ""))
    if reply then
      udp:sendto(reply .. "\n", ip, from)
    end
  end
end

while true do
  serve()
  emu.frameadvance()
end
