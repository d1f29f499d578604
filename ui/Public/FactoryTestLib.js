.pragma library
.import "JoystickLib.js" as Joystick

// Pure rules of the factory test window: the names the keypad page shows for
// panel events, the audio page's volume steps and the mix masks.

// Key groups by their first code (the device's codes, UiprocEnum): text and
// how many keys are numbered from 1; groups of one key carry no number.
var keyGroups = [
    {"first": 1, "count": 6, "text": "Key_Layer"},
    {"first": 7, "count": 6, "text": "Key_Audio_mute"},
    {"first": 13, "count": 6, "text": "Key_Audio_monitor"},
    {"first": 19, "count": 8, "text": "E_KEY_F"},
    {"first": 27, "count": 1, "text": "Key_Menu"},
    {"first": 28, "count": 1, "text": "Key_OnAir"},
    {"first": 29, "count": 1, "text": "Key_Record"},
    {"first": 37, "count": 10, "text": "Key_View"},
    {"first": 47, "count": 10, "text": "Key_Num"},
    {"first": 57, "count": 4, "text": "Key_AFV"},
    {"first": 61, "count": 7, "text": "Key_PIP"},
    {"first": 68, "count": 1, "text": "Key_Chroma"},
    {"first": 69, "count": 1, "text": "Key_Layer_A"},
    {"first": 70, "count": 1, "text": "Key_Layer_B"},
    {"first": 71, "count": 1, "text": "Key_PGM_Cut"},
    {"first": 72, "count": 1, "text": "Key_PST_Take"},
    {"first": 73, "count": 4, "text": "Key_Duration"},
    {"first": 77, "count": 4, "text": "Key_Effect"},
    {"first": 81, "count": 1, "text": "Key_PGM_BG"},
    {"first": 82, "count": 1, "text": "Key_PGM_Still"},
    {"first": 83, "count": 1, "text": "Key_PGM_Logo"},
    {"first": 84, "count": 1, "text": "Key_PGM_Ftb"},
    {"first": 85, "count": 1, "text": "Key_PST_BG"},
    {"first": 86, "count": 1, "text": "Key_PST_Still"},
    {"first": 87, "count": 1, "text": "Key_PST_Logo"},
    {"first": 88, "count": 1, "text": "Key_PST_Ftb"},
    {"first": 89, "count": 1, "text": "Key_Zoom -"},
    {"first": 90, "count": 1, "text": "Key_Zoom +"},
    {"first": 91, "count": 1, "text": "Key_Up"},
    {"first": 92, "count": 1, "text": "Key_Down"},
    {"first": 93, "count": 1, "text": "Key_Enter"},
    {"first": 94, "count": 1, "text": "Key_Focus"},
    {"first": 95, "count": 5, "text": "Key_PGM"},
    {"first": 100, "count": 1, "text": "Key_Enter"},
    {"first": 105, "count": 5, "text": "Key_PST"},
    {"first": 110, "count": 4, "text": "Key_HDMI_Bar"},
    {"first": 114, "count": 6, "text": "Key_Audio_Bar"}
]

var keyStates = {"1": "pressed", "2": "released", "8": "Long Press"}

// {name, number (0: none), state} of a key event; null for a key the page
// does not name. Bars (110-119) carry their value instead of a state.
function keyEvent(key, type) {
    for (var i = 0; i < keyGroups.length; ++i) {
        var g = keyGroups[i]
        if (key >= g.first && key < g.first + g.count)
            return {"name": g.text, "number": g.count > 1 ? key - g.first + 1 : 0, "state": keyStates[type] || ""}
    }
    return null
}

// A bar or T-bar value (0-1024) as the percent it shows.
function barPercent(value) {
    return Math.round(Math.max(0, Math.min(1024, value)) * 100 / 1024) + "%"
}

// A knob turn: "Left" or "Right" (type 1 left), two blanks and the count.
function knobText(type, count) {
    return (type === 1 ? "Left" : "Right") + "  " + count
}

// The joystick's report as the page's own texts give it: x 1 left and -1
// right, y 1 up and -1 down ("x: 1  y: 1" left and up).
function remoteText(type, x, y) {
    return "x: " + Math.sign(Joystick.signedX(type, x)) + "  y: " + (0 - Math.sign(Joystick.signedY(type, y)))
}

// The volume after the step-th step (from 1) of a held "-" or "+": by 1 for
// the first six steps, by 5 after, within 0-100.
function volumeStep(volume, step, up) {
    var by = step <= 6 ? 1 : 5
    return Math.max(0, Math.min(100, volume + (up ? by : -by)))
}

// The programme or monitor mix of a flag array as setAudioMixChannel takes
// it: inputs 0-7 as a mask, input 8 as the second mask.
function mixMasks(flags) {
    var mask = 0
    for (var i = 0; i < 8; ++i)
        if (flags[i])
            mask |= 1 << i
    return {"mask": mask, "mask2": flags[8] ? 1 : 0}
}
