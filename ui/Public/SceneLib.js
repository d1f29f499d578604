.pragma library

// Shared steps of the view pages and the window's view handling.

// The PTZ list's camera addresses (its first entry is the selected camera).
function ptzAddresses(config) {
    return config && config.length > 1 ? Array.prototype.slice.call(config, 1) : []
}

// F-key LEDs after a take: all white, the view's key green when it is on the
// page shown, then the table is sent.
function showViewLeds(keyBoard, keyF1, view, page) {
    for (var i = 0; i < 8; ++i)
        keyBoard.setButtonColor(keyF1 + i, 255, 255, 255)
    var key = view - 8 * page
    if (key >= 0 && key < 8)
        keyBoard.setButtonColor(keyF1 + key, 0, 255, 0)
    keyBoard.setButtonColor(255, 255, 255, 255, true)
}

// Stores a view: the device's scene, each PTZ camera's preset for it, the
// tally and the picture of `item`.
function saveView(kvuiproc, view, addresses, tallies, presetOffset, item) {
    kvuiproc.uiprocScene.saveScene(view)
    for (var i = 0; i < addresses.length; ++i) {
        kvuiproc.uiprocCommu.setCameraIndex(i)
        kvuiproc.uiprocCommu.setCameraView(view + presetOffset, addresses[i])
    }
    kvuiproc.uiprocCommu.setCameraViewTally(tallies, view + presetOffset)
    kvuiproc.uiprocSys.setSceneImage(view, item)
}

// The loop's next view: the first stored one among the 15 after `last`, or -1.
function nextLoopView(last, isStored) {
    for (var step = 1; step < 16; ++step) {
        var view = (last + step) % 16
        if (isStored(view))
            return view
    }
    return -1
}

// The cameras a view load moves, as {camera, preset} in camera order. A
// camera moves when it is the preset source of a layer that is on, or, for a
// view the device took by video follows audio (vfaView >= 0), a programme
// source. With protection on in T-bar mode a camera live on the programme
// (the programme source of a layer on air) stays where it is.
// s: {count, protect, direct, pstA, pstB, pgmA, pgmB, pgmAOpen, pgmBOpen,
//     layerAOn, layerBOn, vfaView, loadView, offset}
function cameraMoves(s) {
    var free = !s.protect || s.direct
    var moves = []
    for (var i = 0; i < s.count; ++i) {
        var allowA = free || i !== s.pgmA || !s.pgmAOpen
        var allowB = free || i !== s.pgmB || !s.pgmBOpen
        var wanted = (i === s.pstA && s.layerAOn) || (i === s.pstB && s.layerBOn)
                     || (s.vfaView >= 0 && (i === s.pgmA || i === s.pgmB))
        if (allowA && allowB && wanted)
            moves.push({"camera": i, "preset": (s.vfaView >= 0 ? s.vfaView : s.loadView) + s.offset})
    }
    return moves
}

// The tally a view load gives, as {camera, state} in camera order, for the
// cameras it names: the preset sources of the layers that are on, without a
// camera live on the programme while protection holds in T-bar mode. Red on
// for layer A's programme source, or layer B's while both layers are on air;
// green on for the preset source of the selected layer; otherwise off.
// s: as cameraMoves, with selA, selB (layer A or B selected) and the states
// off, red, green.
function loadTally(s) {
    var free = !s.protect || s.direct
    var out = []
    for (var i = 0; i < s.count; ++i) {
        var named = (i === s.pstA && s.layerAOn) || (i === s.pstB && s.layerBOn)
        var live = (i === s.pgmA && s.pgmAOpen) || (i === s.pgmB && s.pgmBOpen)
        if (!named || (!free && live))
            continue
        var state = s.off
        if (i === s.pgmA || (i === s.pgmB && s.pgmAOpen && s.pgmBOpen))
            state = s.red
        else if ((s.selA && i === s.pstA) || (s.selB && i === s.pstB))
            state = s.green
        out.push({"camera": i, "state": state})
    }
    return out
}
