.pragma library

// Rules of the PTZ page and its search overlay, apart from the screen.

// The speed button's cycle; a speed outside it starts again at the top.
var speedCycle = [17, 14, 11, 8, 5, 2, 1]

function nextSpeed(speed) {
    var at = speedCycle.indexOf(speed)
    return speedCycle[at < 0 ? 0 : (at + 1) % speedCycle.length]
}

// Zoom and focus run at the movement speed scaled to their 0-7 range.
function zoomSpeed(speed) {
    return Math.floor(speed * 7 / 17)
}

// The addresses the page shows for `cameras` cameras from the PTZ
// configuration (selected camera, then addresses): missing ones become
// "192.168.0." + camera number; none at all gives `builtIn`.
function addressList(config, cameras, builtIn) {
    var addresses = config && config.length > 1 ? Array.prototype.slice.call(config, 1) : []
    if (addresses.length === 0)
        return builtIn.slice()
    for (var i = addresses.length; i < cameras; ++i)
        addresses.push("192.168.0." + (i + 1))
    return addresses
}

// A dotted IPv4 address: four parts of 0-255.
function isIpAddress(text) {
    var parts = String(text).split(".")
    if (parts.length !== 4)
        return false
    for (var i = 0; i < 4; ++i) {
        if (!/^[0-9]{1,3}$/.test(parts[i]) || parseInt(parts[i], 10) > 255)
            return false
    }
    return true
}

// A camera state report ("camera-type-address-port-focus"): the address only
// when it is a dotted IPv4 address (anything else would replace a working
// one), and whether auto focus is on (null when the report does not say).
function cameraState(args) {
    var fields = String(args).split("-")
    return {"address": fields.length > 2 && isIpAddress(fields[2]) ? fields[2] : "",
            "focus": fields.length > 4 ? fields[4] === "1" : null}
}

// The search overlay's list: the found addresses in order, the current one
// selected, or put first when the search did not find it.
function searchList(found, current) {
    var shown = found.slice()
    var selected = shown.indexOf(current)
    if (selected < 0) {
        shown.unshift(current)
        selected = 0
    }
    return {"list": shown, "selected": selected}
}
