.pragma library

// The panel joystick's report: a direction type (bit 0x01: x negative, bit
// 0x10: y negative) and two magnitudes. Every page reads it one way, the
// layer bar's: negative x is right, negative y is up.

function signedX(type, x) {
    return (type & 0x01) ? -x : x
}

function signedY(type, y) {
    return (type & 0x10) ? -y : y
}

// 0 none, 1 right, 2 up, 3 left, 4 down, 5 right-up, 6 right-down,
// 7 left-down, 8 left-up.
function direction(type, x, y) {
    var tx = signedX(type, x), ty = signedY(type, y)
    var h = tx < 0 ? 1 : tx > 0 ? 3 : 0
    var v = ty < 0 ? 2 : ty > 0 ? 4 : 0
    if (h && v)
        return h === 1 ? (v === 2 ? 5 : 6) : (v === 4 ? 7 : 8)
    return h || v
}

// List pages: -1 for a pure up or left move (the previous row), 1 for a
// pure down or right move (the next row), 0 for a diagonal move or none.
function rowStep(type, x, y) {
    var d = direction(type, x, y)
    return d === 2 || d === 3 ? -1 : d === 1 || d === 4 ? 1 : 0
}
